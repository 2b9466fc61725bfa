// The grid's clipboard commands with the optional delegate, the drag picture and the drop
// target's calls.
#include "shared/controls/GridCtrl.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

// Moves cell text between the grid, the clipboard and drag-and-drop as plain text in a QMimeData.
// The edit commands go to the delegate if one is installed and otherwise use the core's text
// functions. The Qt drag events are turned into the OnDrag... calls and OnDrop, which share
// m_dropCell: entering and moving set it and highlight that cell, leaving removes the highlight,
// and a drop pastes there through the same PasteTextToGrid as the paste command. This method
// returns null when the core has no text to copy.
std::unique_ptr<QMimeData> CGridCtrl::CopyTextFromGridData()
{
    QString text;
    if (!CopyTextFromGrid(text))
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

BOOL CGridCtrl::PasteTextToGrid(int row, int col, const QMimeData* data)
{
    if (!data || !data->hasText())
        return FALSE;
    return PasteText(row, col, data->text());
}

void CGridCtrl::OnEditCopy()
{
    if (m_clipboardOps)
    {
        m_clipboardOps->Copy(this);
        return;
    }
    // The clipboard takes ownership of the released data. With nothing to copy, its present
    // contents stay.
    if (auto data = CopyTextFromGridData())
        QGuiApplication::clipboard()->setMimeData(data.release());
}

void CGridCtrl::OnEditCut()
{
    if (m_clipboardOps)
    {
        m_clipboardOps->Cut(this);
        return;
    }
    // Checked before copying, so a cut in a grid that is not editable leaves the clipboard
    // unchanged as well.
    if (!Editable)
        return;
    // The copy has to come first, because clearing empties the very cells it reads.
    OnEditCopy();
    ClearSelectedCells();
}

void CGridCtrl::OnEditPaste()
{
    if (m_clipboardOps)
    {
        m_clipboardOps->Paste(this);
        return;
    }
    if (!Editable)
        return;
    const CELLID target = PasteTarget();
    if (!IsValid(target.row, target.col))
        return;
    // The data still belongs to the clipboard and is only read here.
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        PasteTextToGrid(target.row, target.col, data);
}

void CGridCtrl::OnUpdateEditCopy(CCmdUI* ui)
{
    if (m_clipboardOps)
        m_clipboardOps->UpdateCopy(this, ui);
    else
        ui->Enable(!SelectedCells().empty());
}

void CGridCtrl::OnUpdateEditCut(CCmdUI* ui)
{
    if (m_clipboardOps)
        m_clipboardOps->UpdateCut(this, ui);
    else
        ui->Enable(Editable && !SelectedCells().empty());
}

void CGridCtrl::OnUpdateEditPaste(CCmdUI* ui)
{
    if (m_clipboardOps)
    {
        m_clipboardOps->UpdatePaste(this, ui);
        return;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The focus cell is tested for validity before it is asked whether it can be edited.
    ui->Enable(IsValid(m_focus.row, m_focus.col) && IsCellEditable(m_focus.row, m_focus.col) && data &&
               data->hasText());
}

// Draws the focus cell into a bitmap of its own size and adds that to a new one-image list. Null
// comes back without a window, without a rectangle for the cell, or when the list can't be made or
// filled.
std::unique_ptr<CImageList> CGridCtrl::CreateDragImage()
{
    RECT rect;
    if (!IsWindow() || !GetCellRect(m_focus.row, m_focus.col, rect))
        return nullptr;
    // Both edges belong to the cell, hence the added pixel: from 10 to 59 makes 50 pixels.
    const int width = rect.right - rect.left + 1, height = rect.bottom - rect.top + 1;
    auto list = std::make_unique<CImageList>();
    if (!list->Create(width, height, ILC_COLOR24 | ILC_MASK, 1, 1))
        return nullptr;
    CBitmap bitmap;
    bitmap.FromImage(QImage(width, height, QImage::Format_RGB32));
    {
        CDC dc(&bitmap.Image());
        // A new QImage has undefined pixels, so the cell is drawn with erasing on. The block ends
        // the DC before the bitmap is added to the list.
        DrawCell(&dc, m_focus.row, m_focus.col, {0, 0, width, height}, TRUE);
    }
    // The background colour serves as the mask, so it must be the one the cell was drawn with,
    // which depends on whether the window is enabled.
    if (list->Add(&bitmap, IsWindowEnabled() ? m_bkColour : m_disabledBkColour) < 0)
        return nullptr;
    return list;
}

namespace
{

// Copy and move have the same numbers as Qt's actions, 1 and 2, so dropEvent can pass its action
// on with a plain cast.
constexpr DWORD DropNone = 0;
constexpr DWORD DropCopy = 1;
constexpr DWORD DropMove = 2;

} // namespace

DWORD CGridCtrl::OnDragEnter(const QMimeData* data, DWORD keyState, POINT point)
{
    if (!DragAndDrop || !data || !data->hasText())
        return DropNone;
    // Stored even if the cell is then refused, so that OnDragOver has a cell to compare with.
    m_dropCell = GetCellFromPt(point, false);
    if (!IsValid(m_dropCell.row, m_dropCell.col) || !IsCellEditable(m_dropCell.row, m_dropCell.col))
        return DropNone;
    SetItemState(m_dropCell.row, m_dropCell.col,
                 GetItemState(m_dropCell.row, m_dropCell.col) | grid::StateDropHighlighted);
    RedrawCell(m_dropCell.row, m_dropCell.col);
    return (keyState & MK_CONTROL) ? DropCopy : DropMove;
}

DWORD CGridCtrl::OnDragOver(const QMimeData* data, DWORD keyState, POINT point)
{
    if (!DragAndDrop || !Editable || !data || !data->hasText())
        return DropNone;
    const CELLID cell = GetCellFromPt(point, false);
    if (IsValid(cell.row, cell.col) && IsCellEditable(cell.row, cell.col))
    {
        // The highlight moves only when the cell changes, which spares repainting on every mouse
        // move. From row 2 to row 3, row 2 loses the flag and is redrawn before row 3 gets it.
        if (!(cell == m_dropCell))
        {
            if (IsValid(m_dropCell.row, m_dropCell.col))
            {
                SetItemState(m_dropCell.row, m_dropCell.col,
                             GetItemState(m_dropCell.row, m_dropCell.col) & ~grid::StateDropHighlighted);
                RedrawCell(m_dropCell.row, m_dropCell.col);
            }
            m_dropCell = cell;
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | grid::StateDropHighlighted);
            RedrawCell(cell.row, cell.col);
        }
        return (keyState & MK_CONTROL) ? DropCopy : DropMove;
    }
    // The highlight has to be removed while m_dropCell still names the old cell. Resetting it
    // afterwards makes a return to that cell count as a change and highlight it again.
    OnDragLeave();
    m_dropCell = {};
    return DropNone;
}

// Clears the highlight but keeps m_dropCell, which OnDrop still needs for its paste.
void CGridCtrl::OnDragLeave()
{
    if (!IsValid(m_dropCell.row, m_dropCell.col))
        return;
    SetItemState(m_dropCell.row, m_dropCell.col,
                 GetItemState(m_dropCell.row, m_dropCell.col) & ~grid::StateDropHighlighted);
    RedrawCell(m_dropCell.row, m_dropCell.col);
}

// Pastes into the cell found by the last enter or move; the point and the effect passed in are not
// used. FALSE also covers data without text.
BOOL CGridCtrl::OnDrop(const QMimeData* data, DWORD, POINT)
{
    if (!DragAndDrop || !IsCellEditable(m_dropCell.row, m_dropCell.col))
        return FALSE;
    m_mouseMode = MouseNothing;
    OnDragLeave();
    return PasteTextToGrid(m_dropCell.row, m_dropCell.col, data);
}

namespace
{

DWORD KeyStateOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) ? MK_CONTROL : 0;
}

// Any effect other than copy or move becomes the ignore action.
Qt::DropAction ActionOf(DWORD effect)
{
    return effect == DropCopy ? Qt::CopyAction : effect == DropMove ? Qt::MoveAction : Qt::IgnoreAction;
}

} // namespace

void CGridCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    const DWORD effect = OnDragEnter(event->mimeData(), KeyStateOf(event->keyboardModifiers()),
                                     {event->pos().x(), event->pos().y()});
    // Entering is accepted so that moves over other cells are heard; the action says what a drop does.
    event->setDropAction(ActionOf(effect));
    event->accept();
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    const DWORD effect = OnDragOver(event->mimeData(), KeyStateOf(event->keyboardModifiers()),
                                    {event->pos().x(), event->pos().y()});
    // Refuses the drop at this position only; later moves over other cells are judged anew.
    if (effect == DropNone)
        event->ignore();
    else
    {
        event->setDropAction(ActionOf(effect));
        event->accept();
    }
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent*)
{
    OnDragLeave();
}

void CGridCtrl::dropEvent(QDropEvent* event)
{
    if (OnDrop(event->mimeData(), DWORD(event->dropAction()), {event->pos().x(), event->pos().y()}))
        event->acceptProposedAction();
    else
        event->ignore();
}
