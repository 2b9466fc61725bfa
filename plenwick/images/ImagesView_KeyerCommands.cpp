// CImagesView: the commands of the Chroma key menu (view modes, operations, spill replacement,
// sample modes, keyer algorithms, the preview's zoom and pan) with their update handlers, and
// the chroma-key palette's previews and applies. Every command that changes images' settings
// ends with one undo step; none of them changes a read-only job.
#include "plenwick/images/ImagesView.h"

#include "platform/keyer/IChromaKeyer.h"
#include "plenwick/document/PrimatteEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/EventSource.h"

#include <string>

namespace
{
// Carries out the chroma key commands and the palette's messages. OnChromaKeyCommand turns a
// command id into a mode, operation, algorithm, zoom or pan and calls the method for it. View
// mode, operation, sample mode, zoom and pan are state of the view, while spill replacement,
// algorithm and the palette's applies write ChromaKey records to the document. The palette's
// values first feed a preview, cached in m_PreviewKeyerSettings; the cache must be cleared
// whenever those values change, because applying reads its settings through
// GetPreviewKeyerSettings. Changes of view mode and operation are announced through the
// application's event source.
enum KeyerCommand : UINT
{
    ViewUnkeyed = 35322, // to 35325: view modes 0-3
    ViewOnBackground = 35325,
    AutoCompute = 35326, // to 35334: operations 1-9
    FineTune = 35334,
    PaletteSpillReplace = 35335, // the palette's button for picking the spill colour
    ProtectArea = 35336,
    SpillMinus = 35337,
    SpillPlus = 35338,
    MatteMinus = 35339,
    MattePlus = 35340,
    DetailMinus = 35341,
    DetailPlus = 35342,
    AlgorithmPrimatte = 35343, // to 35345: algorithms 0-2
    AlgorithmThird = 35345,
    SampleClick = 35346,
    SampleContinuous = 35347,
    SampleMarquee = 35348,
    SpillSolid = 35350,
    PickSpillColour = 35351,
    SpillLastSolid = 35352,
    SpillComplement = 35353,
    SpillDefocus = 35354,
    ZoomIn = 35355,
    ZoomOut = 35356,
    ZoomReset = 35357,
    PanLeft = 35358,
    PanRight = 35359,
    PanUp = 35360,
    PanDown = 35361,
    GarbageArea = 35363,
};

// How strongly the Defocus spill replacement softens the edge (the keyer's 0-100).
constexpr LONG kSpillDefocus = 50;

// The operation of an operation command; 0 for other ids.
int OperationOf(UINT id)
{
    // The ids run in step with the operations: 35326 gives 1 and 35334 gives 9. The ids below are
    // out of step and need the switch.
    if (id >= AutoCompute && id <= FineTune)
        return int(id - AutoCompute) + 1;
    switch (id)
    {
    case SpillPlus:
        return 10;
    case SpillMinus:
        return 11;
    case MattePlus:
        return 12;
    case MatteMinus:
        return 13;
    case DetailPlus:
        return 14;
    case DetailMinus:
        return 15;
    // The menu command and the palette's button start the same operation.
    case PickSpillColour:
    case PaletteSpillReplace:
        return 16;
    case ProtectArea:
        return 17;
    case GarbageArea:
        return 18;
    default:
        return 0;
    }
}

// Callers pass temporaries, so a listener must not keep the event's address after Notify returns.
// Without an event source nothing happens.
void FireOnApplication(const Event& event)
{
    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Notify(&event);
}

// Limits of the preview's zoom factor, both allowed; panning has no limits here.
constexpr double kZoomMin = 0.1, kZoomMax = 10.0;
} // namespace

