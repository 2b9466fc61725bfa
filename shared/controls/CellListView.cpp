/*
 * Gives a view over a list of cells its cell control, focus marker, stored settings and size
 * popup. CreateCells must succeed before PickCellSizeAt is called, because the popup code uses
 * m_cells untested. Focus given to the view passes to the cells, whose hooks then show or hide the
 * marker. PickCellSizeAt records the chosen grid in m_layout, which SaveCellSettings writes and
 * LoadCellSettings reads back.
 */
#include "shared/controls/CellListView.h"

#include "platform/win/RegistryStore.h"
#include "shared/controls/CellSizeCtl.h"
#include "shared/window/SystemInfo.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace
{
QPixmap FocusMarkerPicture()
{
    QPixmap picture(11, 11);
    picture.fill(QColor(64, 64, 64));
    QPainter painter(&picture);
    // The 5 pixel orange square is centred in the 11 pixel dark one: 3 + 5 + 3 = 11.
    painter.fillRect(3, 3, 5, 5, QColor(255, 160, 0));
    return picture;
}
} // namespace

// The cell control of the view: its focus hooks show and hide the view's focus marker.
class CCellListView::CFocusCells : public COwnerCellCtl
{
public:
    CFocusCells(CCellListView* view, COwnerCellCtlOwner* owner)
        : COwnerCellCtl(1, 1, OCS_DEFERDRAW, owner), m_view(view)
    {
    }

protected:
    void OnSetFocus(HWND oldWindow) override
    {
        COwnerCellCtl::OnSetFocus(oldWindow);
        // The marker is made after the cell control, so the pointer can still be null when focus
        // arrives.
        if (m_view->m_focusMarker)
            m_view->m_focusMarker->show();
    }
    void OnKillFocus(HWND newWindow) override
    {
        COwnerCellCtl::OnKillFocus(newWindow);
        if (m_view->m_focusMarker)
            m_view->m_focusMarker->hide();
    }

private:
    CCellListView* m_view;
};

bool CCellListView::CreateCells(COwnerCellCtlOwner* owner, const QString& name)
{
    // The cells start as one column and one row, and the view pointer lets the focus hooks reach
    // m_focusMarker.
    m_cells = new CFocusCells(this, owner);
    COwnerCellCtl::RegisterWindowClass();
    // The 100 x 100 rectangle is a starting value; resizeEvent has PlaceChildren arrange the
    // children.
    if (!m_cells->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 100, 100}, this, 1))
        return false;
    m_cells->setObjectName(name);
    m_focusMarker = new QLabel(this);
    m_focusMarker->setObjectName(QStringLiteral("FocusMarker"));
    m_focusMarker->setPixmap(FocusMarkerPicture());
    m_focusMarker->hide();
    return true;
}

void CCellListView::LoadCellSettings(const RegistryStore& profile, const QString& section)
{
    const std::u16string name = section.toStdU16String();
    // The present value is passed as the default, so a missing entry leaves the switch as it is.
    // Any stored number but 0 turns it on.
    m_showNumbers = profile.GetProfileInt(name, u"View Image Nos", m_showNumbers ? 1 : 0) != 0;
    m_showTags = profile.GetProfileInt(name, u"View Image Tags", m_showTags ? 1 : 0) != 0;
    m_layout.Load(profile, section, QStringLiteral("Cell"));
}

void CCellListView::SaveCellSettings(RegistryStore& profile, const QString& section) const
{
    const std::u16string name = section.toStdU16String();
    profile.WriteProfileInt(name, u"View Image Nos", m_showNumbers ? 1 : 0);
    profile.WriteProfileInt(name, u"View Image Tags", m_showTags ? 1 : 0);
    m_layout.Save(profile, section, QStringLiteral("Cell"));
}

void CCellListView::PickCellSizeAt(const RECT& anchor, int maxAcross, int maxDown)
{
    // Ten horizontal dialog units in pixels, since four units make one base width: a base width of
    // 8 gives 8 x 10 / 4 = 20. The popup then opens 20 pixels right of the anchor's left edge and
    // 20 above its bottom.
    const int units = LOWORD(uintptr_t(GetDialogBaseUnits())) * 10 / 4;
    CCellSizeCtl picker;
    int across = 1;
    int down = 1;
    RECT client{};
    m_cells->GetClientRect(&client);
    m_layout.GetGrid(QRect(0, 0, client.right, client.bottom), maxAcross, maxDown, across, down);
    picker.m_nCols = across;
    picker.m_nRows = down;
    // False means that the popup could not be made. Escape also returns true, with the opening
    // counts, so the code below then applies that grid.
    if (!picker.TrackPopup(POINT{anchor.left + units, anchor.bottom - units}, this))
        return;
    if (picker.m_nCols == 1 && picker.m_nRows == 1)
    {
        // NoAcross and NoDown keep their earlier values here; clearing Arrange is what marks the
        // single cell.
        m_cells->SetLayout(1, 1);
        m_layout.Arrange = false;
    }
    else
    {
        m_cells->SetLayout(picker.m_nCols, picker.m_nRows);
        m_layout.NoAcross = picker.m_nCols;
        m_layout.NoDown = picker.m_nRows;
        m_layout.Arrange = true;
    }
}

void CCellListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The children are placed first so that ApplyLayout can work with the cells at their new size.
    PlaceChildren();
    ApplyLayout();
}

void CCellListView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // m_cells is null until CreateCells has run. Passing the reason on lets the cells tell a Tab
    // from a click.
    if (m_cells)
        m_cells->setFocus(event->reason());
}
