// CDetailsChangeCaseDlg: "Change field case": one text field of the page's kind and a case
// mode (0 all upper case, 1 all lower case, 2 name case). It only records the choice, in the
// program-wide change-case settings; the page then rewrites the field of every object.
#pragma once

#include "plenwick/document/DetailsFields.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CDetailsChangeCaseDlg : public QDialog
{
public:
    CDetailsChangeCaseDlg(const DetailsFields& fields, QWidget* parent);

    /// The field list entry (3803): "[undefined]" then one entry per field.
    QComboBox* FieldList() const { return m_fieldList; }
    QLabel* TypeText() const { return m_typeText; }
    QRadioButton* ModeButton(int mode) const { return m_modes[mode]; }
    QPushButton* OkButton() const { return m_ok; }

    /// Shows the chosen field's type and enables OK for a text field.
    void OnFieldChanged();
    void UpdateOkButton();
    /// Stores the choice (the field name upper-cased) and closes.
    void accept() override;

private:
    DetailsFields m_fields;
    QComboBox* m_fieldList;
    QLabel* m_typeText;
    QRadioButton* m_modes[3];
    QPushButton* m_ok;
};