// Serves as handler and update handler: with `update` set it just fills in the menu state, without
// it the command is carried out. False means the id is not one of these commands.
bool CImagesView::OnChromaKeyCommand(UINT id, CCmdUI* update)
{
    // A check of -1 leaves the check mark alone. The result is always true so that a branch can
    // return it directly; call it only when `update` is set.
    const auto enable = [update](bool on, int check = -1)
    {
        update->Enable(on ? TRUE : FALSE);
        if (check >= 0)
            update->SetCheck(check);
        return true;
    };
    // The view-mode, operation, spill, zoom and pan commands work with the chroma-key tool.
    const auto toTool = [this] { SetTool(3); };

    if (id >= ViewUnkeyed && id <= ViewOnBackground)
    {
        const int mode = int(id - ViewUnkeyed);
        if (update)
            return enable(true, m_KeyerViewMode == mode ? 1 : 0);
        SetChromaKeyViewMode(mode);
        return true;
    }
    // Operation 0 means the id is not an operation command, and the search goes on below.
    if (const int op = OperationOf(id))
    {
        // The area and spill colour commands show no check mark; the others are checked while
        // their operation is current.
        if (update)
            return enable(true, id == ProtectArea || id == GarbageArea || id == PickSpillColour ||
                                        id == PaletteSpillReplace
                                    ? -1
                                    : (m_KeyerOperation == op ? 1 : 0));
        SetKeyerOperation(op);
        return true;
    }
    if (id >= AlgorithmPrimatte && id <= AlgorithmThird)
    {
        if (update)
            return enable(true);
        SetKeyerAlgorithm(int(id - AlgorithmPrimatte));
        return true;
    }
    switch (id)
    {
    case SampleClick:
    case SampleContinuous:
    case SampleMarquee:
    {
        // The modes don't follow the order of the ids: click is 0, marquee 1 and continuous 2.
        const int mode = id == SampleClick ? 0 : id == SampleMarquee ? 1 : 2;
        if (update)
            return enable(true, m_KeyerSampleMode == mode ? 1 : 0);
        m_KeyerSampleMode = mode;
        return true;
    }
    case SpillSolid:
    case SpillLastSolid:
    case SpillComplement:
    case SpillDefocus:
    {
        if (update)
            return enable(true);
        // Ends a running operation first, which also drops its preview, before the stored settings
        // are changed.
        SetKeyerOperation(0);
        // The colour matters to mode 0 alone: the last picked one for SpillLastSolid, -1 for
        // SpillSolid.
        const int mode = id == SpillComplement ? 1 : id == SpillDefocus ? 2 : 0;
        SetSpillReplacement(mode, id == SpillLastSolid ? int(GetOptions().spillSuppressColor) : -1);
        return true;
    }
    case ZoomIn:
    case ZoomOut:
    case ZoomReset:
        if (update)
        {
            // The same choice as in PreviewTargets: a selection, or outside Arrange the top cell
            // if there is one.
            const int top = m_list.GetTopIndex();
            return enable(m_list.GetSelCount() > 0 || (!m_arrangement.Arrange && m_list.GetCellCount() > 0 &&
                                                       top >= 0 && top < m_list.GetCellCount()));
        }
        toTool();
        if (id == ZoomReset)
            ResetPreviewZoom();
        else
            ZoomPreview(id == ZoomIn ? 1 : -1);
        return true;
    case PanLeft:
    case PanRight:
    case PanUp:
    case PanDown:
        if (update)
            return enable(true);
        toTool();
        PanPreview(id == PanLeft ? -1 : id == PanRight ? 1 : 0, id == PanUp ? -1 : id == PanDown ? 1 : 0);
        return true;
    default:
        return false;
    }
}

BOOL CImagesView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The null second argument asks for the command to be carried out, not updated. The base class
    // gets what is not handled.
    if (OnCmdMsg(UINT(LOWORD(wParam)), nullptr))
        return TRUE;
    return Wnd::OnCommand(wParam, lParam);
}

void CImagesView::SetChromaKeyViewMode(int mode)
{
    // The mode indexes m_PreviousKeyerViewMode below, so it has to be 0 to 3.
    if (mode < 0 || mode > 3)
        return;
    if (m_KeyerViewMode != mode)
    {
        // Remembers for each mode the one it was entered from: going from 0 to 2 stores 0 in slot
        // 2.
        m_PreviousKeyerViewMode[size_t(mode)] = m_KeyerViewMode;
        m_KeyerViewMode = mode;
        // The list is redrawn directly only when there is no event source to announce the change
        // through.
        if (OwnerCtlEventSource::Get())
            FireOnApplication(PrimatteViewChange(mode));
        else
            m_list.Redraw();
    }
    // Runs even when the mode is unchanged, so choosing the current mode still brings up the tool.
    SetTool(3);
}

