// CDesignOptionsDlg: the "Options" sheet of the designer with its one page, "Grid": the grid
// spacing of layouts and of designs/items, each automatic or a spacing, unit and subdivisions.
// The options change only on OK; they are written to the profile at exit.
#pragma once

#include "shared/design/canvas/DesignerSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CDesignOptionsDlg : public QDialog
{
public:
    /// The page shows `settings`; OK writes them back.
    explicit CDesignOptionsDlg(DesignerSettings& settings, QWidget* parent = nullptr);

    void accept() override;

    QCheckBox* LayoutsAuto() const { return m_layoutsAuto; }
    QLineEdit* LayoutsSpacing() const { return m_layoutsSpacing; }
    QComboBox* LayoutsUnits() const { return m_layoutsUnits; }
    QLineEdit* LayoutsSubdivisions() const { return m_layoutsSubdivisions; }
    QCheckBox* ItemsAuto() const { return m_itemsAuto; }
    QLineEdit* ItemsSpacing() const { return m_itemsSpacing; }
    QComboBox* ItemsUnits() const { return m_itemsUnits; }
    QLineEdit* ItemsSubdivisions() const { return m_itemsSubdivisions; }

private:
    void Enable();

    DesignerSettings& m_settings;
    QCheckBox* m_layoutsAuto;
    QLineEdit* m_layoutsSpacing;
    QComboBox* m_layoutsUnits;
    QLineEdit* m_layoutsSubdivisions;
    QCheckBox* m_itemsAuto;
    QLineEdit* m_itemsSpacing;
    QComboBox* m_itemsUnits;
    QLineEdit* m_itemsSubdivisions;
};

/// Runs the sheet on the program's designer settings; true when it ended with OK.
bool RunDesignOptionsDialog(QWidget* parent);
