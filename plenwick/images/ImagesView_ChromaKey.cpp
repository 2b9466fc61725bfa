// CImagesView: the chroma-key tool's work on the cells: the picture's rectangle in a cell,
// samples taken by a click, a marquee or a continuous drag (repeated every 200 ms while a
// more/less tool is held) and applied by the keyer to every selected image, protect and garbage
// areas in thousandths of the picture, the Alt-pan, and copy and paste of the settings. Every
// user action that changes settings ends with one undo step.
#include "plenwick/images/ImagesView.h"

#include "platform/com/ClassRegistry.h"
#include "platform/engine/IBitmapSample.h"
#include "platform/keyer/IChromaKeyer.h"
#include "plenwick/document/PrimatteEvents.h"
#include "plenwick/images/CellGeometry.h"
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/Keys.h"

#include <string>
#include <utility>

namespace
{
SIZE SizeOf(jvxImage::IBitmap* bitmap)
{
    LONG w = 0, h = 0;
    if (!bitmap || FAILED(bitmap->GetWidth(&w)) || FAILED(bitmap->GetHeight(&h)))
        return SIZE{0, 0};
    return SIZE{w, h};
}

// The right and bottom edges are outside, so neighbouring rectangles share no point, and the empty
// rectangle that GetChromaKeyImageRect returns for an image without a bitmap contains none at all.
bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The margin is taken off on three sides; at the bottom a text line's height is taken off instead.
RECT ImageArea(const RECT& cell)
{
    return RECT{cell.left + CellMargin(), cell.top + CellMargin(), cell.right - CellMargin(),
                cell.bottom - CellLineHeight()};
}

// OnTimer compares against this id and passes every other timer on to the base window.
constexpr UINT_PTR kSampleTimerId = 0x5A;
} // namespace

// Fits the picture's display proportions into the cell, then scales the fitted rectangle about its
// centre and shifts it. The pan values are shares of the zoomed size, not pixels. Example: fitted
// left 10 and width 200, zoom 2, panX 0.25 give w2 = 400 and left = 100 + 110 - 200 = 10, right =
// 410. The result can reach beyond the cell, so hit tests must check the cell's image area too.
RECT CImagesView::GetChromaKeyImageRect(const ObjectID& id, const RECT& cell)
{
    const SIZE size = SizeOf(Doc().GetImageBitmap(id, 4).Get());
    if (size.cx <= 0 || size.cy <= 0)
        return RECT{0, 0, 0, 0};
    const SIZE aspect = GetDisplayAspect(size.cx, size.cy);
    const int margin = CellMargin();
    const QRect area(cell.left + margin, cell.top + margin, cell.right - cell.left - 2 * margin,
                     cell.bottom - CellLineHeight() - (cell.top + margin));
    const QRect fitted = FitInside(area, aspect.cx, aspect.cy);
    double zoom = 1, panX = 0, panY = 0;
    // An image without an entry keeps zoom 1 and no pan, which leaves the fitted rectangle centred
    // as it was.
    if (const auto it = m_ChromaKeyZoom.find(id); it != m_ChromaKeyZoom.end())
    {
        zoom = it->second[0];
        panX = it->second[1];
        panY = it->second[2];
    }
    const int W = fitted.width(), H = fitted.height(), x = fitted.left(), y = fitted.top();
    const int w2 = int(W * zoom), h2 = int(H * zoom);
    RECT r;
    r.left = int(w2 * panX + (2 * x + W) / 2) - w2 / 2;
    r.top = int(h2 * panY + (2 * y + H) / 2) - h2 / 2;
    r.right = r.left + w2;
    r.bottom = r.top + h2;
    return r;
}

