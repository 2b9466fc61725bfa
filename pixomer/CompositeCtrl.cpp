/*
 * Answers the control's dispatch members, fits the engine image into the client area and paints
 * it. A new image, a resize or a change notice rebuilds the view through BuildView, and the
 * selection is then refreshed from that view. BuildView and OnDraw both take their geometry from
 * ComputeMapping, so the rectangles that react to the mouse match what is painted. The marked
 * area, the dotted outline and the handles of selected elements are drawn by inversion: a second
 * drawing removes the first, so each change of that state must be paired with exactly one drawing
 * before or after it.
 */
#include "pixomer/CompositeCtrl.h"

#include "pixomer/CompositeMapping.h"
#include "platform/com/ComError.h"
#include "platform/engine/IComposite.h"
#include "shared/design/FrameVariant.h"
#include "shared/engine/qt/ElementDraw.h"

#include <QPainter>

#include <cmath>

namespace pixomer
{
namespace
{
constexpr COLORREF kSurround = RGB(194, 194, 194);
constexpr COLORREF kPageOutline = RGB(128, 128, 128);

// Assignment by value and assignment by reference are handled alike.
bool PutFlags(WORD flags)
{
    return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
}

// VARIANT_TRUE is -1 while TRUE is 1, so a plain cast would hand the host a value that fails
// comparison with VARIANT_TRUE.
VARIANT_BOOL ToVariantBool(BOOL b)
{
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}
} // namespace

ComPtr<IUnknown> CJvxImageCompositeCtrl::Create()
{
    ComPtr<CJvxImageCompositeCtrl> control(new CJvxImageCompositeCtrl);
    return ComPtr<IUnknown>(control->ControllingUnknown());
}

CJvxImageCompositeCtrl::CJvxImageCompositeCtrl()
    : CJvxImageCtrl(DJvxImageComposite::iid, DIID_DJvxImageCompositeEvents),
      // The collection exists from the start: a control loaded from saved state is never
      // initialised as new, and every click, resize and SelectedImages use it.
      m_selection(CImageCollection::Create())
{
}

CJvxImageCompositeCtrl::~CJvxImageCompositeCtrl()
{
    // The collection lives on while a host holds it.
    m_selection = nullptr;
    m_backgrounds.clear();
    m_foregrounds.clear();
    m_startFrames.clear();
    m_view = nullptr;
}

// Only the command target is added here; other interfaces are left to the base class. The cast
// matters because the class has two interface bases: the pointer must be moved to the
// IOleCommandTarget part before it becomes a void pointer.
void* CJvxImageCompositeCtrl::FindInterface(REFIID riid)
{
    if (riid == IOleCommandTarget::iid)
        return static_cast<IOleCommandTarget*>(this);
    return CJvxImageCtrl::FindInterface(riid);
}

// Dereferences without a test: the constructor creates the collection and only the destructor lets
// it go.
CImageCollection& CJvxImageCompositeCtrl::Selection()
{
    return *m_selection;
}

// Puts and reads share one case per member. A null `result` is allowed, and a read then stores
// nothing. Conversion and argument errors leave as exceptions, while an unknown id is returned as
// DISP_E_MEMBERNOTFOUND.
HRESULT CJvxImageCompositeCtrl::InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result)
{
    const bool put = PutFlags(flags);
    // The new value of a put is the last argument. The count is tested first, because with no
    // arguments the index would be -1.
    const auto needValue = [&]() -> const VARIANT&
    {
        if (args.Count() < 1)
            _com_issue_error(DISP_E_BADPARAMCOUNT);
        return args[args.Count() - 1];
    };
    switch (id)
    {
    case composite::ShowAreaMarked:
    case composite::ShowSelection:
        if (put)
        {
            Variant v;
            // The conversion lets a host pass a number or a string as well as a Boolean; a value
            // that cannot be converted raises an error before any state changes.
            ComCheck(VariantChangeType(&v, &needValue(), 0, VT_BOOL));
            if (id == composite::ShowAreaMarked)
                SetShowAreaMarked(v.boolVal != VARIANT_FALSE);
            else
                SetShowSelection(v.boolVal != VARIANT_FALSE);
        }
        else if (result)
        {
            result->vt = VT_BOOL;
            result->boolVal =
                ToVariantBool(id == composite::ShowAreaMarked ? m_showAreaMarked : m_showSelection);
        }
        return S_OK;
    case composite::Image:
        if (put)
        {
            const VARIANT& v = needValue();
            ComPtr<IUnknown> image;
            // Both object types can be read through punkVal, since the union members share storage
            // and IDispatch derives from IUnknown. Empty and Null take the image away; other
            // types, by-reference ones included, are refused.
            if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH)
                image = v.punkVal;
            else if (v.vt != VT_EMPTY && v.vt != VT_NULL)
                _com_issue_error(DISP_E_TYPEMISMATCH);
            SetCompositeImage(image.Get());
            return S_OK;
        }
        if (!Image())
            ThrowOleException(E_POINTER);
        if (result)
        {
            result->vt = VT_UNKNOWN;
            // Detach passes the counted reference to the variant, so the host releases it when it
            // clears the result.
            result->punkVal = ComPtr<IUnknown>(Image()).Detach();
        }
        return S_OK;
    case composite::AreaMarked:
        if (put)
            ThrowOleException(CTL_E_SETNOTSUPPORTED);
        if (result)
            *result = GetAreaMarked().Detach();
        return S_OK;
    case composite::Mode:
        if (put)
        {
            Variant v;
            ComCheck(VariantChangeType(&v, &needValue(), 0, VT_I2));
            SetMode(v.iVal);
        }
        else if (result)
        {
            result->vt = VT_I2;
            result->iVal = m_mode;
        }
        return S_OK;
    case composite::SelectedImages:
        if (put)
            ThrowOleException(CTL_E_SETNOTSUPPORTED);
        if (result)
        {
            result->vt = VT_DISPATCH;
            // The host receives the control's own collection with a reference of its own, not a
            // snapshot.
            result->pdispVal = ComPtr<IDispatch>(static_cast<IDispatch*>(m_selection.Get())).Detach();
        }
        return S_OK;
    case composite::RemoveBackgrounds:
        ClearImages(m_backgrounds);
        return S_OK;
    case composite::RemoveForegrounds:
        ClearImages(m_foregrounds);
        return S_OK;
    case composite::AddBackground:
        AddImageTo(m_backgrounds, args.Object(0).Get());
        return S_OK;
    case composite::AddForeground:
        AddImageTo(m_foregrounds, args.Object(0).Get());
        return S_OK;
    case composite::ResetAreaMarked:
        m_marked = RECT{};
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// The old selection and outline go before the image is replaced, so neither refers to items of the
// former view. The view is built in a local first, so m_view changes only once the build has
// succeeded. The event comes last, when a handler can already read the new state.
void CJvxImageCompositeCtrl::SetCompositeImage(IUnknown* image)
{
    Selection().RemoveAll();
    m_tracker.Clear();
    InvalidateControl();
    SetImage(image);
    ComPtr<CCompositeView> view = BuildView();
    m_view = view;
    if (Selection().RefreshFromView(m_view.Get()))
        FireEvent(composite::SelectChange);
}

void CJvxImageCompositeCtrl::SetShowAreaMarked(bool show)
{
    // The marked area is an inversion: drawing it again for an unchanged value would take it off
    // the screen while the property still says it is shown.
    if ((m_showAreaMarked != FALSE) == show)
        return;
    m_showAreaMarked = show ? TRUE : FALSE;
    if (ClientDC dc = GetDC())
        DrawMarkedArea(*dc.get(), true);
}

void CJvxImageCompositeCtrl::SetShowSelection(bool show)
{
    if ((m_showSelection != FALSE) == show)
        return;
    // Follows the same scheme as the marked area: the flag changes first and one forced drawing
    // then switches the outline on or off. With an empty selection nothing is drawn.
    m_showSelection = show ? TRUE : FALSE;
    if (ClientDC dc = GetDC())
        DrawSelection(*dc.get(), true);
}

// Values other than 0 and 1 are ignored without an error, so a put of 5 leaves the mode as it was.
void CJvxImageCompositeCtrl::SetMode(SHORT mode)
{
    if (mode != m_mode && (mode == 0 || mode == 1))
        m_mode = mode;
}

void CJvxImageCompositeCtrl::AddImageTo(std::vector<ComPtr<IUnknown>>& list, IUnknown* image)
{
    if (!image)
        return;
    // Whatever `Image` shows may stand behind or before it, layouts included; an object that is
    // no engine image is refused, so that the host learns it was not added.
    ComPtr<IUnknown> shown = QueryEngineImage(image);
    if (!shown)
        _com_issue_error(E_NOINTERFACE);
    // The order of insertion is the order of painting, so a later image covers an earlier one. The
    // same image added twice is kept and painted twice.
    list.push_back(std::move(shown));
    InvalidateControl();
}

void CJvxImageCompositeCtrl::ClearImages(std::vector<ComPtr<IUnknown>>& list)
{
    list.clear();
    InvalidateControl();
}

// Dropping the image through SetCompositeImage also clears the view, the outline and the selection
// before the base class resets its own state.
void CJvxImageCompositeCtrl::OnResetState()
{
    Selection().RemoveAll();
    SetCompositeImage(nullptr);
    CJvxImageCtrl::OnResetState();
}

// Item frames in the view are bound to the client size they were built for, so a resize needs a
// new view as well as a repaint.
void CJvxImageCompositeCtrl::OnSize()
{
    RebuildAfterChange();
}

// During a drag TrackFrames sets m_batching, and a change is only noted here. Moving three
// elements thus costs one rebuild instead of up to three.
void CJvxImageCompositeCtrl::OnImageChanged()
{
    if (m_batching)
    {
        m_changePending = true;
        return;
    }
    RebuildAfterChange();
}

// The order is fixed: the selection is refreshed from the new view, the outline is taken from the
// refreshed items, and only then may a handler run.
void CJvxImageCompositeCtrl::RebuildAfterChange()
{
    InvalidateControl();
    ComPtr<CCompositeView> view = BuildView();
    m_view = view;
    const bool changed = Selection().RefreshFromView(m_view.Get());
    UpdateTracker();
    if (changed)
        FireEvent(composite::SelectChange);
}

// The layout interface is asked for first, so an object offering both is measured by its layout
// size, which carries its own unit. A plain image is measured in pixels with kUnitNone.
LayoutSize CJvxImageCompositeCtrl::ImageExtent() const
{
    LayoutSize size;
    ComPtr<IUnknown> image(Image());
    if (auto layout = image.As<jvxImage::IComposite>())
    {
        ComCheck(layout->GetSize(&size));
        return size;
    }
    if (auto shown = image.As<jvxImage::IImage>())
    {
        LONG w = 0, h = 0;
        ComCheck(shown->GetPixelSize(&w, &h));
        size.unit = kUnitNone;
        size.width = w;
        size.height = h;
    }
    return size;
}

CompositeMapping CJvxImageCompositeCtrl::ComputeMapping(const RECT& client)
{
    // These base units stand in when there is no site, the call fails or it reports a value that
    // is not positive.
    LONG baseX = 8, baseY = 16;
    if (IPixomerSite* site = ClientSite())
    {
        LONG x = 0, y = 0;
        if (SUCCEEDED(site->GetDialogBaseUnits(&x, &y)) && x > 0 && y > 0)
        {
            baseX = x;
            baseY = y;
        }
    }
    // A dialog unit is a quarter of the horizontal and an eighth of the vertical base unit. With 8
    // by 16, dx is 8 and dy is -8; because dy is negative, subtracting it lowers the top edge and
    // adding it raises the bottom. A client area of 200 by 100 becomes 8, 8, 192, 92.
    const LONG dx = LONG(std::trunc(baseX * 4.0 * 0.25));
    const LONG dy = LONG(std::trunc(baseY * 4.0 * -0.125));
    const RECT c{client.left + dx, client.top - dy, client.right - dx, client.bottom + dy};
    const LayoutSize e = ImageExtent();
    CompositeMapping m(c);
    const jvxImage::TJvxFrame fit = FrameScale(FrameFromRect(c, 0), e);
    const RECT place = pixomer::RoundFrameToRect(fit);
    jvxImage::TJvxFrame f;
    if (e.unit != kUnitRelative)
    {
        // A frame's x and y are its centre, so an image of 400 by 300 units starting at zero has
        // its centre at 200, 150.
        f = jvxImage::TJvxFrame{e.unit, e.width * 0.5, e.height * 0.5, e.width, e.height, 0};
        MappingSetFrame(m, f, place);
    }
    else
    {
        // A relative image has no size of its own, so the pixels of the reduced client area serve
        // as units. The factors are applied only after the mapping is set, so they change the
        // frame to be drawn and not the scale. With an area of 184 by 84 and a relative size of
        // 0.5 by 1, the frame becomes 92 by 84 around the same centre.
        const double w = double(c.right) - c.left, h = double(c.bottom) - c.top;
        f = jvxImage::TJvxFrame{kUnitAbstract, w * 0.5, h * 0.5, w, h, 0};
        MappingSetFrame(m, f, place);
        f.width *= e.width;
        f.height *= e.height;
    }
    m.frame = f;
    return m;
}

namespace
{
// A scale that is zero, infinite or NaN, or bounds that are empty or reversed, cannot be used to
// place anything.
bool Degenerate(const CompositeMapping& m)
{
    return !std::isfinite(m.scale.x) || !std::isfinite(m.scale.y) || m.scale.x == 0 || m.scale.y == 0 ||
           m.bounds.right <= m.bounds.left || m.bounds.bottom <= m.bounds.top;
}
} // namespace

// A null result is a normal outcome: callers store it, and hit testing then finds no item.
ComPtr<CCompositeView> CJvxImageCompositeCtrl::BuildView()
{
    if (!Image())
        return {};
    const CompositeMapping m = ComputeMapping(GetClientBounds());
    // A control too small for its margin shows nothing and hits nothing.
    if (Degenerate(m))
        return {};
    return CCompositeView::Build(Image(), m);
}

// Composes the invalid part off screen and copies it once, which avoids flicker. The buffer starts
// freshly filled, so the inverted marks are applied exactly once per repaint.
void CJvxImageCompositeCtrl::OnDraw(RasterDC& dc, const RECT& bounds, const RECT& invalid)
{
    if (!Image())
    {
        dc.FillRect(invalid, kSurround);
        return;
    }
    RasterDC buffer(invalid);
    buffer.FillRect(invalid, kSurround);
    const CompositeMapping m = ComputeMapping(bounds);
    if (!Degenerate(m))
    {
        const jvxImage::TJvxFrame frame = m.frame;
        const RECT page = pixomer::RoundFrameToRect(MappingToView(m, frame));
        buffer.FillRect(page, RGB(255, 255, 255));
        buffer.FrameRectDotted(page, kPageOutline);
        const ClippedMapping clipped(m, invalid);
        // The painter lives only in this block, so it has finished with the buffer's image before
        // the marks are inverted into it.
        QPainter painter(&buffer.Image());
        // Elements are drawn in client coordinates while the buffer's image starts at zero. With
        // an origin of 100, 50, client pixel 120, 60 lands on 20, 10.
        painter.translate(-buffer.Origin().x, -buffer.Origin().y);
        const auto draw = [&](IUnknown* element)
        { ComCheck(jvxImage::DrawElement(painter, element, clipped, frame, nullptr, {})); };
        // Backgrounds, image and foregrounds are painted back to front with the same mapping and
        // frame, which keeps them aligned.
        for (const ComPtr<IUnknown>& background : m_backgrounds)
            draw(background.Get());
        draw(Image());
        for (const ComPtr<IUnknown>& foreground : m_foregrounds)
            draw(foreground.Get());
    }
    DrawMarkedArea(buffer, false);
    // 2 and 3 are the moving and resizing states of m_tracking. During a drag the outline is
    // painted even when the selection is hidden.
    if (m_tracking == 2 || m_tracking == 3)
        DrawTrackerAlways(buffer, true);
    else
        DrawSelection(buffer, false, true);
    buffer.CopyTo(dc);
}

// The mark stores the corner where the drag began in left and top and the moving corner in right
// and bottom. A drag up and left such as 100, 80, 40, 20 is returned here as 40, 20, 100, 80.
RECT CJvxImageCompositeCtrl::NormalisedMark() const
{
    return RECT{std::min(m_marked.left, m_marked.right), std::min(m_marked.top, m_marked.bottom),
                std::max(m_marked.left, m_marked.right), std::max(m_marked.top, m_marked.bottom)};
}

// `force` passes over the property, for the one drawing that accompanies its change.
void CJvxImageCompositeCtrl::DrawMarkedArea(RasterDC& dc, bool force)
{
    if (!m_showAreaMarked && !force)
        return;
    const RECT r = NormalisedMark();
    dc.InvertRect(&r);
}

void CJvxImageCompositeCtrl::DrawSelection(RasterDC& dc, bool force, bool painting)
{
    if (!m_showSelection && !force)
        return;
    if (Selection().GetCount() > 0)
        DrawTracker(dc, painting);
}

void CJvxImageCompositeCtrl::DrawTrackerAlways(RasterDC& dc, bool painting)
{
    if (Selection().GetCount() > 0)
        DrawTracker(dc, painting);
}

void CJvxImageCompositeCtrl::DrawTracker(RasterDC& dc, bool painting)
{
    // The outline with a dotted inverting pen: every other pixel of each segment from its start,
    // so that drawing it again takes it off.
    const auto dot = [&dc](LONG x, LONG y)
    {
        const RECT pixel{x, y, x + 1, y + 1};
        dc.InvertRect(&pixel);
    };
    // Each segment starts at its smaller coordinate and excludes its end, so the same pixels are
    // hit whichever way it runs: from 10 to 15 these are 10, 12 and 14.
    for (const CDragFrame::LINE& line : m_tracker.HorizontalSegments())
        for (LONG x = std::min(line.x1, line.x2); x < std::max(line.x1, line.x2); x += 2)
            dot(x, line.y1);
    for (const CDragFrame::LINE& line : m_tracker.VerticalSegments())
        for (LONG y = std::min(line.y1, line.y2); y < std::max(line.y1, line.y2); y += 2)
            dot(line.x1, y);
    const RECT& bounds = m_tracker.Bounds();
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return;
    // The codes run clockwise from the top left corner: 1 is top left, 3 top right, 5 bottom right
    // and 7 bottom left, with the edge middles between them.
    for (int code = 1; code <= 8; ++code)
    {
        const RECT& h = m_tracker.Handle(code);
        if (m_tracker.handleStyle == 1)
            dc.InvertRect(&h);
        else if (m_tracker.handleStyle == 2)
        {
            // Squares outlined with the black pen, unfilled (the whole image's handles, which do
            // not react). No inversion takes them off again: outside a repaint the host is asked
            // to repaint the square, which draws it as the selection then stands.
            if (!painting)
            {
                InvalidateControl(&h);
                continue;
            }
            const COLORREF black = RGB(0, 0, 0);
            // Right and bottom edges are exclusive, hence the minus one that keeps all four lines
            // inside the square.
            dc.FillRect(RECT{h.left, h.top, h.right, h.top + 1}, black);
            dc.FillRect(RECT{h.left, h.bottom - 1, h.right, h.bottom}, black);
            dc.FillRect(RECT{h.left, h.top, h.left + 1, h.bottom}, black);
            dc.FillRect(RECT{h.right - 1, h.top, h.right, h.bottom}, black);
        }
    }
}

Variant CJvxImageCompositeCtrl::GetAreaMarked()
{
    if (!Image())
        return Variant();
    const RECT bounds = GetClientBounds();
    const LayoutSize e = ImageExtent();
    CompositeMapping m(bounds);
    // An image with its own size is mapped through its fitted rectangle. For a relative one the
    // whole client area is expressed in image sizes: at a relative width of 0.5 the area is 2
    // units wide around centre 0.5, so it runs from -0.5 to 1.5 and the image fills 0 to 1.
    if (e.unit != kUnitRelative)
    {
        const RECT place = pixomer::RoundFrameToRect(FrameScale(FrameFromRect(bounds, 0), e));
        MappingSetFrame(m, jvxImage::TJvxFrame{e.unit, e.width * 0.5, e.height * 0.5, e.width, e.height, 0},
                        place);
    }
    else
        MappingSetFrame(m, jvxImage::TJvxFrame{kUnitRelative, 0.5, 0.5, 1 / e.width, 1 / e.height, 0},
                        bounds);
    const RECT r = NormalisedMark();
    // The centre is halved in whole pixels: a mark from 10 to 25 has width 15 and centre 17, not
    // 17.5. An empty mark gives a frame without size.
    const jvxImage::TJvxFrame pixels{0,
                                     double(r.left + (r.right - r.left) / 2),
                                     double(r.top + (r.bottom - r.top) / 2),
                                     double(r.right - r.left),
                                     double(r.bottom - r.top),
                                     0};
    Variant out;
    FrameToVariant(MappingToUnits(m, pixels), out);
    return out;
}
} // namespace pixomer
