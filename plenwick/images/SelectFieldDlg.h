// CSelectFieldDlg: chooses the subject field whose values name the picture files of masks or
// backgrounds (dialog 775 "Select field"). Only a text field can be chosen.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "shared/window/Wnd.h"

#include <QDialog>
#include <QString>

class CMenuList;
class QGroupBox;
class QLabel;
class QPushButton;

class CSelectFieldDlg : public QDialog, public MessageTarget
{
public:
    static constexpr int IDD = 775;
    /// `title` and `label` replace "Select field" and "Field to use" when not empty; the field
    /// named `selected` (without regard to case) is chosen at the start, else "[undefined]".
    CSelectFieldDlg(const DetailsFields& fields, const QString& title, const QString& label,
                    const QString& selected, QWidget* parent);
    ~CSelectFieldDlg() override;

    /// After OK: the name of the field chosen.
    const QString& SelectedField() const { return m_selected; }
    CMenuList* FieldList() const { return m_list; }
    QLabel* TypeText() const { return m_typeText; }
    QPushButton* OkButton() const { return m_ok; }
    QGroupBox* Group() const { return m_group; }

    /// The chosen entry changed: its field's type is shown and OK is enabled for a text field.
    void OnSelChange();
    void accept() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    /// The position + 1 of the chosen field, 0 for "[undefined]".
    int CurrentValue() const;

    const DetailsFields& m_fields;
    QString m_selected;
    CMenuList* m_list = nullptr;
    QLabel* m_typeText = nullptr;
    QPushButton* m_ok = nullptr;
    QGroupBox* m_group = nullptr;
};

/// Offers the subject fields in the dialog with the title "Set Background From Field"; true
/// with `name` set to the field chosen on OK. `name` holds the field to preselect.
bool RunSelectFieldDialog(const DetailsFields& fields, QString& name, QWidget* parent);