// Scales the distance from the picture's corner by bitmap size over shown size. With the picture
// shown from 100 to 300 and a bitmap 1000 wide, x = 150 gives 50 * 1000 / 200 = 250. Nothing is
// clamped: a point left of the picture gives a negative value, which SampleRectangle limits for
// itself. The rectangle must not be empty, because its width and height are the divisors.
POINT CImagesView::ToPicturePixels(const RECT& picture, POINT point, SIZE size)
{
    return POINT{MulDiv(point.x - picture.left, size.cx, picture.right - picture.left),
                 MulDiv(point.y - picture.top, size.cy, picture.bottom - picture.top)};
}

// Turns the two drag corners into bitmap pixels and then into thousandths, so the stored area does
// not depend on the bitmap's resolution: pixel 250 of 1000 and pixel 500 of 2000 both become 250.
void CImagesView::AddChromaKeyArea(const ObjectID& id, const RECT& cell, POINT p1, POINT p2, bool garbage)
{
    CTheDocument& doc = Doc();
    if (id.IsEmpty() || doc.IsImageEmpty(id))
        return;
    const SIZE size = SizeOf(doc.GetImageBitmap(id, 0).Get());
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const RECT picture = GetChromaKeyImageRect(id, cell);
    const POINT a = ToPicturePixels(picture, p1, size), b = ToPicturePixels(picture, p2, size);
    ChromaKeySample sample;
    // Five values in a fixed order: ellipse flag, left, top, right, bottom. Taking the minimum and
    // maximum makes the order hold whichever way the marquee was dragged.
    sample.values = {m_MarqueeEllipse ? 1 : 0, MulDiv(1000, std::min(a.x, b.x), size.cx),
                     MulDiv(1000, std::min(a.y, b.y), size.cy), MulDiv(1000, std::max(a.x, b.x), size.cx),
                     MulDiv(1000, std::max(a.y, b.y), size.cy)};
    ChromaKey key = doc.GetImageChromaKey(id);
    (garbage ? key.secondSamples : key.firstSamples).push_back(sample);
    doc.SetImageChromaKey(id, key);
    doc.NewUndoStep();
}

// Reads the bitmap between two view points and sends the result to the palette and the keyer. A
// click passes the same point twice. Returns true only if a sample was sent; no undo step is made
// here, since a drag calls this many times and the code that ends the action closes the step.
bool CImagesView::SampleRectangle(const ObjectID& id, const RECT& cell, POINT p1, POINT p2)
{
    CTheDocument& doc = Doc();
    if (id.IsEmpty() || doc.IsImageEmpty(id))
        return false;
    BitmapPtr bitmap = doc.GetImageBitmap(id, 0);
    ComPtr<jvxImage::IBitmapSample> sampler;
    if (!bitmap ||
        FAILED(bitmap->QueryInterface(jvxImage::IBitmapSample::iid, sampler.ReleaseAndGetVoidAddress())))
        return false;
    const SIZE size = SizeOf(bitmap.Get());
    const RECT picture = GetChromaKeyImageRect(id, cell);
    // One end on the picture is enough; the end outside is pulled to the picture's edge by the
    // limits below.
    if (!Inside(picture, p1) && !Inside(picture, p2))
        return false;
    const POINT a = ToPicturePixels(picture, p1, size), b = ToPicturePixels(picture, p2, size);
    const auto limit = [](int v, int high) { return std::max(0, std::min(v, high)); };
    // The added 1 keeps a click from giving an empty rectangle: a click on pixel 40 samples 40 to
    // 41.
    const RECT rect{limit(std::min(a.x, b.x), int(size.cx)), limit(std::min(a.y, b.y), int(size.cy)),
                    limit(std::max(a.x, b.x), int(size.cx)) + 1, limit(std::max(a.y, b.y), int(size.cy)) + 1};
    m_lastSampleRect = rect;
    // Cleared before it is handed over as output, so that the earlier sample does not linger. The
    // member outlives this call because OnTimer sends it again.
    m_PendingSample.Clear();
    if (sampler->GetSample(&rect, &m_PendingSample) != S_OK)
        return false;
    SendChromaKeySample(m_PendingSample);
    // Tells EndChromaKeySample or OnTimer that the drag owes an undo step.
    m_sampleSent = true;
    return true;
}