// Operation 0 means none. The tool is switched before the comparison, so repeating the current
// operation still selects the tool but resets nothing and fires no event.
void CImagesView::SetKeyerOperation(int operation)
{
    if (m_CurrentTool != 3)
    {
        SetTool(3);
        m_list.UpdateWindow();
    }
    if (m_KeyerOperation == operation)
        return;
    // The new operation is stored before the reset, so cells redrawn from here on find it in
    // place.
    const int previous = std::exchange(m_KeyerOperation, operation);
    // Operations 1 and 16 preview values from the palette; the cached settings must not outlive
    // them.
    if (previous == 1 || previous == 16)
        ResetChromaKeyPreview();
    if (operation == 1)
    {
        // Auto compute starts from neutral zero values rather than those of its last use.
        m_AutoComputeValues[0] = m_AutoComputeValues[1] = 0.0f;
        for (const ObjectID& id : SelectedImages())
            RedrawImageCell(id);
    }
    else if (operation == 16)
    {
        // Picking starts with the colour last applied.
        m_SpillColorValue = int(GetOptions().spillSuppressColor);
        for (const ObjectID& id : SelectedImages())
            RedrawImageCell(id);
    }
    // Comes last, so listeners find the operation's starting values already set.
    FireOnApplication(PrimatteOpChange(operation));
}

void CImagesView::ResetChromaKeyPreview()
{
    // The cache is emptied for all images, but just the selected cells are redrawn.
    m_PreviewKeyerSettings.clear();
    for (const ObjectID& id : SelectedImages())
        RedrawImageCell(id);
}

// Mode 1 is the complement, 2 the defocus, and other values a solid colour; `colour` is used for
// the last alone.
void CImagesView::SetSpillReplacement(int mode, int colour)
{
    // Stands before the checks below, so colour picking ends even with nothing selected or in a
    // read-only job.
    if (m_KeyerOperation == 16)
    {
        SetTool(3);
        m_KeyerOperation = 0;
        ResetChromaKeyPreview();
        FireOnApplication(PrimatteOpChange(0));
    }
    CTheDocument& doc = Doc();
    const ObjectIDList images = SelectedImages();
    if (images.isEmpty() || doc.IsReadOnly())
        return;
    ComPtr<jvxImage::IChromaKeyer> keyer = MakeKeyer();
    if (!keyer)
        return;
    for (const ObjectID& id : images)
    {
        ChromaKey key = doc.GetImageChromaKey(id);
        // One keyer serves all the images. Loading each image's own settings first keeps the
        // values that are not changed here.
        keyer->SetSettings(key.keyerSettings.constData());
        // The three replacements exclude each other: the one chosen turns the others off.
        if (mode == 1)
        {
            keyer->SetSpillDefocus(0);
            keyer->SetSpillComplement(TRUE);
        }
        else if (mode == 2)
        {
            keyer->SetSpillComplement(FALSE);
            keyer->SetSpillDefocus(kSpillDefocus);
        }
        else
        {
            keyer->SetSpillComplement(FALSE);
            keyer->SetSpillDefocus(0);
            keyer->SetSpillSolidColor(colour);
        }
        std::string text;
        keyer->GetSettings(&text);
        key.keyerSettings = QByteArray::fromStdString(text);
        // Choosing a replacement also switches keying on for the image.
        key.mode = 1;
        key.enabled = true;
        doc.SetImageChromaKey(id, key);
    }
    // One step after the loop, so a single undo covers the whole selection.
    doc.NewUndoStep();
}

