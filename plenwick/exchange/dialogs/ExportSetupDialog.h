// CItemsDetailsExportSetupDlg: dialog 663 "Setup subject details text file export", which edits
// the "Details Export" settings: file type, separators, encoding, lines per image and the
// column list; OK stores, Cancel not.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/exchange/ExportSettings.h"

#include <QDialog>

class CTheDocument;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CItemsDetailsExportSetupDlg : public QDialog
{
public:
    CItemsDetailsExportSetupDlg(CTheDocument& document, QWidget* parent,
                                DetailsExportSettings& settings = GetDetailsExportSettings());

    QTableWidget* Grid() const { return m_grid; }
    /// The Field value of a row: 0 nothing, 1..N a subject field, -1..-19 a column kind.
    int FieldValue(int row) const;
    void SetFieldValue(int row, int value);
    void OnNew();
    void OnRemove();
    void OnUp();
    void OnDown();
    void UpdateStates();
    void accept() override;

private:
    void AppendRow(int field, int length);
    void Renumber();
    void SwapRows(int a, int b);

    DetailsExportSettings& m_settings;
    DetailsFields m_fields;
    QTableWidget* m_grid;
    QButtonGroup* m_type;
    QButtonGroup* m_separator;
    QLineEdit* m_delimiter;
    QCheckBox* m_utf8;
    QButtonGroup* m_how;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
};