// Returns null when the keyer class cannot be created, so the result must be tested before use.
ComPtr<jvxImage::IChromaKeyer> CImagesView::MakeKeyer()
{
    ComPtr<jvxImage::IChromaKeyer> keyer;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, jvxImage::IChromaKeyer::iid,
                                keyer.ReleaseAndGetVoidAddress())))
        return nullptr;
    return keyer;
}

// Sends the sample to the palette first and then runs the current tool on every selected image,
// not just the one that was clicked. Reached from SampleRectangle and from each timer tick; it
// leaves the undo step to them.
void CImagesView::SendChromaKeySample(const VARIANT& sample)
{
    if (m_list.GetSelCount() == 0)
        return;
    // The palette takes the sample for fine tuning and the spill colour; a copy, so that what it
    // does with it leaves the pending sample as it is.
    const Variant copy(sample);
    Doc().FireEvent(PrimatteSendSample(0, &copy));
    const int op = m_KeyerOperation;
    // These operations stop after the palette has the sample; the keyer settings of the images
    // stay untouched.
    if (op == 0 || op == 1 || op == 9 || op == 16 || op == 17 || op == 18)
        return;
    ComPtr<jvxImage::IChromaKeyer> keyer = MakeKeyer();
    if (!keyer)
        return;
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
    {
        ChromaKey key = doc.GetImageChromaKey(id);
        // One keyer serves the whole loop, so each image's own settings must be loaded before the
        // tool runs. Without this, an image would build on the result of the one before it.
        keyer->SetSettings(key.keyerSettings.constData());
        switch (op)
        {
        case 2:
            keyer->SelectBackground(sample);
            break;
        case 3:
            keyer->CleanBackground(sample);
            break;
        case 4:
            keyer->CleanForeground(sample);
            break;
        case 5:
            keyer->SpillSponge(sample);
            break;
        case 6:
            keyer->MatteSponge(sample);
            break;
        case 7:
            keyer->MakeForegroundTransparent(sample);
            break;
        case 8:
            keyer->RestoreDetail(sample);
            break;
        // From here on the tools take no sample, only a direction. Each call moves the settings
        // further, which is what makes repeating them by timer useful.
        case 10:
            keyer->SpillAdjust(TRUE);
            break;
        case 11:
            keyer->SpillAdjust(FALSE);
            break;
        case 12:
            keyer->MatteAdjust(TRUE);
            break;
        case 13:
            keyer->MatteAdjust(FALSE);
            break;
        case 14:
            keyer->DetailAdjust(TRUE);
            break;
        case 15:
            keyer->DetailAdjust(FALSE);
            break;
        default:
            break;
        }
        std::string text;
        keyer->GetSettings(&text);
        key.keyerSettings = QByteArray::fromStdString(text);
        // Using a tool also switches the key on in mode 1, whatever the image had before. The
        // protect and garbage areas go back unchanged, as they are part of the copy read above.
        key.mode = 1;
        key.enabled = true;
        doc.SetImageChromaKey(id, key);
    }
}

// Starts one of three kinds of sampling. Area tools and marquee mode only record the start and
// return true, which asks the caller to show a marquee. Continuous mode samples now and keeps the
// capture for the moves to come. Otherwise the click is complete here, with its own undo step and
// no capture.
bool CImagesView::BeginChromaKeySample(const ObjectID& id, const RECT& cell, POINT point)
{
    CTheDocument& doc = Doc();
    if (id.IsEmpty() || doc.IsImageEmpty(id) || doc.IsReadOnly())
        return false;
    // Lowered so that a flag left by an earlier action cannot add an undo step to this one.
    m_sampleSent = false;
    const int op = m_KeyerOperation;
    if (op == 17 || op == 18 || m_KeyerSampleMode == 1)
    {
        // An area or a marquee sample: the marquee shows it until the button is released.
        m_sampleStart = m_samplePoint = point;
        m_sampleImage = id;
        m_sampleCell = cell;
        m_list.SetCapture();
        return true;
    }
    if (m_KeyerSampleMode == 2)
    {
        m_sampleStart = m_samplePoint = point;
        m_sampleImage = id;
        m_sampleCell = cell;
        m_list.SetCapture();
        // Sampling at once makes a press without movement count, and fills the pending sample that
        // the timer repeats.
        SampleRectangle(id, cell, point, point);
        // A more/less tool held still goes on strengthening its effect.
        if (op >= 10 && op <= 15)
            m_SampleTimer = SetTimer(kSampleTimerId, 200);
        // False although the drag goes on: no marquee is wanted, and the capture is enough for
        // EndChromaKeySample to finish it.
        return false;
    }
    SampleRectangle(id, cell, point, point);
    m_sampleSent = false;
    doc.NewUndoStep();
    return false;
}

