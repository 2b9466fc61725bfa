// CImagesView: the view's commands and their update handlers: tools, delete (also with the
// matched subjects), height settings, blanks, duplicate, rotation, images on and off, tags,
// refresh, external editing, select all, the cell-layout commands and the file-name and tag
// overlays. Editing commands do nothing on a read-only job, images on/off and tags included.
#include "plenwick/images/ImagesView.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// The wait cursor while a command runs.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // provides it on early returns and exceptions too.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and remove an override that belongs to someone
    // else.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Ids that OnCmdMsg receives; the values must agree with whoever sends the commands. Ids not named
// here go to OnChromaKeyCommand, apart from the few that the switch handles by number.
enum Command : UINT
{
    EditDelete = 32811,
    DeleteWithSubject = 33026,
    HeightSettingsCmd = 35430,
    SelectAllCmd = 57642,
    EditCopy = 57634,
    EditPaste = 57637,
    EditUndo = 57643,
    EditRedo = 57644,
    DeleteImagesCmd = 33010,
    EditExternally = 33003,
    Duplicate = 35310,
    Refresh = 35251,
    RenamedRefresh = 35425,
    RotateRight = 35253,
    RotateLeft = 35252,
    Rotate180 = 35254,
    RotateSlightlyRight = 35305,
    RotateSlightlyLeft = 35306,
    ToolNone = 33004,
    ToolCrop = 33005,
    ToolClone = 33016,
    ToolHeight = 33031,
    ToolChromaKey = 33025,
    ShowFileNames = 33011,
    ShowTags = 33024,
    InsertBlanks = 33006,
    AddBlank = 33007,
    ImagesOff = 33008,
    ImagesOn = 33009,
    TagImages = 33022,
    UntagImages = 33023,
    ActivateImages = 32951,
    ArrangeOff = 33012,
    ArrangeOn = 33013,
    GridSize = 33014,
    LockCellSize = 33015,
    MaskOn = 35313,
    MaskOff = 35314,
    MaskFromFile = 35315,
    MaskFromField = 35321,
    BackgroundOn = 35318,
    BackgroundOff = 35319,
    BackgroundFromFile = 35317,
    BackgroundFromField = 35320,
};

void Beep()
{
    GetUiServices().MessageBeep(0);
}
} // namespace

// The new tool is stored before the layout and grid are worked out again, so that both run with it
// in place. Choosing the current tool again returns early and costs no layout or redraw.
void CImagesView::SetTool(int tool)
{
    if (tool == m_CurrentTool)
        return;
    m_CurrentTool = tool;
    RecalcLayout(width(), height());
    UpdateGrid();
    m_list.Redraw();
}

