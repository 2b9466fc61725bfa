// CItemsDetailsImportSetupDlg: dialog 621 "Setup subject details text file import", which edits
// the "Details Import" settings for the open document's subject fields; OK stores, Cancel not.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/exchange/ImportSettings.h"

#include <QDialog>

class CTheDocument;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

class CItemsDetailsImportSetupDlg : public QDialog
{
public:
    /// Edits `settings` (the program's by default).
    CItemsDetailsImportSetupDlg(CTheDocument& document, QWidget* parent,
                                DetailsImportSettings& settings = GetDetailsImportSettings());

    /// The grid's data rows: 13 fixed rows, one per subject field, then "Label".
    QTableWidget* Grid() const { return m_grid; }
    /// The rows' enabled and shown states after a change of the controls.
    void UpdateStates();
    void accept() override;

private:
    void AddRow(const QString& name, const ImportColumn& place, bool grey);
    ImportColumn RowColumn(int row) const;

    DetailsImportSettings& m_settings;
    DetailsFields m_fields;
    QButtonGroup* m_type;
    QButtonGroup* m_separator;
    QLineEdit* m_delimiter;
    QCheckBox* m_skipFirst;
    QTableWidget* m_grid;
    QComboBox* m_search;
    QButtonGroup* m_different;
    QCheckBox* m_match;
    QButtonGroup* m_matchBy;
    QButtonGroup* m_matchImage;
    std::vector<QCheckBox*>
        m_set; // pose, primary, background, cropping, corrections, mask, chromakey, protect, retouch
};