void CImagesView::TrackChromaKeySample(const ObjectID& id, const RECT& cell, POINT point)
{
    (void)id;
    // A move message at an unchanged position is dropped, so a mouse at rest does not apply the
    // tool again outside the timer's rhythm.
    if (!HasCapture() || (point.x == m_samplePoint.x && point.y == m_samplePoint.y) ||
        m_KeyerOperation == 17 || m_KeyerOperation == 18 || m_KeyerSampleMode != 2 || m_sampleImage.IsEmpty())
        return;
    m_samplePoint = point;
    SampleRectangle(m_sampleImage, cell, point, point);
}

// Finishes a sampling drag or an Alt-pan. The timer and the capture are released and the image is
// taken out of the member before any work is done, so no tick or move can still treat the drag as
// running.
void CImagesView::EndChromaKeySample(const ObjectID& id, const RECT& cell, POINT point, bool marquee)
{
    (void)id;
    (void)cell;
    // A plain click took no capture and has already made its undo step.
    if (!HasCapture())
        return;
    if (m_SampleTimer)
    {
        KillTimer(m_SampleTimer);
        m_SampleTimer = 0;
    }
    ReleaseCapture();
    const ObjectID image = std::exchange(m_sampleImage, ObjectID());
    m_panImage = ObjectID();
    if (marquee && !image.IsEmpty())
    {
        // The marquee was drawn in the cell where the drag started: its points belong to that
        // cell's picture wherever the button is released.
        // An area drawn in marquee sampling is also sampled.
        if (m_KeyerOperation == 17)
            AddProtectArea(image, m_sampleCell, m_sampleStart, point);
        else if (m_KeyerOperation == 18)
            AddGarbageArea(image, m_sampleCell, m_sampleStart, point);
        if (m_KeyerSampleMode == 1)
            SampleRectangle(image, m_sampleCell, m_sampleStart, point);
    }
    // One step covers the press, all moves and all timer ticks of the drag.
    if (std::exchange(m_sampleSent, false))
        Doc().NewUndoStep();
}

// Repeats the last sample while the drag holds the capture; otherwise it stops the timer and
// closes the undo step that the button release would have made.
void CImagesView::OnTimer(UINT_PTR id)
{
    if (id != kSampleTimerId)
    {
        Wnd::OnTimer(id);
        return;
    }
    try
    {
        if (m_SampleTimer && HasCapture() && !m_sampleImage.IsEmpty())
        {
            SendChromaKeySample(m_PendingSample);
            return;
        }
        // The drag ended without its button release (the capture went elsewhere).
        KillTimer(kSampleTimerId);
        m_SampleTimer = 0;
        if (std::exchange(m_sampleSent, false))
            Doc().NewUndoStep();
    }
    catch (...)
    {
        // Stopping the timer first keeps a lasting failure from being reported again five times a
        // second.
        KillTimer(kSampleTimerId);
        m_SampleTimer = 0;
        ReportCurrentError();
    }
}

