// CItemsDetailsFromImagesSetupDlg: dialog 673 "Form subjects from unmatched images", which
// chooses the subject fields that receive an image's number, tag and file name.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/exchange/FromImagesSettings.h"

#include <QDialog>

class CTheDocument;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CItemsDetailsFromImagesSetupDlg : public QDialog
{
public:
    CItemsDetailsFromImagesSetupDlg(CTheDocument& document, QWidget* parent,
                                    DetailsFromImagesSettings& settings = GetDetailsFromImagesSettings());

    /// OK is enabled unless a ticked row has "[undefined]" chosen.
    void UpdateOk();
    bool IsOkEnabled() const;
    void accept() override;

private:
    struct Row
    {
        QCheckBox* use;
        QLabel* label;
        QComboBox* list;
    };
    Row MakeRow(int checkId, int labelId, int listId, const QString& text, bool use, const QString& field);

    DetailsFromImagesSettings& m_settings;
    DetailsFields m_fields;
    Row m_rows[3];
    QPushButton* m_ok = nullptr;
};