// Changes the algorithm inside each image's own settings by loading them, setting the one value
// and reading the text back. Like a spill replacement, it switches keying on and makes one undo
// step.
void CImagesView::SetKeyerAlgorithm(int algorithm)
{
    CTheDocument& doc = Doc();
    const ObjectIDList images = SelectedImages();
    if (images.isEmpty() || doc.IsReadOnly())
        return;
    ComPtr<jvxImage::IChromaKeyer> keyer = MakeKeyer();
    if (!keyer)
        return;
    for (const ObjectID& id : images)
    {
        ChromaKey key = doc.GetImageChromaKey(id);
        keyer->SetSettings(key.keyerSettings.constData());
        keyer->SetAlgorithm(algorithm);
        std::string text;
        keyer->GetSettings(&text);
        key.keyerSettings = QByteArray::fromStdString(text);
        key.mode = 1;
        key.enabled = true;
        doc.SetImageChromaKey(id, key);
    }
    doc.NewUndoStep();
}

// The images that zoom and pan act on: the selection, or outside Arrange with nothing selected,
// the image of the top cell. The list is empty when there is no such cell or it holds no image.
ObjectIDList CImagesView::PreviewTargets() const
{
    if (m_arrangement.Arrange || m_list.GetSelCount() > 0)
        return SelectedImages(true);
    const int top = m_list.GetTopIndex();
    if (top < 0 || top >= m_list.GetCellCount())
        return {};
    const ObjectID id = GetCellImageId(top);
    return id.IsEmpty() ? ObjectIDList() : ObjectIDList{id};
}

void CImagesView::ZoomPreview(int steps)
{
    // A step is 0.04 of the original size, added rather than multiplied: 1.0 becomes 1.04, then
    // 1.08.
    const double step = steps * 4 / 100.0;
    const ObjectIDList targets = PreviewTargets();
    const auto zoomOf = [this](const ObjectID& id)
    {
        // An image without an entry counts as unzoomed; this check adds no entries to the map.
        const auto it = m_ChromaKeyZoom.find(id);
        return it == m_ChromaKeyZoom.end() ? 1.0 : it->second[0];
    };
    // All of them or none: the previews keep their zoom relative to each other.
    for (const ObjectID& id : targets)
    {
        const double zoom = zoomOf(id) + step;
        // With images at 9.98 and 2.0, one step up would take the first to 10.02, so neither
        // changes.
        if (zoom < kZoomMin || zoom > kZoomMax)
            return;
    }
    for (const ObjectID& id : targets)
    {
        // Adds the default zoom and pan if there is no entry and leaves an existing one as it is.
        auto it = m_ChromaKeyZoom.try_emplace(id, std::array<double, 3>{1.0, 0.0, 0.0}).first;
        it->second[0] += step;
        RedrawImageCell(id);
    }
}

void CImagesView::PanPreview(int dx, int dy)
{
    for (const ObjectID& id : PreviewTargets())
    {
        auto it = m_ChromaKeyZoom.try_emplace(id, std::array<double, 3>{1.0, 0.0, 0.0}).first;
        // The array holds zoom, horizontal pan and vertical pan. One command moves the pan by a
        // hundredth.
        it->second[1] += dx * 0.01;
        it->second[2] += dy * 0.01;
        RedrawImageCell(id);
    }
}

void CImagesView::DragPreview(const ObjectID& id, const RECT& cell, int dx, int dy)
{
    if (id.IsEmpty() || Doc().IsImageEmpty(id))
        return;
    const RECT r = GetChromaKeyImageRect(id, cell);
    // An empty rectangle would divide by zero below.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    auto it = m_ChromaKeyZoom.try_emplace(id, std::array<double, 3>{1.0, 0.0, 0.0}).first;
    // Pixels become a fraction of the image's shown size: dragging 50 pixels over a width of 200
    // adds 0.25.
    it->second[1] += double(dx) / (r.right - r.left);
    it->second[2] += double(dy) / (r.bottom - r.top);
    RedrawImageCell(id);
}

void CImagesView::ResetPreviewZoom()
{
    for (const ObjectID& id : PreviewTargets())
    {
        m_ChromaKeyZoom[id] = {1.0, 0.0, 0.0};
        RedrawImageCell(id);
    }
}

