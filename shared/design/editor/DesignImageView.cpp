/*
 * Shows the current layout of a design on a child canvas and turns key, mouse and menu input into
 * edits of it. Commands enter through OnCmdMsg, which tests them against a snapshot from
 * CommandContext and hands enabled ones to RunCommand. A change reported to OnModified marks the
 * design modified at once; its undo step is recorded there too, or, while m_inBatch is set, put
 * off through m_modifiedInBatch so that a group of changes makes one step. Dialog edits work on a
 * copy that ReplaceElement swaps in. Create must have succeeded before commands run, since
 * CommandContext uses the canvas unchecked.
 */
#include "shared/design/editor/DesignImageView.h"

#include "shared/design/FrameVariant.h"
#include "shared/design/editor/Arrange.h"
#include "shared/design/editor/DesignCutMarksDlg.h"
#include "shared/design/editor/DesignEditAttributeDlg.h"
#include "shared/design/editor/DesignEditBarcodeDlg.h"
#include "shared/design/editor/DesignEditFillDlg.h"
#include "shared/design/editor/DesignEditHolderDlg.h"
#include "shared/design/editor/DesignEditTextDlg.h"
#include "shared/design/editor/DesignToolsLogic.h"
#include "shared/design/editor/ElementCopy.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/Keys.h"
#include "shared/window/WinDefs.h"

#include "platform/com/ComError.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace
{
constexpr UINT kCanvasId = 3021;
}

CDesignImageView::CDesignImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DesignImageView"));
    // The view must be able to take the focus by Tab and click, because focusInEvent is what hands
    // it on to the canvas.
    setFocusPolicy(Qt::StrongFocus);
}

CDesignImageView::~CDesignImageView()
{
    // Detaching in the destructor's body means the members and this class's overrides still exist
    // if the detach calls back into OnDisconnect.
    SetDesignProxy({});
}

bool CDesignImageView::Create()
{
    // m_canvas is set before the control's own Create is tried, so a non-null pointer alone does
    // not prove that Create returned true. The event filter and the geometry are set only on
    // success.
    m_canvas = new CImageCompositeCtrl(this);
    if (!m_canvas->Create(WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, RECT{0, 0, 100, 100}, this, kCanvasId))
        return false;
    m_canvas->setObjectName(QStringLiteral("DesignCanvas"));
    m_canvas->installEventFilter(this);
    m_canvas->setGeometry(rect());
    return true;
}

void CDesignImageView::resizeEvent(QResizeEvent*)
{
    // Qt can deliver resize and focus events before Create has made the canvas, hence the null
    // tests here and in focusInEvent.
    if (m_canvas)
        m_canvas->setGeometry(rect());
}

void CDesignImageView::focusInEvent(QFocusEvent*)
{
    if (m_canvas)
        m_canvas->setFocus();
}

bool CDesignImageView::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key runs the Delete command even though the canvas ignores it.
    if (watched == m_canvas && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
    {
        // This goes straight to RunCommand, past the enabled test of OnCmdMsg, so the EditDelete
        // case has to check for itself that deleting is allowed.
        RunCommand(DesignCmd::EditDelete);
    }
    // The key press is not swallowed: the base filter returns false, and the canvas still receives
    // the event after the command has run.
    return QWidget::eventFilter(watched, event);
}

ComPtr<jvxImage::IComposite> CDesignImageView::GetCurrentLayout() const
{
    // Without a design the result is null rather than an error; callers that change the layout
    // have to allow for that.
    return GetDesign() ? GetLayout(false) : ComPtr<jvxImage::IComposite>();
}

