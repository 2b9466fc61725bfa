// Bitmap: state, copying, file loading and saving, scaling, turns and masks.
#include "platform/engine/Bitmap.h"

#include "platform/engine/Codec.h"
#include "platform/engine/DecodeAhead.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/JpegReduction.h"
#include "platform/engine/KeyerBackend.h"
#include "platform/engine/Transform.h"
#include "platform/win/Files.h"

#include <cmath>
#include <cstring>
#include <new>

namespace jvxImage
{
namespace
{
// Private identity query: answers the Bitmap itself, so engine code can reach its pixels.
constexpr IID kEngineBitmapIid{0xdba0eb64, 0xc612, 0x43c6, {0x8f, 0x11, 0x71, 0xe9, 0x73, 0x5f, 0xfd, 0xca}};

// Depth 0 passes only where allowOwn is set, as the loading methods do. Scaling and saving need an
// explicit 8 or 24.
bool DepthValid(LONG depth, bool allowOwn)
{
    return depth == 24 || depth == 8 || (allowOwn && depth == 0);
}
} // namespace

// Gives a borrowed pointer: the reference that the query added is released at once, so the result
// lives only as long as the caller's own hold on the source. Null input and other implementations
// of IBitmap give null. The cast is right only because FindInterface answers the private IID with
// the Bitmap pointer itself and not with one of its interface bases.
Bitmap* AsEngineBitmap(IBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    void* self = nullptr;
    if (FAILED(bitmap->QueryInterface(kEngineBitmapIid, &self)) || !self)
        return nullptr;
    auto* engine = static_cast<Bitmap*>(self);
    engine->Release();
    return engine;
}

namespace
{
// The innermost observer of this thread. Each observer remembers the one it replaced, so nested
// scopes form a chain, and loads on other threads do not see it.
thread_local const ScopedLoadObserver* t_loadObserver = nullptr;
} // namespace

// The object must be destroyed on the same thread and in reverse order of creation, as a local
// variable is; otherwise the destructor would put back the wrong observer.
ScopedLoadObserver::ScopedLoadObserver(IBitmapEvents* sink, LONG steps, void* cookie)
    : m_sink(sink), m_steps(steps), m_cookie(cookie), m_outer(t_loadObserver)
{
    t_loadObserver = this;
}

ScopedLoadObserver::~ScopedLoadObserver()
{
    t_loadObserver = m_outer;
}

const ScopedLoadObserver* ScopedLoadObserver::Current()
{
    return t_loadObserver;
}

namespace
{
// Nested like the load observer: LoadDecoded and LoadFile see the innermost choice of their own
// thread.
thread_local const ScopedJpegReduction* t_jpegReduction = nullptr;
} // namespace

ScopedJpegReduction::ScopedJpegReduction(Choose choose)
    : m_choose(std::move(choose)), m_outer(t_jpegReduction)
{
    t_jpegReduction = this;
}

ScopedJpegReduction::~ScopedJpegReduction()
{
    t_jpegReduction = m_outer;
}

const ScopedJpegReduction* ScopedJpegReduction::Current()
{
    return t_jpegReduction;
}

// Picks the receiver once for the whole load. The bitmap's own events come first, if its step
// count is positive; the thread's observer is used only when the bitmap has no events at all. A
// bitmap with events but zero steps therefore reports to nobody.
Bitmap::LoadProgress::LoadProgress(Bitmap& bitmap) : m_bitmap(bitmap)
{
    // The file is read, then decoded: a report when each half is done.
    if (m_bitmap.m_events && m_bitmap.m_progressSteps > 0)
    {
        m_events = m_bitmap.m_events;
        m_steps = m_bitmap.m_progressSteps;
        m_cookie = m_bitmap.m_progressCookie;
    }
    else if (const ScopedLoadObserver* observer = ScopedLoadObserver::Current();
             !m_bitmap.m_events && observer && observer->Sink() && observer->Steps() > 0)
    {
        m_events = ComPtr<IBitmapEvents>(observer->Sink());
        m_steps = observer->Steps();
        m_cookie = observer->Cookie();
    }
    if (m_events)
        m_events->OnLoadStart(m_steps, m_cookie);
}

// The half is an integer division, so 5 steps report 2 here and 5 in Whole.
void Bitmap::LoadProgress::Half()
{
    if (m_events)
        m_events->OnLoadProgress(m_steps, m_steps / 2, m_steps, m_cookie);
}

void Bitmap::LoadProgress::Whole()
{
    if (m_events)
        m_events->OnLoadProgress(m_steps, m_steps, m_steps, m_cookie);
}

// Runs on each way out of a load, failures included, so a started load is also reported as ended.
Bitmap::LoadProgress::~LoadProgress()
{
    if (m_events)
        m_events->OnLoadEnd(m_steps, m_cookie);
}

// Interfaces that need a backend are refused while none is installed. The answer can change over
// the run: a query that fails before the backend is registered succeeds after it.
void* Bitmap::FindInterface(REFIID riid)
{
    if (riid == kEngineBitmapIid)
        return this;
    if ((riid == IKeyerSettings::iid || riid == IKeyerSamples::iid) && !GetKeyerBackend())
        return nullptr;
    if ((riid == IImportHelper::iid || riid == IViewHelperA::iid) && !GetDetectorBackend())
        return nullptr;
    return ComObject::FindInterface(riid);
}

// Replaces pixels, mask colour, JPEG hint and metadata, but leaves m_loadOption to the caller. The
// buffers are taken by value, so a copy that runs out of memory throws before the bitmap has
// changed.
void Bitmap::Assign(PixelBuffer buffer, int32_t maskColor, bool jpegHint, std::vector<uint8_t> extra)
{
    Changed();
    m_buffer = std::move(buffer);
    m_maskColor = maskColor;
    m_jpegHint = jpegHint;
    m_extra = std::move(extra);
}

// For methods that have altered the pixels. The metadata loaded with the old pixels is dropped,
// unless load option 1 asks to keep it.
void Bitmap::PixelsChanged()
{
    Changed();
    if (m_loadOption != 1)
        m_extra.clear();
}

HRESULT Bitmap::Init(LONG flags)
{
    if (flags != 0)
        return E_INVALIDARG;
    Assign(PixelBuffer{}, -1, false, {});
    m_flags = flags;
    return S_OK;
}

HRESULT Bitmap::GetWidth(LONG* width)
{
    if (!width)
        return E_POINTER;
    *width = m_buffer.width;
    return S_OK;
}

HRESULT Bitmap::GetHeight(LONG* height)
{
    if (!height)
        return E_POINTER;
    *height = m_buffer.height;
    return S_OK;
}

// Hands out pointers into the bitmap's own memory without copying. They are good only until a call
// replaces or resizes the buffer or the mask. The mask has one byte per pixel and rows of exactly
// width bytes, whatever the stride of the pixels.
HRESULT Bitmap::GetData(BitmapData* data)
{
    if (!data)
        return E_POINTER;
    data->pixels = m_buffer.pixels.data();
    data->stride = m_buffer.stride;
    data->width = m_buffer.width;
    data->height = m_buffer.height;
    data->depth = m_buffer.format == PixelFormat::Bgr24 ? 24 : 8;
    data->mask = m_buffer.mask.empty() ? nullptr : m_buffer.mask.data();
    return S_OK;
}

// From an engine bitmap the whole picture state is copied, load option included. From another
// implementation only pixels and mask can be had, so mask colour, hint and metadata are reset.
HRESULT Bitmap::CopyFrom(IBitmap* source)
{
    if (!source)
        return E_POINTER;
    try
    {
        if (Bitmap* engine = AsEngineBitmap(source))
        {
            // Copying a bitmap onto itself changes nothing and succeeds.
            if (engine != this)
            {
                Assign(engine->m_buffer, engine->m_maskColor, engine->m_jpegHint, engine->m_extra);
                m_loadOption = engine->m_loadOption;
            }
            return S_OK;
        }
        // Another implementation of the interface: copy what its pixel access shows.
        BitmapData data;
        HRESULT hr = source->GetData(&data);
        if (FAILED(hr))
            return hr;
        // Null pixels are accepted only when width or height is zero, as there is then nothing to
        // read.
        if ((data.depth != 24 && data.depth != 8) || (!data.pixels && data.width && data.height))
            return E_INVALIDARG;
        PixelBuffer copy;
        hr = copy.Allocate(data.width, data.height,
                           data.depth == 24 ? PixelFormat::Bgr24 : PixelFormat::Grey8);
        if (FAILED(hr))
            return hr;
        // Row by row, because the strides of source and copy may differ.
        for (int32_t y = 0; y < copy.height; ++y)
            std::memcpy(copy.Row(y), data.pixels + size_t(y) * data.stride, copy.RowBytes());
        if (data.mask)
            copy.mask.assign(data.mask, data.mask + size_t(copy.width) * size_t(copy.height));
        Assign(std::move(copy), -1, false, {});
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Does the work of CopyFrom followed by ScaleTo, but scales straight from the source's buffer and
// so saves a full-size copy. That path needs another engine bitmap with pixels, valid arguments
// and a size that really changes. The remaining cases take the two steps at the end, where ScaleTo
// reports bad arguments after the copy has been made.
HRESULT Bitmap::CopyScaledFrom(IBitmap* source, LONG width, LONG height, LONG depth, bool smooth)
{
    Bitmap* engine = AsEngineBitmap(source);
    const bool direct = engine && engine != this && DepthValid(depth, false) && width > 0 && height > 0 &&
                        !engine->m_buffer.Empty() &&
                        (width != engine->m_buffer.width || height != engine->m_buffer.height);
    if (direct)
    {
        PixelBuffer work;
        HRESULT hr = smooth ? ScaleSmooth(engine->m_buffer, work, width, height)
                            : ScaleFast(engine->m_buffer, work, width, height);
        if (SUCCEEDED(hr))
            hr = work.ConvertTo(depth == 8 ? PixelFormat::Grey8 : PixelFormat::Bgr24);
        if (SUCCEEDED(hr))
        {
            try
            {
                Assign(std::move(work), engine->m_maskColor, engine->m_jpegHint, engine->m_extra);
            }
            catch (const std::bad_alloc&)
            {
                return E_OUTOFMEMORY;
            }
            // The option must be taken over before PixelsChanged, which reads it to decide whether
            // the copied metadata stays.
            m_loadOption = engine->m_loadOption;
            PixelsChanged();
            return S_OK;
        }
        // A failed scaling leaves what the copy alone would have left.
        const HRESULT copied = CopyFrom(source);
        return FAILED(copied) ? copied : hr;
    }
    HRESULT hr = CopyFrom(source);
    if (FAILED(hr))
        return hr;
    return ScaleTo(width, height, depth, smooth);
}

// The bitmap is replaced only after decoding has succeeded, so a damaged file leaves the former
// picture in place. The thread's JPEG reduction is consulted only when reducible is set, as
// LoadFile does.
HRESULT Bitmap::LoadDecoded(const std::vector<uint8_t>& bytes, LONG depth, int32_t boxWidth,
                            int32_t boxHeight, bool reducible)
{
    DecodeOptions options;
    options.depth = int(depth);
    options.boxWidth = boxWidth;
    options.boxHeight = boxHeight;
    if (reducible)
        if (const ScopedJpegReduction* reduction = ScopedJpegReduction::Current())
            options.jpegReduction = reduction->Chooser();
    DecodedPicture picture;
    HRESULT hr = DecodePicture(bytes.data(), bytes.size(), options, picture);
    if (FAILED(hr))
        return hr;
    Assign(std::move(picture.buffer), -1, picture.fromJpeg, std::move(picture.metadata));
    return S_OK;
}

// Looks for a picture decoded ahead on behalf of this thread before it reads the file. The
// arguments are checked before progress is created, so a bad call sends no events.
HRESULT Bitmap::LoadFile(const OLECHAR* path, LONG depth)
{
    if (!path || !*path)
        return E_INVALIDARG;
    if (!DepthValid(depth, true))
        return E_INVALIDARG;
    LoadProgress progress(*this);
    if (DecodeAhead* ahead = ScopedDecodeAhead::Current())
    {
        // Take gets the depth and the reduction that a direct load would use, with null for no
        // reduction.
        const ScopedJpegReduction* reduction = ScopedJpegReduction::Current();
        if (std::optional<DecodedPicture> picture =
                ahead->Take(std::u16string(path), depth, reduction ? &reduction->Chooser() : nullptr))
        {
            // The listener gets the same order of reports as for a file that is read and decoded
            // here.
            progress.Half();
            Assign(std::move(picture->buffer), -1, picture->fromJpeg, std::move(picture->metadata));
            progress.Whole();
            return S_OK;
        }
    }
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadWholeFile(ToNativePath(path), bytes);
    if (FAILED(hr))
        return hr;
    progress.Half();
    hr = LoadDecoded(bytes, depth, 0, 0, true);
    // A failed decode reports the start, the half and the end, but not the whole.
    if (SUCCEEDED(hr))
        progress.Whole();
    return hr;
}

// Passes width and height to the decoder as a box. It reads the file itself and does not ask for a
// picture decoded ahead.
HRESULT Bitmap::LoadFileImage(const OLECHAR* path, LONG width, LONG height, LONG depth)
{
    if (!path || !*path || width <= 0 || height <= 0 || !DepthValid(depth, true))
        return E_INVALIDARG;
    LoadProgress progress(*this);
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadWholeFile(ToNativePath(path), bytes);
    if (FAILED(hr))
        return hr;
    progress.Half();
    hr = LoadDecoded(bytes, depth, width, height);
    if (SUCCEEDED(hr))
        progress.Whole();
    return hr;
}

// The JPEG is built in memory first, so a failed encoding does not touch a file already at the
// path.
HRESULT Bitmap::SaveFile(const OLECHAR* path, LONG quality, LONG depth, LONG subFormat)
{
    if (!path || !*path || !DepthValid(depth, false))
        return E_INVALIDARG;
    std::vector<uint8_t> bytes;
    HRESULT hr = EncodeJpeg(m_buffer, int(quality), depth == 8, int(subFormat), bytes);
    if (FAILED(hr))
        return hr;
    return WriteWholeFile(ToNativePath(path), bytes);
}

// Both steps work on a separate buffer that is moved in only at the end, so a scaling or depth
// change that returns an error leaves the bitmap as it was.
HRESULT Bitmap::ScaleTo(LONG width, LONG height, LONG depth, bool smooth)
{
    if (!DepthValid(depth, false) || width <= 0 || height <= 0)
        return E_INVALIDARG;
    if (m_buffer.Empty())
        return E_UNEXPECTED;
    // A new size is scaled from the pixels as they are into a buffer of its own; only the same
    // size needs a copy, for the depth change to work on.
    PixelBuffer work;
    HRESULT hr = S_OK;
    if (width != m_buffer.width || height != m_buffer.height)
        hr = smooth ? ScaleSmooth(m_buffer, work, width, height) : ScaleFast(m_buffer, work, width, height);
    else
        work = m_buffer;
    if (SUCCEEDED(hr))
        hr = work.ConvertTo(depth == 8 ? PixelFormat::Grey8 : PixelFormat::Bgr24);
    if (FAILED(hr))
        return hr;
    m_buffer = std::move(work);
    PixelsChanged();
    return S_OK;
}

HRESULT Bitmap::Resize(LONG width, LONG height, LONG depth)
{
    return ScaleTo(width, height, depth, false);
}

HRESULT Bitmap::ResizeAlt(LONG width, LONG height, LONG depth)
{
    return ScaleTo(width, height, depth, true);
}

// turn counts whole turns, so 0.25 is a quarter. Angles that are almost whole quarters go to
// RotateQuarters, and the others to RotateFine, which uses fill. A turn of 0 also counts as a
// change of the pixels and can drop the metadata.
HRESULT Bitmap::Turn(float turn, COLORREF fill)
{
    if (!std::isfinite(turn))
        return E_INVALIDARG;
    // Taking off the floor brings the value into one turn: 1.25 becomes 0.25 and -0.25 becomes
    // 0.75, or three quarters.
    double t = double(turn) - std::floor(double(turn));
    double quarters = t * 4.0;
    double nearest = std::round(quarters);
    HRESULT hr;
    // The tolerance absorbs float rounding. A turn of 0.999999 makes about 3.999996 quarters,
    // whose nearest whole number is 4, so RotateQuarters can receive 0 to 4 and not just 0 to 3.
    if (std::fabs(quarters - nearest) < 1e-5)
        hr = RotateQuarters(m_buffer, int(nearest));
    else
        hr = RotateFine(m_buffer, t, fill);
    if (SUCCEEDED(hr))
        PixelsChanged();
    return hr;
}

HRESULT Bitmap::Rotate(float turn)
{
    return Turn(turn, 0x00FFFFFF);
}

HRESULT Bitmap::RotateFill(float turn, LONG flags, COLORREF fill)
{
    if (flags != 0)
        return E_INVALIDARG;
    // The top byte is cut off, leaving the three colour bytes.
    return Turn(turn, fill & 0x00FFFFFF);
}

HRESULT Bitmap::GetJpegHint(SHORT* hint)
{
    if (!hint)
        return E_POINTER;
    *hint = m_jpegHint ? 1 : 0;
    return S_OK;
}

// Turns any bitmap into a mask: its pixels are made grey, scaled to the size of this picture if
// needed and stored as one byte per pixel. The new mask is swapped in last, so the old one
// survives a failure.
HRESULT Bitmap::SetMask(IBitmap* mask)
{
    if (!mask)
        return E_POINTER;
    if (m_buffer.Empty())
        return E_UNEXPECTED;
    Changed();
    try
    {
        PixelBuffer plane;
        if (Bitmap* engine = AsEngineBitmap(mask))
            plane = engine->m_buffer;
        else
        {
            // A foreign bitmap is first read into a temporary Bitmap through CopyFrom.
            // AsEngineBitmap cannot give null for that one, as it is of our own class.
            ComPtr<IBitmap> copy(static_cast<IBitmap*>(new Bitmap));
            HRESULT hr = copy->CopyFrom(mask);
            if (FAILED(hr))
                return hr;
            plane = AsEngineBitmap(copy.Get())->m_buffer;
        }
        if (plane.Empty())
            return E_INVALIDARG;
        // Made grey before scaling, so that the scaler works on one channel instead of three.
        HRESULT hr = plane.ConvertTo(PixelFormat::Grey8);
        if (SUCCEEDED(hr) && (plane.width != m_buffer.width || plane.height != m_buffer.height))
            hr = ScaleSmooth(plane, m_buffer.width, m_buffer.height);
        if (FAILED(hr))
            return hr;
        std::vector<uint8_t> values(size_t(m_buffer.width) * size_t(m_buffer.height));
        // The rows of plane may be padded, while the mask must be packed tightly, so each row is
        // copied by itself.
        for (int32_t y = 0; y < m_buffer.height; ++y)
            std::memcpy(values.data() + size_t(y) * size_t(m_buffer.width), plane.Row(y),
                        size_t(m_buffer.width));
        m_buffer.mask.swap(values);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Clears the mask plane and the mask colour together, because GetHasMask answers yes for either.
HRESULT Bitmap::RemoveMask()
{
    Changed();
    m_buffer.mask.clear();
    m_buffer.mask.shrink_to_fit();
    m_maskColor = -1;
    return S_OK;
}

HRESULT Bitmap::SetMaskColor(LONG color)
{
    // Either -1 for no mask colour or a value from 0 to 0x00FFFFFF. Black is 0 and a valid mask
    // colour, so code that asks whether one is set must compare with -1.
    if (color != -1 && (uint32_t(color) & 0xFF000000u) != 0)
        return E_INVALIDARG;
    Changed();
    m_maskColor = color;
    return S_OK;
}

HRESULT Bitmap::GetHasMask(BOOL* hasMask)
{
    if (!hasMask)
        return E_POINTER;
    *hasMask = (!m_buffer.mask.empty() || m_maskColor != -1) ? 1 : 0;
    return S_OK;
}

HRESULT Bitmap::GetHasExtraData(BOOL* hasExtra)
{
    if (!hasExtra)
        return E_POINTER;
    *hasExtra = m_extra.empty() ? 0 : 1;
    return S_OK;
}

// Option 1 makes PixelsChanged keep the metadata. Setting it later does not bring back metadata
// already dropped.
HRESULT Bitmap::SetLoadOption(LONG option)
{
    if (option != 0 && option != 1)
        return E_INVALIDARG;
    m_loadOption = option;
    return S_OK;
}
} // namespace jvxImage
