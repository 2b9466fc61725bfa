// CCellListView: what the views over a list of cells share (the Match view, the Poses images
// view): the cell control whose focus shows the view's focus marker (a small square at the
// bottom-right corner), the cell layout and the image number and tag switches kept in a
// profile section, the cell-size popup that sets the layout, and the resize and focus handlers.
#pragma once

#include "shared/controls/OwnerCellCtl.h"
#include "shared/foundation/CellLayout.h"

#include <QString>
#include <QWidget>

class QLabel;
class RegistryStore;

class CCellListView : public QWidget
{
public:
    explicit CCellListView(QWidget* parent = nullptr) : QWidget(parent) {}

    /// Places the children in the view (the derived view's own arrangement).
    virtual void PlaceChildren() = 0;
    /// Applies the cell layout to the cells as the view's size now allows.
    virtual void ApplyLayout() = 0;

protected:
    /// Creates the cell control of `owner` (one column and row to start, deferred drawing,
    /// vertical scroll bar), named `name`, and the hidden focus marker; false when the control
    /// cannot be made.
    bool CreateCells(COwnerCellCtlOwner* owner, const QString& name);
    /// Reads "View Image Nos" and "View Image Tags" of `section` (the current values when
    /// missing) and the cell layout (prefix "Cell").
    void LoadCellSettings(const RegistryStore& profile, const QString& section);
    void SaveCellSettings(RegistryStore& profile, const QString& section) const;
    /// The cell-size popup at the bottom left of `anchor` (screen coordinates), opened at the grid
    /// the cells now show (at most `maxAcross` x `maxDown`): the size picked becomes the cells'
    /// layout, 1 x 1 the single cell without the arrangement, another size the arranged grid
    /// (Escape gives back the grid it opened at).
    void PickCellSizeAt(const RECT& anchor, int maxAcross, int maxDown);

    /// A new size places the children and applies the layout again.
    void resizeEvent(QResizeEvent* event) override;
    /// The focus goes on to the cells.
    void focusInEvent(QFocusEvent* event) override;

    COwnerCellCtl* m_cells = nullptr;
    QLabel* m_focusMarker = nullptr;
    CellLayout m_layout;
    bool m_showNumbers = false;
    bool m_showTags = false;

private:
    class CFocusCells;
};