// ---- the palette's previews and applies

namespace
{
// Replaces the settings of every selected image with a new default record around the keyer
// settings `settingsOf` gives; one undo step.
template <typename SettingsOf>
void ApplyNewSettings(CTheDocument& doc, const ObjectIDList& images, SettingsOf settingsOf)
{
    // Unlike SetSpillReplacement, this does not start from the image's record, so its other fields
    // go back to their defaults. The caller has to rule out an empty selection and a read-only job
    // beforehand.
    for (const ObjectID& id : images)
    {
        ChromaKey key;
        key.keyerSettings = settingsOf(id);
        key.mode = 1;
        key.enabled = true;
        doc.SetImageChromaKey(id, key);
    }
    doc.NewUndoStep();
}
} // namespace

void CImagesView::OnAutoComputeValues(float a, float b, bool apply)
{
    // The preview (and what is applied) follows the values the palette sends.
    if (a != m_AutoComputeValues[0] || b != m_AutoComputeValues[1])
    {
        // The new values go in and the cache is cleared before the apply below, which would
        // otherwise store settings computed for the old values.
        m_AutoComputeValues[0] = a;
        m_AutoComputeValues[1] = b;
        m_PreviewKeyerSettings.clear();
        // Delayed redraws are for previews; an apply skips them. Images without a cell in
        // m_CellMap are passed over.
        if (!apply)
            for (const ObjectID& id : SelectedImages())
                if (const auto it = m_CellMap.find(id); it != m_CellMap.end())
                    m_list.RedrawCellDelayed(COwnerCellCtl::CELLREF::Key(it->second), 500);
    }
    const ObjectIDList images = SelectedImages();
    // The keyer made here only shows that one is available; it is not used further.
    if (!apply || images.isEmpty() || Doc().IsReadOnly() || !MakeKeyer())
        return;
    ApplyNewSettings(Doc(), images, [this](const ObjectID& id) { return GetPreviewKeyerSettings(id); });
}

void CImagesView::OnSpillColorValues(int colour, bool apply)
{
    // An applied colour is the last picked one, which "Last solid color" uses again.
    if (apply && (uint32_t(colour) & 0xFF000000u) == 0)
        GetOptions().spillSuppressColor = uint32_t(colour);
    if (colour != m_SpillColorValue)
    {
        m_SpillColorValue = colour;
        // Cached settings belong to the former colour and would otherwise be shown and applied
        // again.
        m_PreviewKeyerSettings.clear();
        if (!apply)
            for (const ObjectID& id : SelectedImages())
                if (const auto it = m_CellMap.find(id); it != m_CellMap.end())
                    m_list.RedrawCellDelayed(COwnerCellCtl::CELLREF::Key(it->second), 500);
    }
    const ObjectIDList images = SelectedImages();
    if (!apply || images.isEmpty() || Doc().IsReadOnly() || !MakeKeyer())
        return;
    ApplyNewSettings(Doc(), images, [this](const ObjectID& id) { return GetPreviewKeyerSettings(id); });
}

void CImagesView::OnTemporaryKeyerSettings(const QByteArray& text, bool apply)
{
    if (!apply)
    {
        // The same text again needs no redraw.
        if (text == m_TemporaryKeyerSettings)
            return;
        // The preview cache stays: fine tuning previews these settings themselves.
        m_TemporaryKeyerSettings = text;
        for (const ObjectID& id : SelectedImages())
            if (const auto it = m_CellMap.find(id); it != m_CellMap.end())
                m_list.RedrawCellDelayed(COwnerCellCtl::CELLREF::Key(it->second), 500);
        return;
    }
    const ObjectIDList images = SelectedImages();
    if (images.isEmpty() || Doc().IsReadOnly() || !MakeKeyer())
        return;
    // Every image gets the text passed in, not the one kept for the preview. Capturing it by
    // reference works because ApplyNewSettings calls the lambda before it returns.
    ApplyNewSettings(Doc(), images, [&text](const ObjectID&) { return text; });
}