void CDesignImageView::ShowCurrentLayout()
{
    try
    {
        ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
        // Elements are rendered before the canvas gets the layout, so that it has finished images
        // to draw.
        RenderDesignElements(layout.Get());
        m_canvas->SetImage(layout.Get());
        if (CDesign* design = GetDesign())
            m_canvas->SetCutMarks(*design->GetCutMarks());
        m_canvas->setGeometry(rect());
        // Fired after the canvas holds the layout, so a handler that asks the view or the canvas
        // finds the new one. A null layout is announced as well.
        FireDesignEvent(ImageCtlSet(layout.Get()));
        OnChanged();
        // The history starts afresh from the layout now shown; steps recorded for a previously
        // shown layout must not be applied to this one. With no layout there is nothing to start
        // from, and the ring is left as it is.
        if (layout)
            m_undo.Reset(layout.Get());
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

// Turns the canvas's selected items into layout indices by looking up each item's image. The
// result may be shorter than the canvas's selection, and it is empty when there is no canvas or no
// image.
std::vector<LONG> CDesignImageView::SelectedIndices() const
{
    std::vector<LONG> indices;
    ComPtr<jvxImage::IComposite> layout =
        m_canvas ? ComPtr<jvxImage::IComposite>(m_canvas->GetImage()) : nullptr;
    if (!layout)
        return indices;
    for (const ParseItemPtr& item : m_canvas->GetSelection())
    {
        // An item without a parent stands for the layout itself, not for an element in it, and so
        // has no index.
        if (!item->GetParent())
            continue;
        const LONG index = IndexOfElement(layout.Get(), item->GetImage());
        // An item whose image is not found directly in the layout gives a negative index and is
        // left out.
        if (index >= 0)
            indices.push_back(index);
    }
    return indices;
}

void CDesignImageView::SelectIndices(const std::vector<LONG>& indices)
{
    const CompositeView* view = m_canvas->View();
    ParseItemList list;
    if (view)
    {
        for (LONG index : indices)
        {
            // Element i is item i + 1 of the canvas's view, so the bound is tested on the shifted
            // number: with a count of 4, index 2 selects item 3, while index 3 would need item 4
            // and is dropped. This lets a stored selection be applied even when some of its
            // indices no longer exist.
            if (index + 1 < view->GetCount())
                list.Add(view->Item(index + 1));
        }
    }
    m_canvas->SetSelection(&list);
    // Brings m_selected, m_layoutSelected and the stored undo selection into line with the
    // selection just set.
    OnChanged();
}

void CDesignImageView::OnConnect(EventSource*)
{
    ShowCurrentLayout();
}

void CDesignImageView::OnDisconnect(EventSource*)
{
    // The canvas must let go of the layout here, since the design it belongs to is being detached
    // from the view.
    if (m_canvas)
        m_canvas->SetImage(nullptr);
    m_selected = 0;
}

int CDesignImageView::OnEvent(EventSource*, const Event* event)
{
    // A new file, an opened file and a change of the edited version all put another layout on
    // show, so each takes the full reload, undo reset included.
    if (dynamic_cast<const DesignFileNewEvent*>(event) || dynamic_cast<const DesignFileOpenEvent*>(event) ||
        dynamic_cast<const DesignEditVersionChanged*>(event))
        ShowCurrentLayout();
    else if (dynamic_cast<const DesignFileCloseEvent*>(event))
    {
        m_canvas->SetImage(nullptr);
        m_selected = 0;
    }
    else if (dynamic_cast<const DesignMultipleBegin*>(event))
        OnBeginBatch();
    else if (dynamic_cast<const DesignMultipleEnd*>(event))
        OnEndBatch();
    return 0;
}

// Refreshes the cached selection state that CommandContext reads, then tells the listeners. The
// event holds a reference to the canvas's own list, so a listener that needs the selection later
// has to copy it.
void CDesignImageView::OnChanged()
{
    const ParseItemList& selection = m_canvas->GetSelection();
    // The count includes the layout's own item if that is selected; m_layoutSelected tells the two
    // cases apart.
    m_selected = int(selection.GetCount());
    m_layoutSelected = false;
    for (const ParseItemPtr& item : selection)
    {
        if (!item->GetParent())
        {
            m_layoutSelected = true;
            break;
        }
    }
    FireDesignEvent(ImageCtlSelectionChange(selection));
    // Inside a batch the layout may be half changed and its step is not recorded yet, so storing
    // indices now would tie them to the wrong step. OnModified stores the selection once the step
    // exists.
    if (!m_inBatch)
        m_undo.StoreSelection(SelectedIndices());
}

void CDesignImageView::OnAdjustFrame(VARIANT* frame, USHORT)
{
    // The frame is read from the caller's VARIANT and written back to the same one, so the caller
    // gets it in the form FrameToVariant produces. The numbers are not adjusted in between.
    jvxImage::TJvxFrame f;
    FrameFromVariant(f, *frame);
    FrameToVariant(f, *frame);
}

void CDesignImageView::OnModified()
{
    // The modified flag is set before the batch test, so the design counts as changed from the
    // first change of a batch, not only from its end.
    if (CDesignInstance* design = GetDesignInstance())
        design->SetModified(true);
    if (m_inBatch)
    {
        // Only the fact of a change is kept. However many changes a batch reports, its end calls
        // this method once more and records a single step.
        m_modifiedInBatch = true;
        return;
    }
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (!layout)
        return;
    RenderDesignElements(layout.Get());
    // Record comes before StoreSelection, so that the selection is kept with the new step and not
    // with the one before it.
    m_undo.Record(layout.Get());
    m_undo.StoreSelection(SelectedIndices());
}

void CDesignImageView::OnBeginBatch()
{
    // The batch state is a flag, not a counter: two begins are closed by the first end.
    m_inBatch = true;
    m_modifiedInBatch = false;
}

void CDesignImageView::OnEndBatch()
{
    // The flag must be down before OnModified is called, or that call would merely note the change
    // again and record nothing.
    m_inBatch = false;
    if (m_modifiedInBatch)
    {
        m_modifiedInBatch = false;
        try
        {
            OnModified();
        }
        catch (...)
        {
            // This runs as a notification from the canvas or the design, outside the catch of
            // RunCommand, so errors are reported here instead of travelling into the caller.
            ReportCurrentException();
        }
    }
}

template <class Work> void CDesignImageView::InBatch(bool, Work work)
{
    // Every batch the view opens starts with the modified flag clear, so that a step is
    // recorded only for a change made inside it.
    const bool kept = m_inBatch;
    m_inBatch = true;
    m_modifiedInBatch = false;
    try
    {
        work();
    }
    catch (...)
    {
        // After a failure the earlier batch state returns and the error goes on to the caller; no
        // step is recorded here for the unfinished work.
        m_inBatch = kept;
        throw;
    }
    m_inBatch = kept;
    // When this batch ran inside an outer one, m_inBatch is true again by now. The modified flag
    // is then left set, and the outer batch's end records the step.
    if (m_modifiedInBatch && !m_inBatch)
    {
        m_modifiedInBatch = false;
        OnModified();
    }
}

void CDesignImageView::SetInsertTool(int tool)
{
    // Choosing the active tool again switches it off: with tool 5 active, SetInsertTool(5) becomes
    // SetInsertTool(0). Calling it with 0 when no tool is active does nothing.
    if (tool == m_insertTool)
        tool = 0;
    if (tool == 0)
    {
        if (m_insertTool != 0)
        {
            m_canvas->SetInsertMode(0);
            m_canvas->ShowInsertRect(false);
            m_insertTool = 0;
        }
        return;
    }
    m_canvas->SetInsertMode(1);
    // The rectangle of the previous insertion is cleared before the band is made visible, so that
    // it does not show up again.
    m_canvas->ClearInsertRect();
    m_canvas->ShowInsertRect(true);
    m_insertTool = tool;
}

void CDesignImageView::OnEndInsertRect()
{
    ReleaseCapture();
    // The frame is taken by value before the band is hidden and a dialog opens; the insertion
    // below uses this copy.
    const jvxImage::TJvxFrame frame = m_canvas->GetInsertFrame();
    if (frame.width == 0 || frame.height == 0)
        return; // a click without a rectangle: the tool stays for another try
    // The rubber band goes before the element's dialog: the layout behind the dialog shows as
    // it is, not an inverted box.
    m_canvas->ShowInsertRect(false);
    ComPtr<jvxImage::IDesignElement> element;
    // A graphic has no element to prepare: its picture comes whole from the file chooser. Other
    // tools start from a new element that is filled in afterwards.
    if (m_insertTool != kToolGraphic)
    {
        element = MakeDesignElement(m_insertTool);
        if (!element)
            return; // a tool without a factory
    }
    ComPtr<IUnknown> inserted;
    try
    {
        // The element is filled in by the dialog of its kind and inserted only on OK.
        ComPtr<IUnknown> made;
        // There are three ways to get an element: a graphic from a file, a page as it was made
        // without a dialog, and the rest through the dialog of their kind. A cancelled chooser or
        // dialog leaves `made` null, and nothing is inserted.
        if (m_insertTool == kToolGraphic)
            made = ChooseImageFile();
        else if (m_insertTool == kToolPage ||
                 RunElementDialog(this, element.Get(), m_insertTool,
                                  dynamic_cast<CDesignPackLayout*>(GetDesign()) ? -1 : 1))
        {
            if (m_insertTool == kToolHole)
                SetElementProperty(element.Get(), QStringLiteral("image"), QString());
            made = element.As<IUnknown>();
        }
        if (made)
        {
            // The layout is fetched only after the dialog has closed, so the element goes into the
            // layout that is current at that time.
            ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
            if (!layout)
                _com_issue_error(E_POINTER);
            ComCheck(layout->Insert(-1, made.Get(), &frame));
            // Set only after Insert has succeeded, so a failed insertion does not lead to an
            // attempt to select the element below.
            inserted = made;
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
    // Each tool use that gets this far ends here, whether the element was inserted, cancelled or
    // failed; the user picks the tool again for the next element.
    SetInsertTool(0);
    if (inserted)
        m_canvas->SelectImage(inserted.Get());
    m_canvas->setFocus();
}

// Gathers in one snapshot what decides whether a command is enabled or checked. OnCmdMsg builds it
// anew for each command it is asked about, so this has to stay cheap and must not change anything.
DesignViewState CDesignImageView::CommandContext() const
{
    DesignViewState s;
    CDesign* design = GetDesign();
    s.designOpen = design != nullptr;
    try
    {
        s.hasLayout = bool(GetCurrentLayout());
    }
    catch (...)
    {
        // Fetching the layout may throw. For a state query that simply counts as having no layout,
        // so updating a menu does not raise an error message.
        s.hasLayout = false;
    }
    if (design)
    {
        s.allowsCutMarks = design->AllowsCutMarks();
        s.allowsHoles = design->AllowsHoles();
        s.abstract = design->IsAbstract() != 0;
    }
    s.selected = m_selected;
    s.layoutSelected = m_layoutSelected;
    // The kind is worked out only for exactly one selected element. The count comes from
    // OnChanged, so it must have run since the last selection change for item 0 to be valid here.
    if (m_selected == 1 && !m_layoutSelected)
    {
        const ParseItemPtr& item = m_canvas->GetSelection()[0];
        switch (ElementKindOf(item->GetImage()))
        {
        case kToolText:
            s.single = ElementKind::Text;
            break;
        case kToolCurvedText:
            s.single = ElementKind::CurvedText;
            break;
        case kToolBarcode:
            s.single = ElementKind::Barcode;
            break;
        case kToolBarcode2D:
            s.single = ElementKind::Barcode2D;
            break;
        case kToolHole:
            s.single = ElementKind::Hole;
            break;
        case kToolLabeled:
            s.single = ElementKind::Labeled;
            break;
        case kToolFill:
            s.single = ElementKind::Fill;
            break;
        case kToolPage:
            s.single = ElementKind::Page;
            break;
        default:
            // Whatever has none of the kinds above, plain pictures included, is treated as a
            // bitmap.
            s.single = ElementKind::Bitmap;
            break;
        }
        if (s.single == ElementKind::Hole || s.single == ElementKind::Labeled)
        {
            ComPtr<jvxImage::IDesignElement> e =
                ComPtr<IUnknown>(item->GetImage()).As<jvxImage::IDesignElement>();
            // These two kinds keep their fill mode as text in a property; toInt gives 0 when the
            // text is no number, which matches none of the modes 1 to 3. SetImageFill writes the
            // same property.
            s.singleFill = ElementProperty(e.Get(), QStringLiteral("placement")).toInt();
        }
        else if (ComPtr<jvxImage::IImageFill> fill =
                     ComPtr<IUnknown>(item->GetImage()).As<jvxImage::IImageFill>())
        {
            LONG mode = 0;
            fill->GetFillMode(&mode);
            s.singleFill = int(mode);
        }
    }
    s.insertTool = m_insertTool;
    s.clipboardFull = !m_clipboard.IsEmpty();
    s.canUndo = m_undo.CanUndo();
    s.canRedo = m_undo.CanRedo();
    s.canDeleteSelection = m_canvas->CanDeleteSelection();
    s.options = TheDesignerSettings();
    return s;
}

bool CDesignImageView::OnCmdMsg(UINT id, CCmdUI* update)
{
    const CommandState state = DesignViewCommandState(id, CommandContext());
    // False lets the command be offered to another target. From here on the answer is true even
    // for a disabled command, so the command stops at this view.
    if (!state.handled)
        return false;
    // With an update object this is a query and only the state is reported; without one the
    // command is carried out.
    if (update)
    {
        update->Enable(state.enabled);
        update->SetCheck(state.checked ? 1 : 0);
        return true;
    }
    if (state.enabled)
        RunCommand(id);
    return true;
}

void CDesignImageView::RunCommand(UINT id)
{
    try
    {
        // Insert commands are recognised by InsertToolOf before the switch, so they need no case
        // of their own. Choosing one only arms the tool; the element is made in OnEndInsertRect.
        if (const int tool = InsertToolOf(id); tool > 0)
        {
            SetInsertTool(tool);
            return;
        }
        DesignerSettings& options = TheDesignerSettings();
        const bool editable = GetDesign() && GetDesign()->IsEditable();
        switch (id)
        {
        case DesignCmd::ShowRulers:
            options.showRulers = !options.showRulers;
            m_canvas->RefreshLayout();
            break;
        case DesignCmd::ShowCutMarks:
            options.showCutMarks = !options.showCutMarks;
            m_canvas->RefreshCutMarks();
            break;
        case DesignCmd::ShowGrid:
            options.showGrid = !options.showGrid;
            m_canvas->RefreshGrid();
            break;
        case DesignCmd::SnapToGrid:
            options.snapToGrid = !options.snapToGrid;
            m_canvas->RefreshGrid();
            break;
        case DesignCmd::ImageFill:
        case DesignCmd::ImageFit:
        case DesignCmd::ImageStretch:
            SetImageFill(id == DesignCmd::ImageFill ? 2 : id == DesignCmd::ImageFit ? 1 : 3);
            break;
        case DesignCmd::EditCutMarks:
            if (CDesign* design = GetDesign(); design && design->GetCutMarks())
            {
                CDesignCutMarksDlg dialog(*design->GetCutMarks(), this);
                if (dialog.exec() == QDialog::Accepted)
                {
                    // OK without a difference leaves the design unmodified. Cut marks belong to
                    // the design and not to the layout, so a change sets the modified flag
                    // directly and records no step in the undo ring.
                    if (!(dialog.Marks() == *design->GetCutMarks()))
                    {
                        design->SetCutMarks(dialog.Marks());
                        if (CDesignInstance* instance = GetDesignInstance())
                            instance->SetModified(true);
                    }
                    // The canvas draws the design's marks as they now are.
                    m_canvas->SetCutMarks(*design->GetCutMarks());
                }
                m_canvas->setFocus();
            }
            break;
        case DesignCmd::SetEffects:
            SetEffects();
            break;
        case DesignCmd::CopyEffects:
            CopyEffects();
            break;
        case DesignCmd::PasteEffects:
            PasteEffects();
            break;
        case DesignCmd::SetMask:
            SetMask();
            break;
        case DesignCmd::ObjectAttributes:
            if (GetDesign())
                EditSelectedElement();
            break;
        case DesignCmd::EditUndo:
            UndoOrRedo(false);
            break;
        case DesignCmd::EditRedo:
            UndoOrRedo(true);
            break;
        case DesignCmd::EditCopy:
            if (editable)
                m_clipboard.Copy(GetCurrentLayout().Get(), SelectedIndices());
            break;
        case DesignCmd::EditCut:
            if (editable)
                Cut();
            break;
        case DesignCmd::EditPaste:
            if (editable)
                Paste();
            break;
        case DesignCmd::EditDelete:
            // Both conditions are needed here because the Delete key arrives through eventFilter
            // without the enabled test that menu commands pass.
            if (editable && m_canvas->CanDeleteSelection())
            {
                m_canvas->DeleteSelection();
                OnChanged();
            }
            break;
        case DesignCmd::MoveUp:
        case DesignCmd::MoveDown:
        case DesignCmd::MoveToTop:
        case DesignCmd::MoveToBottom:
            Move(id);
            break;
        case DesignCmd::AlignLeft:
        case DesignCmd::AlignRight:
        case DesignCmd::AlignTop:
        case DesignCmd::AlignBottom:
        case DesignCmd::AlignCentreVertically:
        case DesignCmd::AlignCentreHorizontally:
        {
            // Each command acts on one axis and passes 0 for the other: AlignRight gives h = 2, v
            // = 0, and AlignTop gives h = 0, v = 1. AlignCentreVertically sets h and
            // AlignCentreHorizontally sets v, which is easy to mix up.
            const int h = id == DesignCmd::AlignLeft               ? 1
                          : id == DesignCmd::AlignRight            ? 2
                          : id == DesignCmd::AlignCentreVertically ? 3
                                                                   : 0;
            const int v = id == DesignCmd::AlignTop                  ? 1
                          : id == DesignCmd::AlignBottom             ? 2
                          : id == DesignCmd::AlignCentreHorizontally ? 3
                                                                     : 0;
            // The indices are read before the batch, in selection order, and stay fixed while the
            // elements are being aligned.
            const std::vector<LONG> indices = SelectedIndices();
            InBatch(true, [&] { AlignElements(GetCurrentLayout().Get(), indices, h, v); });
            m_canvas->update();
            break;
        }
        case DesignCmd::SameWidth:
        case DesignCmd::SameHeight:
        case DesignCmd::SameSize:
        case DesignCmd::SameAngle:
        {
            const std::vector<LONG> indices = SelectedIndices();
            // SameSize sets both the width and the height flag, so the three flags are true, true,
            // false; SameAngle gives false, false, true.
            InBatch(false,
                    [&]
                    {
                        MakeSameSize(GetCurrentLayout().Get(), indices,
                                     id == DesignCmd::SameWidth || id == DesignCmd::SameSize,
                                     id == DesignCmd::SameHeight || id == DesignCmd::SameSize,
                                     id == DesignCmd::SameAngle);
                    });
            m_canvas->update();
            break;
        }
        default:
            break;
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

void CDesignImageView::UndoOrRedo(bool redo)
{
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (!layout)
        return;
    // Undo and redo change the layout themselves. With the batch flag up, changes reported
    // meanwhile are only noted, so that going back in the history does not add a new step to it.
    m_inBatch = true;
    try
    {
        if (redo)
            m_undo.Redo(layout.Get());
        else
            m_undo.Undo(layout.Get());
        RenderDesignElements(layout.Get());
    }
    catch (...)
    {
        m_inBatch = false;
        m_modifiedInBatch = false;
        throw;
    }
    m_inBatch = false;
    // The noted changes are dropped on purpose: OnModified is not called, and the ring stays at
    // the step just reached.
    m_modifiedInBatch = false;
    if (CDesignInstance* design = GetDesignInstance())
        design->SetModified(true);
    // Comes last, when the batch flag is down and the layout has its restored content, because the
    // stored indices refer to that content.
    SelectIndices(m_undo.CurrentSelection());
}

void CDesignImageView::Cut()
{
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    const std::vector<LONG> indices = SelectedIndices();
    InBatch(false,
            [&]
            {
                // The copy is made before the removal, while the indices still point at the
                // selected elements.
                m_clipboard.Copy(layout.Get(), indices);
                // Every element selected when the command began goes, from the highest index
                // down so that the others keep theirs.
                std::vector<LONG> order = indices;
                // Sorting through reverse iterators gives descending order: a selection of 1, 4, 2
                // is removed as 4, 2, 1.
                std::sort(order.rbegin(), order.rend());
                for (LONG index : order)
                    ComCheck(layout->Remove(index));
                // Updates the selection count and the listeners at once. The selection itself is
                // stored with the step when the batch ends.
                OnChanged();
            });
}

void CDesignImageView::Paste()
{
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    // The batch joins the insertions of all pasted elements into one undo step.
    InBatch(false,
            [&]
            {
                m_clipboard.Paste(layout.Get());
                RenderDesignElements(layout.Get());
            });
}

void CDesignImageView::Move(UINT id)
{
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (!layout)
        _com_issue_error(E_POINTER);
    // Each element moves as its own change, the first selected first.
    std::vector<ComPtr<IUnknown>> elements;
    // The elements themselves are collected, not their indices, because each move shifts the
    // indices of others. The index is looked up again before each move.
    for (LONG index : SelectedIndices())
        elements.push_back(ItemOf(layout.Get(), index));
    for (const ComPtr<IUnknown>& element : elements)
    {
        const LONG index = IndexOfElement(layout.Get(), element.Get());
        LONG count = 0;
        ComCheck(layout->GetCount(&count));
        // The highest index is the top. In a layout of 4, MoveUp on index 3 gives min(4, 3) = 3,
        // the place it already has, so it is skipped below and leaves no empty undo step.
        LONG target = index;
        if (id == DesignCmd::MoveUp)
            target = std::min(index + 1, count - 1);
        else if (id == DesignCmd::MoveDown)
            target = std::max(index - 1, LONG(0));
        else if (id == DesignCmd::MoveToTop)
            target = count - 1;
        else if (id == DesignCmd::MoveToBottom)
            target = 0;
        if (index < 0 || target == index)
            continue;
        // A batch per element makes each move a step of its own, so moving three elements takes
        // three undos.
        InBatch(false, [&] { MoveElement(layout.Get(), index, target); });
    }
}

// Swaps the element at `index` for `copy`, keeping its place in the stacking order and its frame.
// Neither pointer is owned here, so the caller holds both for the whole call; `effects` may be
// null, which adds none.
void CDesignImageView::ReplaceElement(LONG index, IUnknown* copy, jvxImage::IEffects* effects, bool select)
{
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    jvxImage::TJvxFrame frame;
    // The frame belongs to the layout's entry and is gone once the entry is removed, so it is read
    // first.
    ComCheck(layout->GetItemFrame(index, &frame));
    InBatch(false,
            [&]
            {
                ComCheck(layout->Remove(index));
                ComCheck(layout->Insert(index, copy, &frame));
                ComPtr<jvxImage::IEffects> target;
                // Effects are kept by the layout for each entry and not by the element, so they
                // are fetched for the new entry and filled one by one.
                ComCheck(layout->GetItemEffects(index, target.ReleaseAndGetAddressOf()));
                LONG count = 0;
                if (effects)
                    ComCheck(effects->GetCount(&count));
                for (LONG i = 0; i < count; ++i)
                {
                    ComPtr<jvxImage::IEffect> effect;
                    ComCheck(effects->GetItem(i, effect.ReleaseAndGetAddressOf()));
                    ComCheck(target->Add(effect.Get()));
                }
                RenderDesignElements(layout.Get());
            });
    if (select)
        m_canvas->SelectImage(copy);
    m_canvas->setFocus();
}

void CDesignImageView::SetImageFill(int mode)
{
    // With none or several elements selected nothing happens; the mode is set on exactly one.
    const std::vector<LONG> indices = SelectedIndices();
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (indices.size() != 1 || !layout)
        return;
    // The element is edited as an independent copy that takes its place: one change.
    const LONG index = indices.front();
    ComPtr<jvxImage::IEffects> effects;
    ComPtr<IUnknown> copy = CopyLayoutElement(layout.Get(), index, &effects);
    // Holes and labeled images keep the mode in their placement, pictures as their own.
    if (ComPtr<jvxImage::IDesignElement> element = copy.As<jvxImage::IDesignElement>())
        SetElementProperty(element.Get(), QStringLiteral("placement"), QString::number(mode));
    else if (ComPtr<jvxImage::IImageFill> fill = copy.As<jvxImage::IImageFill>())
        ComCheck(fill->SetFillMode(mode));
    else
        return;
    // Reached only when a mode was set. An element that supports neither way has left the method
    // above, and since only the copy was touched, the layout is unchanged.
    ReplaceElement(index, copy.Get(), effects.Get(), true);
}

namespace
{
// The runner lives in a function static, so it exists at the first use, whatever the order in
// which other statics are built. It starts empty, which means the real dialogs are used.
CDesignImageView::ElementDialogRunner& TheElementDialogRunner()
{
    static CDesignImageView::ElementDialogRunner runner;
    return runner;
}
} // namespace

void CDesignImageView::SetElementDialogRunner(ElementDialogRunner runner)
{
    // Applies to all views of the process. Setting an empty runner brings the real dialogs back.
    TheElementDialogRunner() = std::move(runner);
}

bool CDesignImageView::RunElementDialog(QWidget* parent, jvxImage::IDesignElement* copy, LONG kind,
                                        int holeMode)
{
    // A runner that is set replaces the dialogs for all kinds, including those without one below.
    // It is not given holeMode.
    if (TheElementDialogRunner())
        return TheElementDialogRunner()(parent, copy, kind);
    switch (kind)
    {
    case kToolText:
    case kToolCurvedText:
    {
        CDesignEditTextDlg dialog(parent);
        if (kind == kToolCurvedText)
            dialog.SetCurvedText(copy, 0);
        else
            dialog.SetTextImage(copy, 0);
        return dialog.exec() == QDialog::Accepted;
    }
    case kToolBarcode:
    case kToolBarcode2D:
    {
        CDesignEditBarcodeDlg dialog(parent);
        if (kind == kToolBarcode)
            dialog.SetBarcode(copy);
        else
            dialog.SetBarcode2D(copy);
        return dialog.exec() == QDialog::Accepted;
    }
    case kToolLabeled:
    {
        CDesignEditAttributeDlg dialog(parent);
        dialog.SetElement(copy);
        return dialog.exec() == QDialog::Accepted;
    }
    case kToolFill:
    {
        CDesignEditFillDlg dialog(parent);
        dialog.SetFill(copy);
        return dialog.exec() == QDialog::Accepted;
    }
    case kToolHole:
    {
        CDesignEditHolderDlg dialog(parent);
        dialog.SetHole(copy, holeMode);
        return dialog.exec() == QDialog::Accepted;
    }
    default:
        return false; // a kind without a dialog is not edited
    }
}

void CDesignImageView::OnDblClick()
{
    // The canvas captures the mouse on a double click; a dialog opened now must get the mouse.
    ReleaseCapture();
    try
    {
        // This is called by the canvas and not through RunCommand, so it needs its own catch.
        EditSelectedElement();
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

void CDesignImageView::EditSelectedElement()
{
    const std::vector<LONG> indices = SelectedIndices();
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (indices.size() != 1 || !layout)
        return;
    const LONG index = indices.front();
    ComPtr<jvxImage::IEffects> effects;
    // All editing is done on this copy. If the dialog is cancelled the copy is simply dropped, and
    // the layout needs no restoring.
    ComPtr<IUnknown> copy = CopyLayoutElement(layout.Get(), index, &effects);
    ComPtr<jvxImage::IDesignElement> element = copy.As<jvxImage::IDesignElement>();
    // An element without the IDesignElement interface is a picture and has no dialog by kind.
    if (!element)
    {
        // With Shift a bitmap element opens the bitmap mask dialog; otherwise a picture element
        // is replaced by one made from a newly chosen file, and the selection stays where it was.
        if (EditBitmapMask(index, copy.Get(), effects.Get(), GetKeyState(VK_SHIFT) < 0))
            return;
        ComPtr<IUnknown> chosen = ChooseImageFile();
        // The new picture takes over the old one's frame and effects. When nothing was chosen only
        // the focus goes back to the canvas.
        if (chosen)
            ReplaceElement(index, chosen.Get(), effects.Get(), false);
        else
            m_canvas->setFocus();
        return;
    }
    LONG kind = 0;
    ComCheck(element->GetKind(&kind));
    const int holeMode = dynamic_cast<CDesignPackLayout*>(GetDesign()) ? -1 : 1;
    if (RunElementDialog(this, element.Get(), kind, holeMode))
        ReplaceElement(index, copy.Get(), effects.Get(), true);
    else
        m_canvas->setFocus();
}

LayoutSize CDesignImageView::EffectsSize(const jvxImage::TJvxFrame& frame)
{
    // Effect defaults and slider ranges follow the element's own frame.
    return LayoutSize{frame.units, frame.width, frame.height, 0};
}

CDesignEffects& CDesignImageView::EffectsClipboard(const jvxImage::TJvxFrame& frame)
{
    // Frames with units 1 have a clipboard of their own and those with other units share the
    // second, so effects copied from one group are not pasted onto the other. Each is sized by the
    // first frame that needs it and keeps that size.
    std::unique_ptr<CDesignEffects>& clipboard = frame.units == 1 ? m_effectsCopyUnits1 : m_effectsCopy;
    if (!clipboard)
        clipboard = std::make_unique<CDesignEffects>(EffectsSize(frame));
    return *clipboard;
}

void CDesignImageView::CopyEffects()
{
    const std::vector<LONG> indices = SelectedIndices();
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (indices.size() != 1 || !layout)
        return;
    jvxImage::TJvxFrame frame;
    ComCheck(layout->GetItemFrame(indices.front(), &frame));
    ComPtr<jvxImage::IEffects> list;
    // If the effects cannot be read, the clipboard keeps what it held before.
    if (SUCCEEDED(layout->GetItemEffects(indices.front(), list.ReleaseAndGetAddressOf())) && list)
        EffectsClipboard(frame).Read(list.Get());
}

void CDesignImageView::PasteEffects()
{
    const std::vector<LONG> indices = SelectedIndices();
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (indices.empty() || !layout)
        return;
    // The effects change where the elements stand, as one change of the layout.
    InBatch(false,
            [&]
            {
                for (LONG index : indices)
                {
                    jvxImage::TJvxFrame frame;
                    ComCheck(layout->GetItemFrame(index, &frame));
                    ComPtr<jvxImage::IEffects> list;
                    // An element without an effects list is passed over, and the others still get
                    // theirs.
                    if (FAILED(layout->GetItemEffects(index, list.ReleaseAndGetAddressOf())) || !list)
                        continue;
                    // The clipboard is chosen for each element by its own frame, so a mixed
                    // selection may draw on both.
                    EffectsClipboard(frame).Write(list.Get());
                }
                // Reports the change explicitly, since the effects are written straight into the
                // lists. Inside the batch this only sets the flag, and one step is recorded when
                // the batch ends.
                OnModified();
            });
    m_canvas->RedrawLayout();
}

namespace
{
// Context handed to the effects dialog's change callback through a void pointer. It points at
// locals of SetEffects, so it is valid only while RunEffectsDialog is running.
struct EffectsPreview
{
    CDesignImageView* view;
    jvxImage::IEffects* list;
    CDesignEffects* working;
};
} // namespace

void CDesignImageView::SetEffects()
{
    const std::vector<LONG> indices = SelectedIndices();
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (indices.size() != 1 || !layout)
        return;
    try
    {
        const LONG index = indices.front();
        jvxImage::TJvxFrame frame;
        ComCheck(layout->GetItemFrame(index, &frame));
        ComPtr<jvxImage::IEffects> list;
        ComCheck(layout->GetItemEffects(index, list.ReleaseAndGetAddressOf()));
        CDesignEffects working(EffectsSize(frame));
        working.Read(list.Get());
        // Taken before the dialog can touch `working`, this is the only record of the original
        // effects once the preview starts writing to the layout.
        CDesignEffects saved = working;
        EffectsPreview preview{this, list.Get(), &working};
        // The lambda captures nothing and gets everything through its context. Each change is
        // written to the placed element's own list, which is why the original effects have to be
        // put back later.
        auto changed = [](void* context)
        {
            auto* p = static_cast<EffectsPreview*>(context);
            p->working->Write(p->list);
            p->view->Canvas().RedrawLayout();
        };
        const bool ok = RunEffectsDialog(working, this, changed, &preview);
        if (!ok)
        {
            saved.Write(list.Get());
            m_canvas->RedrawLayout();
        }
        // The copy carries the effects now on the element and takes its place; the placed
        // element gets its old effects back, so the history keeps them.
        ComPtr<jvxImage::IEffects> effects;
        // Must come before the saved effects are written back in the next line, or the copy would
        // carry the old effects instead of the new ones.
        ComPtr<IUnknown> copy = CopyLayoutElement(layout.Get(), index, &effects);
        saved.Write(list.Get());
        ReplaceElement(index, copy.Get(), effects.Get(), true);
    }
    catch (...)
    {
        ReportCurrentException();
    }
}