// Selection events are held back while the cells change one by one, then a single one is sent for
// the final state. An index that matches no cell clears the selection.
void CImagesView::SelectOnly(int index)
{
    m_SelectionEvents = false;
    for (int i = 0; i < m_list.GetCellCount(); ++i)
        m_list.SetCellSelected(COwnerCellCtl::CELLREF::Index(i), i == index);
    m_SelectionEvents = true;
    FireSelectionChange();
}

// The order of the tests sets the priority. Ctrl copies and Shift pastes on any cell, selected or
// not; after that an unselected cell returns false, leaving the click to the caller. On a selected
// cell Alt starts a pan, a click beside the picture selects that cell alone, and a click on it
// samples.
bool CImagesView::ChromaKeyButtonDown(int index, const RECT& cell, UINT flags, POINT point)
{
    const ObjectID id = GetCellImageId(index);
    CTheDocument& doc = Doc();
    const RECT picture = GetChromaKeyImageRect(id, cell);
    const bool ctrl = flags & MK_CONTROL, shift = flags & MK_SHIFT, alt = GetKeyState(VK_MENU) < 0;
    // Both tests are needed because a zoomed picture's rectangle can extend past the cell.
    const bool onPicture = Inside(ImageArea(cell), point) && Inside(picture, point);
    if (onPicture && ctrl && !shift)
    {
        m_ChromaKeyClipboard = doc.GetImageChromaKey(id);
        m_drag.swallowClick = true;
        return true;
    }
    if (onPicture && shift)
    {
        m_drag.swallowClick = true;
        if (doc.IsReadOnly())
            return true;
        // Shift alone pastes the keyer settings and keeps the image's own areas. Ctrl also brings
        // the copied first samples and Alt the second ones, so Shift+Ctrl replaces the first list
        // and keeps the second.
        ChromaKey key = m_ChromaKeyClipboard;
        const ChromaKey own = doc.GetImageChromaKey(id);
        if (!ctrl)
            key.firstSamples = own.firstSamples;
        if (!alt)
            key.secondSamples = own.secondSamples;
        doc.SetImageChromaKey(id, key);
        doc.NewUndoStep();
        return true;
    }
    if (!m_list.IsCellSelected(COwnerCellCtl::CELLREF::Index(index)))
        return false;
    if (alt)
    {
        m_drag.start = m_drag.last = m_drag.shiftOrigin = point;
        m_panImage = id;
        m_list.SetCapture();
        return true;
    }
    if (!onPicture)
    {
        SelectOnly(index);
        return true;
    }
    if (BeginChromaKeySample(id, cell, point))
    {
        m_MarqueeEllipse = !ctrl;
        BeginMarquee(cell, point, m_MarqueeEllipse);
    }
    return true;
}

void CImagesView::ChromaKeyButtonUp(int index, const RECT& cell, POINT point)
{
    // Read before EndMarquee hides it, since EndChromaKeySample needs to know whether one was
    // drawn.
    const bool marquee = IsMarqueeShown();
    if (marquee)
        EndMarquee();
    EndChromaKeySample(index >= 0 ? GetCellImageId(index) : ObjectID(), cell, point, marquee);
}

// Copies from the first selected image or pastes to all of them. A paste leaves each image's own
// areas in place, like a plain Shift click, and makes one undo step for the whole selection. A
// refusal beeps and returns false.
bool CImagesView::CopyPasteChromaKey(bool paste)
{
    CTheDocument& doc = Doc();
    const ObjectIDList images = SelectedImages();
    if (m_CurrentTool != 3 || images.isEmpty() || (paste && doc.IsReadOnly()))
    {
        GetUiServices().MessageBeep(0);
        return false;
    }
    if (!paste)
    {
        m_ChromaKeyClipboard = doc.GetImageChromaKey(images.front());
        return true;
    }
    for (const ObjectID& id : images)
    {
        ChromaKey key = m_ChromaKeyClipboard;
        const ChromaKey own = doc.GetImageChromaKey(id);
        key.firstSamples = own.firstSamples;
        key.secondSamples = own.secondSamples;
        doc.SetImageChromaKey(id, key);
    }
    doc.NewUndoStep();
    return true;
}