// Deletes after a confirmation. The ids are collected before the question, so exactly the images
// selected at that moment are deleted. The selection event follows because the selected images no
// longer exist.
void CImagesView::DeleteSelectedImages()
{
    CTheDocument& doc = Doc();
    if (doc.IsReadOnly())
        return;
    const ObjectIDList ids = SelectedImages(true);
    if (ids.isEmpty())
        return;
    if (GetUiServices().MessageBox(QStringLiteral("Are you sure you want to delete these images?"),
                                   ApplicationName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    doc.DeleteImages(ids);
    FireSelectionChange();
}

// Like DeleteSelectedImages, but each image's matched subject or family goes too. Images are
// handled one at a time, because each step can change what the next lookup finds: two selected
// images may belong to the same row.
void CImagesView::DeleteSelectedImagesWithSubjects()
{
    CTheDocument& doc = Doc();
    if (doc.IsReadOnly())
        return;
    const ObjectIDList ids = SelectedImages(true);
    if (ids.isEmpty())
        return;
    if (GetUiServices().MessageBox(QStringLiteral("Are you sure you want to delete these images?"),
                                   ApplicationName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    for (const ObjectID& image : ids)
    {
        // An empty row id means the image has no match; then only the image itself is deleted.
        const ObjectID row = doc.GetImageMatchRow(image);
        if (!row.IsEmpty())
        {
            if (doc.IsMatchedToSubject(row))
                doc.DeleteSubject(doc.GetMatchedSubject(row));
            else if (doc.IsMatchedToFamily(row))
                doc.DeleteFamily(doc.GetMatchedFamily(row));
            // Must come after the subject or family is deleted, since the match is what leads to
            // them.
            doc.Unmatch(row);
            doc.RemoveBlankMatch(row);
        }
        // Tested again because the deletions above may already have taken the image away.
        if (doc.ImageExists(image))
            doc.DeleteImage(image);
    }
    FireSelectionChange();
}

// The dialog callback edits a local copy, which is written back only when it returns true; a
// cancelled dialog leaves the job as it was.
void CImagesView::EditHeightSettings()
{
    CTheDocument& doc = Doc();
    if (!doc.IsOpen() || doc.IsReadOnly() || !m_editHeightSettings)
        return;
    HeightSettings settings = doc.GetHeightSettings();
    if (m_editHeightSettings(settings))
        doc.SetHeightSettings(settings);
}

// Lets the user pick columns and rows in a tracker that opens near the bottom left of the view.
// The tracker starts from the current grid, and if it returns false nothing changes.
void CImagesView::ChooseGridSize()
{
    if (!m_trackGridSize)
        return;
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    // The low word is the average character width in pixels, so the offset follows the system
    // font: a width of 8 gives 20 pixels.
    const int bx = int(LOWORD(DWORD(GetDialogBaseUnits())));
    const int offset = int(2.5 * bx);
    POINT corner{client.left + offset, client.bottom - offset};
    ClientToScreen(&corner);
    int across = m_arrangement.NoAcross, down = m_arrangement.NoDown;
    if (!m_trackGridSize(corner, across, down))
        return;
    if (across * down == 1)
    {
        // One cell is the view of one image at a time, not a grid of one.
        m_list.SetLayout(1, 1);
        // NoAcross and NoDown keep their old values here. After a 4 by 3 grid, choosing a single
        // cell leaves 4 and 3 stored, and switching the arrangement on again finds them.
        m_arrangement.Arrange = false;
        return;
    }
    m_list.SetLayout(across, down);
    m_arrangement.NoAcross = across;
    m_arrangement.NoDown = down;
    m_arrangement.Arrange = true;
}

// Serves two kinds of call. With an update object it only sets the command's enabled and checked
// state; with null it runs the command. True means the command was dealt with here, even if it did
// nothing; false leaves it to others. Each case must therefore answer the update before it changes
// anything.
bool CImagesView::OnCmdMsg(UINT id, CCmdUI* update)
{
    CTheDocument& doc = Doc();
    const int selected = m_list.GetSelCount();
    const bool open = doc.IsOpen();
    const bool writable = open && !doc.IsReadOnly();
    const auto enable = [update](bool on)
    {
        update->Enable(on ? TRUE : FALSE);
        return true;
    };
    // Runs `action` for each selected image (with or without the empty ones) on a writable
    // job, under a wait cursor.
    const auto forEach = [&](bool withEmpty, const std::function<void(const ObjectID&)>& action)
    {
        // Checked here as well as in the update handlers, because a command can arrive without its
        // state having been asked for. It still counts as handled.
        if (!writable)
            return true;
        WaitCursor wait;
        for (const ObjectID& image : SelectedImages(withEmpty))
            action(image);
        return true;
    };
    // Stops at the first image that passes the test. On/off and tag commands use it to be enabled
    // only when at least one selected image would change.
    const auto anySelected = [&](const std::function<bool(const ObjectID&)>& test)
    {
        for (const ObjectID& image : SelectedImages(true))
            if (test(image))
                return true;
        return false;
    };
    // Tool commands need no open or writable job, because choosing a tool changes the view and not
    // the document.
    const auto toolCommand = [&](int tool)
    {
        if (update)
        {
            update->Enable(TRUE);
            update->SetCheck(m_CurrentTool == tool ? 1 : 0);
        }
        else
            SetTool(tool);
        return true;
    };

    try
    {
        switch (id)
        {
        case EditDelete:
        case DeleteImagesCmd:
            // Deleting images is for the cell list with the keyboard focus: elsewhere "Remove
            // images" belongs to the focused window, and Edit > Delete does nothing here.
            if (id == DeleteImagesCmd && !m_list.hasFocus())
                return false;
            if (update)
                return enable(writable && selected > 0);
            if (m_list.hasFocus())
                DeleteSelectedImages();
            return true;
        case DeleteWithSubject:
            if (update)
                return enable(writable && selected > 0);
            DeleteSelectedImagesWithSubjects();
            return true;
        case HeightSettingsCmd:
            if (update)
                return enable(writable);
            EditHeightSettings();
            return true;
        case SelectAllCmd:
            if (update)
                return enable(m_list.GetCellCount() > 0);
            SelectAll(true);
            return true;
        case EditCopy:
        case EditPaste:
            // Copy stays available on a read-only job, since it only reads settings; paste needs a
            // writable one.
            if (update)
                return enable(m_CurrentTool == 3 && selected > 0 && (id == EditCopy || writable));
            CopyPasteChromaKey(id == EditPaste);
            return true;
        case EditUndo:
        case EditRedo:
        {
            // In this view undo and redo belong to the chroma-key tool alone. With another tool,
            // or with nothing to undo, running the command just beeps.
            const bool can = m_CurrentTool == 3 && (id == EditUndo ? doc.CanUndo() : doc.CanRedo());
            if (update)
                return enable(can);
            if (!can)
                Beep();
            else if (id == EditUndo)
                doc.Undo();
            else
                doc.Redo();
            return true;
        }
        case EditExternally:
            if (update)
                return enable(writable && doc.HasExternalEditor() && selected > 0);
            if (writable)
                doc.EditImages(SelectedImages(true));
            return true;
        case Duplicate:
        {
            if (update)
                return enable(writable && selected > 0);
            if (!writable)
                return true;
            // Not done through forEach, because the new ids have to be collected for the selection
            // afterwards.
            WaitCursor wait;
            QList<ObjectID> copies;
            // The selection is read once, before the first copy is made, so the copies are not
            // duplicated in turn.
            for (const ObjectID& image : SelectedImages(true))
                copies << doc.DuplicateImage(image, true);
            // Leaves the copies selected instead of the originals, so the next command acts on
            // them.
            SelectImages(copies);
            return true;
        }
        case Refresh:
            if (update)
                return enable(writable && selected > 0);
            return forEach(true, [&doc](const ObjectID& image) { doc.RefreshImages(image); });
        case RenamedRefresh:
            if (update)
                return enable(writable && selected > 0);
            return forEach(true, [&doc](const ObjectID& image) { doc.RefreshRenamedImages(image); });
        case RotateLeft:
        case Rotate180:
        case RotateRight:
        {
            if (update)
                return enable(writable && selected > 0);
            // Counts quarter turns to the left, so a right turn is three of them.
            const int turns = id == RotateLeft ? 1 : id == Rotate180 ? 2 : 3;
            return forEach(true,
                           [&doc, turns](const ObjectID& image) { doc.SetImageOrientation(image, turns); });
        }
        case RotateSlightlyRight:
        case RotateSlightlyLeft:
        {
            if (update)
                return enable(writable && selected > 0);
            // The sign follows the same sense as the quarter turns: positive is left, negative is
            // right.
            const int step = id == RotateSlightlyLeft ? 5 : -5;
            return forEach(true, [&doc, step](const ObjectID& image) { doc.SetImageRotation(image, step); });
        }
        case ToolNone:
            return toolCommand(0);
        case ToolCrop:
            return toolCommand(1);
        case ToolClone:
            return toolCommand(2);
        case ToolHeight:
            // The tool numbers do not follow the order of the cases: height is 4 and chroma key is
            // 3. Other code compares m_CurrentTool with these numbers, so they cannot be
            // renumbered here alone.
            return toolCommand(4);
        case ToolChromaKey:
            return toolCommand(3);
        case ShowFileNames:
        case ShowTags:
        {
            Options& options = GetOptions();
            // A reference to whichever option the command stands for, so the check mark and the
            // toggle below share one path. The overlays are view options and work on a read-only
            // job.
            bool& flag = id == ShowFileNames ? options.showFileNames : options.showTagged;
            if (update)
            {
                update->Enable(TRUE);
                update->SetCheck(flag ? 1 : 0);
                return true;
            }
            flag = !flag;
            m_list.Redraw();
            return true;
        }
        case InsertBlanks:
        {
            // Blanks are allowed only while the job has no indexed images of this type; the same
            // condition guards both the menu state and the command.
            const bool can = writable && !doc.HasIndexedImages(CTheDocument::IndividualImageType());
            if (update)
                return enable(can && selected > 0);
            if (!can)
                return true;
            // The cells are collected before anything is added, because an insertion shifts the
            // cells and would upset a walk through the selection.
            std::vector<int> cells;
            // The search resumes one past the cell just found; resuming at the cell itself would
            // find it again for ever.
            for (COwnerCellCtl::CELLID cell = m_list.GetFirstSelectedCell(); cell.index >= 0;
                 cell = m_list.GetNextSelectedCell(COwnerCellCtl::CELLREF::Index(cell.index + 1)))
                cells.push_back(cell.index);
            // Each blank already inserted pushes the later cells back by one, which adding i makes
            // up for. With cells 2 and 5 selected, the blanks go in at 2 and then at 6, each in
            // front of the image it was meant for.
            for (size_t i = 0; i < cells.size(); ++i)
                doc.AddImage(CTheDocument::IndividualImageType(), cells[i] + int(i), ImageImportItem(), 0,
                             ImageAdjustments());
            return true;
        }
        case AddBlank:
        {
            // Needs no selection, unlike InsertBlanks: it passes -1 where the other passes a cell
            // position.
            const bool can = writable && !doc.HasIndexedImages(CTheDocument::IndividualImageType());
            if (update)
                return enable(can);
            if (can)
                doc.AddImage(CTheDocument::IndividualImageType(), -1, ImageImportItem(), 0,
                             ImageAdjustments());
            return true;
        }
        case ImagesOff:
        case ImagesOn:
        {
            const bool off = id == ImagesOff;
            // With a mixed selection both commands are enabled. If one of three images is off,
            // ImagesOff would change two and ImagesOn would change one.
            if (update)
                return enable(writable && anySelected([&doc, off](const ObjectID& image)
                                                      { return doc.IsImageOff(image) != off; }));
            return forEach(true, [&doc, off](const ObjectID& image) { doc.SetImageOff(image, off); });
        }
        case TagImages:
        case UntagImages:
        {
            // Works like the on/off pair: the command is enabled if some selected image does not
            // yet have the wanted tag state.
            const bool tag = id == TagImages;
            if (update)
                return enable(writable && anySelected([&doc, tag](const ObjectID& image)
                                                      { return doc.IsImageTagged(image) != tag; }));
            return forEach(true, [&doc, tag](const ObjectID& image) { doc.SetImageTagged(image, tag); });
        }
        case ActivateImages:
            if (update)
                return enable(true);
            // Both delete commands test this focus, so after this command they act on the cells.
            m_list.SetFocus();
            return true;
        case ArrangeOff:
        case ArrangeOn:
        {
            const bool on = id == ArrangeOn;
            if (update)
            {
                update->Enable(m_CurrentTool != 2);
                // The two commands act as a pair: exactly one of them is checked at a time.
                update->SetCheck(m_arrangement.Arrange == on ? 1 : 0);
                return true;
            }
            m_arrangement.Arrange = on;
            UpdateGrid();
            return true;
        }
        case GridSize:
            // A locked cell size rules out choosing a new grid, so the lock must be taken off
            // first.
            if (update)
                return enable(m_CurrentTool != 2 && !m_arrangement.IsLocked);
            ChooseGridSize();
            return true;
        case LockCellSize:
        {
            RECT client{0, 0, 0, 0};
            m_list.GetClientRect(&client);
            if (update)
            {
                // Unlocking is possible at any window size, but locking needs a visible area,
                // because the cell size is computed from it.
                update->Enable(
                    m_CurrentTool != 2 &&
                    (m_arrangement.IsLocked || (client.right > client.left && client.bottom > client.top)));
                update->SetCheck(m_arrangement.IsLocked ? 1 : 0);
                return true;
            }
            m_arrangement.IsLocked = !m_arrangement.IsLocked;
            if (m_arrangement.IsLocked)
            {
                // The lock stores the size a cell has now: a list 1200 wide with 4 columns gives
                // 300, and any remainder is dropped. The lower bound of 1 avoids a division by
                // zero when no grid has been set.
                m_arrangement.LockedX = (client.right - client.left) / std::max(1, m_arrangement.NoAcross);
                m_arrangement.LockedY = (client.bottom - client.top) / std::max(1, m_arrangement.NoDown);
            }
            return true;
        }
        case 35415:
        case 35416:
            if (update)
                return enable((m_CurrentTool == 0 || m_CurrentTool == 1) && selected > 0);
            // The id is passed on, so RunDetection can tell which of the two commands was chosen.
            RunDetection(id);
            return true;
        case 35429:
            if (update)
                return enable(m_CurrentTool == 4 && selected > 0);
            RunDetection(id);
            return true;
        case 35417:
            if (update)
                return enable(true);
            // Only images with an entry in m_FaceMap are redrawn, not the whole list.
            for (const auto& entry : m_FaceMap)
                RedrawImageCell(entry.first);
            return true;
        case MaskOn:
        case MaskOff:
        case BackgroundOn:
        case BackgroundOff:
            if (update)
                return enable(writable && selected > 0);
            // The first argument picks the background rather than the mask, the second means on.
            // MaskOff gives false and false, BackgroundOn gives true and true.
            SwitchPictures(id == BackgroundOn || id == BackgroundOff, id == MaskOn || id == BackgroundOn);
            return true;
        case MaskFromFile:
        case BackgroundFromFile:
            if (update)
                return enable(writable && selected > 0);
            if (writable)
                SetPicturesFromFile(id == BackgroundFromFile);
            return true;
        case MaskFromField:
        case BackgroundFromField:
            if (update)
                return enable(writable && selected > 0);
            if (writable)
                SetPicturesFromField(id == BackgroundFromField);
            return true;
        default:
            return OnChromaKeyCommand(id, update);
        }
    }
    catch (...)
    {
        // A failed state query is not reported: these queries come again and again, and each would
        // bring up the same message. A failed command is reported once and counts as handled, so
        // nobody else tries to run it.
        if (update)
            return false;
        ReportCurrentException();
        return true;
    }
}
