// The composite's stream form, its copies and items, the effect objects and the image store.
//
// Stream form of a composite, little-endian:
//   "JVXL" (4), version 0x0100 (2), size: unit (4), width, height, fourth (8 each),
//   item count (4), then per item:
//     frame: units (4), x, y, width, height, rotation (8 each)
//     element kind (1): 1 image element, 2 composite
//       1: flags (4), geometry record (16), from version 0x0101 on the fill mode (4), content
//          (1: 0 none, 1 bitmap, 2 graphic), then the content's own stream form
//       2: the nested composite's stream form (at most 8 levels deep)
//     effect count (4), then per effect its kind (1) and its parameters in declaration order
//     (floats, colours and longs 4 bytes, selectors 2)
// Counts are checked against the bytes left in the stream before anything is allocated. A
// layout is written as version 0x0100, as before fill modes were kept, unless one of its own
// picture elements has a fill mode other than stretch.
//
// Compressing pictures is most of the cost of writing a layout, and most pictures of a layout
// saved were written before (unchanged since the last save, or a version copied from another).
// The stream forms of recently written pictures are kept with a copy of their content; a picture
// whose content equals a kept one, byte for byte, is written with the kept form. Pictures are
// compressed at the fastest level: layouts are written at every save, and no key is made of
// their bytes. Each engine bitmap also keeps the form it was read from or last written as,
// until its content changes, so that the first save after opening writes unchanged pictures as
// they were read, whatever their size.
#include "platform/engine/Composite.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/DesignElement.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/ImageElement.h"
#include "platform/engine/MemoryStream.h"
#include "platform/engine/StreamForm.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace jvxImage
{
namespace
{
constexpr uint8_t kMagic[4] = {'J', 'V', 'X', 'L'};
constexpr uint16_t kVersion = 0x0100;
// Written when an item of the layout has a fill mode other than stretch. ReadForm accepts any
// version whose high byte is 1 and expects fill modes when the low byte is 1 or more.
constexpr uint16_t kVersionFillModes = 0x0101;
constexpr int kMaxDepth = 8;
constexpr uint8_t kElementImage = 1;
constexpr uint8_t kElementComposite = 2;
// The body of this kind is the design kind, the flags and a property count (4 bytes each), then
// for each property its name and its value, both as a 4-byte length in UTF-16 units followed by
// the text without a terminator.
constexpr uint8_t kElementDesign = 3;
constexpr uint32_t kMaxDesignProperties = 4096;
// Counted in UTF-16 units, so one text may take up to 32 MiB in the stream.
constexpr uint32_t kMaxPropertyText = uint32_t(1) << 24;
// The fewest bytes an item and an effect take, to bound counts by the bytes left. The smallest
// item is a design element without properties: frame, kind, its kind, flags and count, effects.
constexpr uint64_t kMinItemBytes = 44 + 1 + 12 + 4;
constexpr uint64_t kMinEffectBytes = 1 + 16;

// Writes values to a stream and remembers the first failure. After a failure further writes do
// nothing, so callers write a whole structure without checks and look at Result at the end. Code
// that hands Stream() to another object bypasses this and has to check Result itself first.
class Writer
{
public:
    explicit Writer(IStream* stream) : m_stream(stream) {}
    void Bytes(const void* data, size_t size)
    {
        if (SUCCEEDED(m_hr))
            m_hr = WriteAll(m_stream, static_cast<const uint8_t*>(data), size);
    }
    template <class T> void Value(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        Bytes(&value, sizeof value); // the platform is little-endian
    }
    // Takes success codes as well, so the result of a call can be passed in directly; an earlier
    // failure is kept.
    void Fail(HRESULT hr)
    {
        if (SUCCEEDED(m_hr))
            m_hr = hr;
    }
    HRESULT Result() const { return m_hr; }
    IStream* Stream() const { return m_stream; }

private:
    IStream* m_stream;
    HRESULT m_hr = S_OK;
};

// A picture read as bytes, to be decoded into its element.
struct PendingPicture
{
    ComPtr<ImageElement> element;
    std::vector<uint8_t> form;
};

// The counterpart of Writer: the first failure sticks, and later reads deliver zeros without
// touching the stream. One Reader serves a layout and the layouts nested in it, so the pictures of
// all levels gather in one pending list.
class Reader
{
public:
    explicit Reader(IStream* stream) : m_stream(stream), m_read(StreamByteReader(stream))
    {
        // The end is kept as an absolute stream position, so a layout may start in the middle of a
        // stream.
        STATSTG stat{};
        LARGE_INTEGER zero{};
        ULARGE_INTEGER position{};
        if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) &&
            SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &position)))
            m_end = stat.cbSize.QuadPart;
        else
            m_end = UINT64_MAX; // unknown: counts are bounded by the reads failing
    }
    void Bytes(void* data, size_t size)
    {
        if (SUCCEEDED(m_hr) && FAILED(m_read(data, size)))
            m_hr = E_NOT_A_PICTURE;
        // A failed read clears the whole target, including bytes that did arrive. Value therefore
        // returns 0 after a failure, and loops over counts read that way do not run.
        if (FAILED(m_hr))
            std::memset(data, 0, size);
    }
    template <class T> T Value()
    {
        T value{};
        Bytes(&value, sizeof value);
        return value;
    }
    // Bytes from the current position to the end, used to test counts and lengths before
    // allocating. The position is asked from the stream each time, because a graphic is loaded
    // straight from Stream() and moves it without this class knowing. UINT64_MAX means the end is
    // unknown, which lets every count pass this test.
    uint64_t Left()
    {
        if (m_end == UINT64_MAX)
            return UINT64_MAX;
        LARGE_INTEGER zero{};
        ULARGE_INTEGER position{};
        if (FAILED(m_stream->Seek(zero, STREAM_SEEK_CUR, &position)) || position.QuadPart > m_end)
            return 0;
        return m_end - position.QuadPart;
    }
    void Fail(HRESULT hr = E_NOT_A_PICTURE)
    {
        if (SUCCEEDED(m_hr))
            m_hr = hr;
    }
    bool Ok() const { return SUCCEEDED(m_hr); }
    HRESULT Result() const { return m_hr; }
    IStream* Stream() const { return m_stream; }
    // Filled by ReadElement and emptied of its bytes by DecodePictures, which LoadFromStream calls
    // once the outermost layout has been read.
    std::vector<PendingPicture>& Pending() { return m_pending; }

private:
    IStream* m_stream;
    ByteReader m_read;
    std::vector<PendingPicture> m_pending;
    uint64_t m_end = 0;
    HRESULT m_hr = S_OK;
};

// The stream forms of recent pictures, with their content, least recently used dropped first.
class PictureForms
{
public:
    static PictureForms& Instance()
    {
        static PictureForms forms;
        return forms;
    }

    /// The kept form of a picture with exactly this content; false when none is kept.
    bool Find(const Bitmap& bitmap, std::vector<uint8_t>& form)
    {
        if (!Cacheable(bitmap))
            return false;
        const uint32_t crc = Crc(bitmap);
        const std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        {
            // The checksum is a quick filter; the full comparison decides, so two pictures with
            // the same checksum cannot receive each other's form.
            if (it->crc == crc && Same(*it, bitmap))
            {
                form = it->form;
                // Splicing moves the list node to the front without copying the entry's buffers.
                m_entries.splice(m_entries.begin(), m_entries, it);
                return true;
            }
        }
        return false;
    }

    // Keeps a copy of the picture's content with its form. The copy is needed because the bitmap
    // may change or go away later, while Same still has to compare against the content the form
    // was made from.
    void Add(const Bitmap& bitmap, const std::vector<uint8_t>& form)
    {
        if (!Cacheable(bitmap))
            return;
        Entry entry;
        entry.crc = Crc(bitmap);
        const PixelBuffer& b = bitmap.Pixels();
        entry.width = b.width;
        entry.height = b.height;
        entry.format = b.format;
        entry.maskColor = bitmap.MaskColor();
        entry.jpegHint = JpegHint(bitmap);
        // Rows are packed without gaps, row y at y × RowBytes, which is the layout that Same
        // relies on.
        entry.rows.resize(b.RowBytes() * size_t(b.height));
        for (int32_t y = 0; y < b.height; ++y)
            std::memcpy(entry.rows.data() + size_t(y) * b.RowBytes(), b.Row(y), b.RowBytes());
        entry.mask = b.mask;
        entry.form = form;
        // Counted before the entry is moved into the list. Eviction subtracts the same three
        // sizes, so m_bytes matches the list's contents.
        const size_t bytes = entry.rows.size() + entry.mask.size() + entry.form.size();
        // One picture may take at most a quarter of the cache, 25,165,824 bytes. A 4000 × 3000 BGR
        // picture already has 36,000,000 bytes of colour and is not kept.
        if (bytes > kCapacity / 4)
            return;
        const std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        {
            // Looked for again under the lock, since another thread may have added the same
            // content while this entry was being built. The existing entry then just moves to the
            // front.
            if (it->crc == entry.crc && Same(*it, bitmap))
            {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return;
            }
        }
        m_entries.push_front(std::move(entry));
        m_bytes += bytes;
        // Drops entries from the back until the total fits again. The new entry is at the front
        // and at most a quarter of the capacity, so it is not dropped here.
        while (m_bytes > kCapacity && !m_entries.empty())
        {
            const Entry& last = m_entries.back();
            m_bytes -= last.rows.size() + last.mask.size() + last.form.size();
            m_entries.pop_back();
        }
    }

private:
    static constexpr size_t kCapacity = size_t(96) << 20;

    struct Entry
    {
        uint32_t crc = 0;
        int32_t width = 0;
        int32_t height = 0;
        PixelFormat format = PixelFormat::Bgr24;
        // The mask colour and the JPEG hint take part in the comparison although the checksum does
        // not cover them: pictures with equal pixels that differ in one of these do not share a
        // form.
        int32_t maskColor = -1;
        bool jpegHint = false;
        std::vector<uint8_t> rows;
        std::vector<uint8_t> mask;
        std::vector<uint8_t> form;
    };

    // Pictures with file metadata are always written afresh.
    static bool Cacheable(const Bitmap& bitmap)
    {
        BOOL extra = FALSE;
        // The getter is a COM method without const, hence the cast.
        const_cast<Bitmap&>(bitmap).GetHasExtraData(&extra);
        return !extra && !bitmap.Pixels().Empty();
    }
    static bool JpegHint(const Bitmap& bitmap)
    {
        SHORT hint = 0;
        const_cast<Bitmap&>(bitmap).GetJpegHint(&hint);
        return hint != 0;
    }
    // Covers the bytes of the rows and the mask but not the dimensions, so a 2 × 6 and a 3 × 4
    // grey picture with the same bytes can share a checksum; Same tells them apart.
    static uint32_t Crc(const Bitmap& bitmap)
    {
        const PixelBuffer& b = bitmap.Pixels();
        uLong crc = crc32(0L, Z_NULL, 0);
        for (int32_t y = 0; y < b.height; ++y)
            crc = crc32(crc, b.Row(y), uInt(b.RowBytes()));
        if (!b.mask.empty())
            crc = crc32(crc, b.mask.data(), uInt(b.mask.size()));
        return uint32_t(crc);
    }
    static bool Same(const Entry& e, const Bitmap& bitmap)
    {
        const PixelBuffer& b = bitmap.Pixels();
        // Dimensions and format are compared first: equal ones make the row size equal, which the
        // memcmp over the packed rows below depends on.
        if (e.width != b.width || e.height != b.height || e.format != b.format ||
            e.maskColor != bitmap.MaskColor() || e.jpegHint != JpegHint(bitmap) || e.mask != b.mask)
            return false;
        for (int32_t y = 0; y < b.height; ++y)
        {
            if (std::memcmp(e.rows.data() + size_t(y) * b.RowBytes(), b.Row(y), b.RowBytes()) != 0)
                return false;
        }
        return true;
    }

    std::mutex m_lock;
    std::list<Entry> m_entries;
    size_t m_bytes = 0;
};

// Writes 44 bytes, 4 for the units and five doubles of 8. ReadFrame must read them in the same
// order, and kMinItemBytes counts on the size.
void WriteFrame(Writer& w, const TJvxFrame& f)
{
    w.Value<int32_t>(f.units);
    for (double v : {f.x, f.y, f.width, f.height, f.rotation})
        w.Value(v);
}

TJvxFrame ReadFrame(Reader& r)
{
    TJvxFrame f;
    f.units = r.Value<int32_t>();
    f.x = r.Value<double>();
    f.y = r.Value<double>();
    f.width = r.Value<double>();
    f.height = r.Value<double>();
    f.rotation = r.Value<double>();
    return f;
}

// The fields of each parameter record, in declaration order.
template <class F> void Fields(DropShadowParams& p, F&& f)
{
    f(p.opacity), f(p.angle), f(p.colour), f(p.unit), f(p.distance), f(p.size), f(p.spread);
}
template <class F> void Fields(OuterGlowParams& p, F&& f)
{
    f(p.opacity), f(p.colour), f(p.unit), f(p.size), f(p.spread);
}
template <class F> void Fields(InnerGlowParams& p, F&& f)
{
    f(p.opacity), f(p.colour), f(p.selector), f(p.unit), f(p.choke), f(p.size);
}
template <class F> void Fields(OutlineParams& p, F&& f)
{
    f(p.first), f(p.opacity), f(p.colour), f(p.unit), f(p.size);
}
template <class F> void Fields(BevelEmbossParams& p, F&& f)
{
    f(p.firstSelector), f(p.opacity), f(p.secondSelector), f(p.unit), f(p.depth), f(p.size), f(p.soften),
        f(p.highlight), f(p.shadow);
}

// Writes the kind byte and the parameters if the effect offers interface I. Otherwise it writes
// nothing and returns false, so the caller can try the next interface.
template <class I> bool WriteEffectOf(Writer& w, IEffect* effect)
{
    ComPtr<I> typed = ComPtr<IEffect>(effect).As<I>();
    if (!typed)
        return false;
    typename I::ParamsType params{};
    typed->GetParams(&params);
    w.Value<uint8_t>(static_cast<uint8_t>(I::kind));
    Fields(params, [&](auto& field) { w.Value(field); });
    return true;
}

// Each field is read with its own declared type, so it takes as many bytes as WriteEffectOf wrote
// for it. The kind byte has already been consumed by ReadEffects. After a failed read the
// parameters are zero and the caller finds the error through the reader.
template <class I> ComPtr<IEffect> ReadEffectOf(Reader& r)
{
    typename I::ParamsType params{};
    Fields(params, [&](auto& field) { field = r.Value<std::remove_reference_t<decltype(field)>>(); });
    ComPtr<EffectObject<I>> made = MakeCom<EffectObject<I>>();
    made->PutParams(&params);
    return ComPtr<IEffect>(static_cast<IEffect*>(made.Get()));
}

void WriteEffects(Writer& w, const Effects& effects)
{
    // Effects of kinds this form does not know are not written.
    std::vector<IEffect*> known;
    for (const ComPtr<IEffect>& e : effects.Items())
    {
        LONG kind = 0;
        if (e && SUCCEEDED(e->GetKind(&kind)) && kind >= kEffectDropShadow && kind <= kEffectBevelEmboss)
            known.push_back(e.Get());
    }
    w.Value<uint32_t>(static_cast<uint32_t>(known.size()));
    for (IEffect* e : known)
    {
        // The chain stops at the first interface that the effect supports, so an effect is written
        // once.
        WriteEffectOf<IDropShadowEffect>(w, e) || WriteEffectOf<IOuterGlowEffect>(w, e) ||
            WriteEffectOf<IInnerGlowEffect>(w, e) || WriteEffectOf<IOutlineEffect>(w, e) ||
            WriteEffectOf<IBevelEmbossEffect>(w, e);
    }
}

// Appends the effects read to the given list. False means a damaged count, an unknown kind or a
// failed read; the list may then hold some effects, and ReadForm drops the item.
bool ReadEffects(Reader& r, Effects& effects)
{
    const uint32_t count = r.Value<uint32_t>();
    // At 17 bytes an effect, 1000 bytes left allow a count of at most 58.
    if (!r.Ok() || count > r.Left() / kMinEffectBytes)
        return false;
    for (uint32_t i = 0; i < count && r.Ok(); ++i)
    {
        ComPtr<IEffect> e;
        switch (r.Value<uint8_t>())
        {
        case kEffectDropShadow:
            e = ReadEffectOf<IDropShadowEffect>(r);
            break;
        case kEffectOuterGlow:
            e = ReadEffectOf<IOuterGlowEffect>(r);
            break;
        case kEffectInnerGlow:
            e = ReadEffectOf<IInnerGlowEffect>(r);
            break;
        case kEffectOutline:
            e = ReadEffectOf<IOutlineEffect>(r);
            break;
        case kEffectBevelEmboss:
            e = ReadEffectOf<IBevelEmbossEffect>(r);
            break;
        default:
            // The length of an unknown effect is not in the stream, so it cannot be skipped and
            // the layout is refused.
            return false;
        }
        effects.Add(e.Get());
    }
    return r.Ok();
}

void WriteForm(Writer& w, const LayoutSize& size, const std::vector<Composite::Item>& items);

// The picture an element shows, when it is the engine's own bitmap.
ComPtr<IBitmap> PictureOf(IUnknown* element, Bitmap*& engine)
{
    engine = nullptr;
    ComPtr<IImage> image = ComPtr<IUnknown>(element).As<IImage>();
    if (!image)
        return {};
    ComPtr<IUnknown> content;
    image->GetContent(content.ReleaseAndGetAddressOf());
    ComPtr<IBitmap> bitmap = content ? content.As<IBitmap>() : ComPtr<IBitmap>();
    engine = bitmap ? AsEngineBitmap(bitmap.Get()) : nullptr;
    return bitmap;
}

// Compresses the layout's pictures that have no kept form side by side, before the layout is
// written in order: each picture is one task, on at most four threads. Each bitmap is handled by
// one thread only, and the caller waits for all of them.
void PreparePictures(const std::vector<Composite::Item>& items)
{
    std::vector<ComPtr<IBitmap>> todo;
    std::vector<Bitmap*> engines;
    size_t pixels = 0;
    for (const Composite::Item& item : items)
    {
        Bitmap* engine = nullptr;
        ComPtr<IBitmap> bitmap = PictureOf(item.element.Get(), engine);
        // Two elements may show the same bitmap. It is listed once, because two threads must not
        // encode and change one object at the same time.
        if (!engine || std::find(engines.begin(), engines.end(), engine) != engines.end())
            continue;
        std::vector<uint8_t> kept;
        if (engine->KeptForm() || PictureForms::Instance().Find(*engine, kept))
            continue;
        engines.push_back(engine);
        todo.push_back(bitmap);
        pixels += engine->Pixels().pixels.size();
    }
    // A single picture, or less than 1 MiB of pixels in all, is not worth starting threads for.
    if (todo.size() < 2 || pixels < (size_t(1) << 20))
        return; // written one by one as they come
    // hardware_concurrency may return 0 when the number is unknown, so at least 1 is taken. Nine
    // pictures on a machine with eight cores give 4 threads.
    const size_t threads =
        std::min<size_t>({todo.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
    std::atomic<size_t> next{0};
    auto work = [&]
    {
        // The atomic counter hands each index to one worker, so a thread that finishes a small
        // picture goes on to the next without a fixed division of the work.
        for (size_t i = next++; i < todo.size(); i = next++)
        {
            ComPtr<MemoryStream> encoded = MakeCom<MemoryStream>();
            // A failure is passed over here: the picture stays without a kept form, so
            // WriteElement tries it again and reports the error in the layout's result.
            if (SUCCEEDED(todo[i]->SaveToStream(encoded.Get(), kStreamSaveFast)))
            {
                // The cache copies the bytes before they are moved into the bitmap's kept form;
                // the reverse order would cache an empty form.
                PictureForms::Instance().Add(*engines[i], encoded->bytes);
                engines[i]->KeepForm(std::make_shared<const std::vector<uint8_t>>(std::move(encoded->bytes)));
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too. The joins below are needed before
    // the locals that the workers use go out of scope.
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

// Decodes the pictures a layout's form held into their elements, side by side on at most four
// threads (each picture and element is handled by one thread only); E_NOT_A_PICTURE when one of
// them is damaged.
HRESULT DecodePictures(std::vector<PendingPicture>& pending)
{
    std::vector<ComPtr<IBitmap>> bitmaps(pending.size());
    std::atomic<bool> failed{false};
    std::atomic<size_t> next{0};
    auto work = [&]
    {
        for (size_t i = next++; i < pending.size(); i = next++)
        {
            ComPtr<MemoryStream> in = MakeCom<MemoryStream>();
            in->bytes = std::move(pending[i].form);
            ComPtr<IBitmap> bitmap = CreateBitmap();
            // The decoder must use up the form exactly. Bytes left over mean that the lengths in
            // the form's header disagree with its content, which counts as damage.
            if (FAILED(bitmap->LoadFromStream(in.Get(), 0)) || in->pos != in->bytes.size())
                failed = true;
            else
            {
                // The form read is kept with the picture: an unchanged picture is written again
                // as it was read, without compressing it anew.
                if (Bitmap* engine = AsEngineBitmap(bitmap.Get()))
                    engine->KeepForm(std::make_shared<const std::vector<uint8_t>>(std::move(in->bytes)));
                bitmaps[i] = bitmap;
            }
        }
    };
    // Summed before the workers start, since they move the forms out of the list.
    size_t bytes = 0;
    for (const PendingPicture& p : pending)
        bytes += p.form.size();
    // One picture, or less than 256 KiB of stored bytes, is decoded on the calling thread alone.
    const size_t threads =
        pending.size() < 2 || bytes < (size_t(1) << 18)
            ? 1
            : std::min<size_t>({pending.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    // Checked after the joins, when all workers are done. A failure does not stop the others
    // early; their results are simply dropped.
    if (failed)
        return E_NOT_A_PICTURE;
    for (size_t i = 0; i < pending.size(); ++i)
        pending[i].element->SetContent(bitmaps[i].Get());
    return S_OK;
}

// An element without IImageFill counts as stretch, so it does not by itself raise the layout's
// version.
LONG FillModeOf(IUnknown* element)
{
    LONG mode = kFillStretch;
    if (ComPtr<IImageFill> fill = ComPtr<IUnknown>(element).As<IImageFill>())
        fill->GetFillMode(&mode);
    return mode;
}

// Writes the kind byte and the element's body. fillModes must match the version in the layout's
// header, since the reader decides by that version whether the field is there. An element that
// cannot be stored sets E_NOTIMPL and so fails the whole save.
void WriteElement(Writer& w, IUnknown* element, bool fillModes)
{
    ComPtr<IUnknown> unknown(element);
    if (ComPtr<IComposite> composite = unknown.As<IComposite>())
    {
        w.Value<uint8_t>(kElementComposite);
        // The nested layout writes straight to the stream, past the Writer, so it must not start
        // after an earlier failure.
        if (SUCCEEDED(w.Result()))
            w.Fail(composite->SaveToStream(w.Stream()));
        return;
    }
    // Tested before IImage because a design element offers that interface as well and would
    // otherwise be stored as a plain image element.
    if (ComPtr<IDesignElement> design = unknown.As<IDesignElement>())
    {
        // Kind, flags and the properties; the rendered picture is not kept.
        DesignElement* own = dynamic_cast<DesignElement*>(design.Get());
        // The properties are reached through the engine's own class; a design element of another
        // implementation cannot be stored.
        if (!own)
        {
            w.Fail(E_NOTIMPL);
            return;
        }
        w.Value<uint8_t>(kElementDesign);
        LONG kind = 0;
        own->GetKind(&kind);
        LONG flags = 0;
        own->GetFlags(&flags);
        w.Value<int32_t>(kind);
        w.Value<int32_t>(flags);
        w.Value<uint32_t>(static_cast<uint32_t>(own->Properties().size()));
        for (const auto& [name, value] : own->Properties())
        {
            for (const std::u16string* text : {&name, &value})
            {
                // The length counts UTF-16 units, not bytes: a text of 4 units is written as the
                // number 4 and 8 bytes.
                w.Value<uint32_t>(static_cast<uint32_t>(text->size()));
                w.Bytes(text->data(), text->size() * sizeof(char16_t));
            }
        }
        return;
    }
    ComPtr<IImage> image = unknown.As<IImage>();
    if (!image)
    {
        w.Fail(E_NOTIMPL);
        return;
    }
    w.Value<uint8_t>(kElementImage);
    LONG flags = 0;
    image->GetFlags(&flags);
    w.Value<int32_t>(flags);
    // Stays all zero for an element without geometry, so the record has its 16 bytes in either
    // case.
    BYTE geometry[16] = {};
    if (ComPtr<IElementGeometry> g = unknown.As<IElementGeometry>())
        g->GetGeometry(geometry);
    w.Bytes(geometry, sizeof geometry);
    if (fillModes)
        w.Value<int32_t>(FillModeOf(element));
    ComPtr<IUnknown> content;
    image->GetContent(content.ReleaseAndGetAddressOf());
    ComPtr<IBitmap> bitmap = content ? content.As<IBitmap>() : ComPtr<IBitmap>();
    // A bitmap takes precedence: the graphic interface is asked for when the content is not a
    // bitmap.
    ComPtr<IGraphic2> graphic = content && !bitmap ? content.As<IGraphic2>() : ComPtr<IGraphic2>();
    if (bitmap)
    {
        w.Value<uint8_t>(1);
        if (FAILED(w.Result()))
            return;
        // The picture's form is taken from the cheapest source: the form kept with the bitmap,
        // then the shared cache, then a fresh encoding. For a bitmap that is not the engine's own
        // there is nothing to look up, and it is written straight to the stream.
        Bitmap* engine = AsEngineBitmap(bitmap.Get());
        if (engine)
        {
            // Holding the shared pointer keeps the bytes alive during the write, even if the
            // bitmap lets go of them.
            if (const std::shared_ptr<const std::vector<uint8_t>> kept = engine->KeptForm())
            {
                w.Bytes(kept->data(), kept->size());
                return;
            }
        }
        std::vector<uint8_t> form;
        if (engine && PictureForms::Instance().Find(*engine, form))
        {
            w.Bytes(form.data(), form.size());
            return;
        }
        if (!engine)
        {
            w.Fail(bitmap->SaveToStream(w.Stream(), kStreamSaveFast));
            return;
        }
        // Encoded into memory and not directly into the target, because the bytes are needed for
        // the cache and for the bitmap as well. The move into KeepForm comes last, after both
        // other uses.
        ComPtr<MemoryStream> encoded = MakeCom<MemoryStream>();
        w.Fail(bitmap->SaveToStream(encoded.Get(), kStreamSaveFast));
        if (FAILED(w.Result()))
            return;
        PictureForms::Instance().Add(*engine, encoded->bytes);
        w.Bytes(encoded->bytes.data(), encoded->bytes.size());
        engine->KeepForm(std::make_shared<const std::vector<uint8_t>>(std::move(encoded->bytes)));
    }
    else if (graphic)
    {
        w.Value<uint8_t>(2);
        if (SUCCEEDED(w.Result()))
            w.Fail(graphic->SaveToStream(w.Stream(), 0));
    }
    else
    {
        // 0 marks an element without content. Content of another kind writes 0xFF, which
        // ReadElement refuses, and makes the save fail.
        w.Value<uint8_t>(content ? 0xFF : 0);
        if (content)
            w.Fail(E_NOTIMPL);
    }
}

HRESULT ReadForm(Reader& r, LayoutSize& size, std::vector<Composite::Item>& items, int depth);

// Reads one element from its kind byte on. An empty result means failure, and ReadForm then gives
// up the layout. An image element with a bitmap comes back without its picture, which
// DecodePictures sets later on the same object.
ComPtr<IUnknown> ReadElement(Reader& r, int depth, bool fillModes)
{
    const uint8_t kind = r.Value<uint8_t>();
    if (!r.Ok())
        return {};
    if (kind == kElementComposite)
    {
        // The outermost layout has depth 0, so eight levels may be nested below it. The limit
        // keeps a crafted or damaged stream from exhausting the stack through recursion.
        if (depth >= kMaxDepth)
        {
            r.Fail();
            return {};
        }
        ComPtr<Composite> nested = MakeCom<Composite>();
        LayoutSize size;
        std::vector<Composite::Item> items;
        if (FAILED(ReadForm(r, size, items, depth + 1)))
        {
            r.Fail();
            return {};
        }
        nested->SetSize(&size);
        // Items go in through the public Insert, which gives each a new, empty effects list; the
        // effects read are therefore added to that list afterwards. Pictures still pending are not
        // lost, since the nested layout holds the same element objects as the pending list.
        for (Composite::Item& item : items)
        {
            nested->Insert(-1, item.element.Get(), &item.frame);
            ComPtr<IEffects> target;
            LONG count = 0;
            nested->GetCount(&count);
            nested->GetItemEffects(count - 1, target.ReleaseAndGetAddressOf());
            for (const ComPtr<IEffect>& e : item.effects->Items())
                target->Add(e.Get());
        }
        return ComPtr<IUnknown>(static_cast<IComposite*>(nested.Get()));
    }
    if (kind == kElementDesign)
    {
        ComPtr<DesignElement> design = MakeCom<DesignElement>();
        design->SetKind(r.Value<int32_t>());
        design->SetFlags(r.Value<int32_t>());
        const uint32_t count = r.Value<uint32_t>();
        // A property takes at least 8 bytes, its two lengths, so 80 bytes left allow at most 10
        // properties.
        if (!r.Ok() || count > kMaxDesignProperties || count > r.Left() / 8)
        {
            r.Fail();
            return {};
        }
        std::map<std::u16string, std::u16string> properties;
        for (uint32_t i = 0; i < count; ++i)
        {
            std::u16string texts[2];
            for (std::u16string& text : texts)
            {
                const uint32_t length = r.Value<uint32_t>();
                // The product is formed in 64 bits, so a large length cannot wrap and slip past
                // the test against the bytes left.
                if (!r.Ok() || length > kMaxPropertyText || length * uint64_t(2) > r.Left())
                {
                    r.Fail();
                    return {};
                }
                text.resize(length);
                r.Bytes(text.data(), length * sizeof(char16_t));
            }
            if (!r.Ok())
                return {};
            // A name that occurs twice keeps the value read last.
            properties[texts[0]] = texts[1];
        }
        design->SetProperties(std::move(properties));
        return ComPtr<IUnknown>(static_cast<IImage*>(design.Get()));
    }
    if (kind != kElementImage)
    {
        r.Fail();
        return {};
    }
    ComPtr<ImageElement> image = MakeCom<ImageElement>();
    image->SetFlags(r.Value<int32_t>());
    BYTE geometry[16];
    r.Bytes(geometry, sizeof geometry);
    image->SetGeometry(geometry);
    // Without fill modes the condition stops at its first part and consumes no bytes. A mode that
    // SetFillMode refuses makes the layout invalid.
    if (fillModes && FAILED(image->SetFillMode(r.Value<int32_t>())))
    {
        r.Fail();
        return {};
    }
    const uint8_t content = r.Value<uint8_t>();
    if (!r.Ok())
        return {};
    if (content == 1)
    {
        // The form's bytes are read now and decoded once the whole layout is read (Decode).
        uint8_t header[kStreamHeaderSize];
        r.Bytes(header, sizeof header);
        uint64_t length = 0;
        // The header holds three little-endian 32-bit lengths at offsets 24, 28 and 32, whose sum
        // is the size of what follows it. Lengths of 1000, 200 and 0 mean 1200 more bytes. Three
        // such numbers cannot overflow the 64-bit sum.
        for (size_t at : {24, 28, 32})
            length += uint64_t(header[at]) | uint64_t(header[at + 1]) << 8 | uint64_t(header[at + 2]) << 16 |
                      uint64_t(header[at + 3]) << 24;
        // Tested before the buffer grows. The fixed limit of 1 GiB also holds when the stream's
        // end is unknown and Left cannot bound the length.
        if (!r.Ok() || length > r.Left() || length > (uint64_t(1) << 30))
        {
            r.Fail();
            return {};
        }
        PendingPicture pending;
        pending.element = image;
        // The header was consumed to learn the length, so it is put back in front: the decoder,
        // and later the kept form, need the complete bytes.
        pending.form.assign(header, header + sizeof header);
        pending.form.resize(sizeof header + size_t(length));
        r.Bytes(pending.form.data() + sizeof header, size_t(length));
        if (!r.Ok())
            return {};
        r.Pending().push_back(std::move(pending));
    }
    else if (content == 2)
    {
        ComPtr<IUnknown> made;
        if (FAILED(CoCreateInstance(CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                    made.ReleaseAndGetVoidAddress())))
        {
            r.Fail();
            return {};
        }
        ComPtr<IGraphic2> graphic = made.As<IGraphic2>();
        // A graphic is read at once from the stream itself, because its length is not known here;
        // it has to leave the stream just behind its own bytes for the next field to be read
        // correctly.
        if (!graphic || FAILED(graphic->LoadFromStream(r.Stream(), 0)))
        {
            r.Fail();
            return {};
        }
        image->SetContent(graphic.Get());
    }
    else if (content != 0)
    {
        r.Fail();
        return {};
    }
    return ComPtr<IUnknown>(static_cast<IImage*>(image.Get()));
}

// Writes the header, 38 bytes, and then each item as frame, element and effects. An empty layout
// is just those 38 bytes. Errors collect in the writer, so the caller has to check its result.
void WriteForm(Writer& w, const LayoutSize& size, const std::vector<Composite::Item>& items)
{
    // Decided from this layout's own items; a nested composite chooses its version for itself.
    const bool fillModes = std::any_of(items.begin(), items.end(),
                                       [](const Composite::Item& item)
                                       { return FillModeOf(item.element.Get()) != kFillStretch; });
    w.Bytes(kMagic, 4);
    w.Value<uint16_t>(fillModes ? kVersionFillModes : kVersion);
    w.Value<int32_t>(size.unit);
    w.Value(size.width);
    w.Value(size.height);
    w.Value(size.fourth);
    w.Value<uint32_t>(static_cast<uint32_t>(items.size()));
    for (const Composite::Item& item : items)
    {
        WriteFrame(w, item.frame);
        WriteElement(w, item.element.Get(), fillModes);
        WriteEffects(w, *item.effects);
    }
}

// Reads a layout at the given nesting depth into the caller's variables, which may be partly
// filled after a failure. Bitmaps are left in the reader's pending list, so success here does not
// yet mean that the pictures are sound.
HRESULT ReadForm(Reader& r, LayoutSize& size, std::vector<Composite::Item>& items, int depth)
{
    uint8_t magic[4];
    r.Bytes(magic, 4);
    const uint16_t version = r.Value<uint16_t>();
    if (!r.Ok() || std::memcmp(magic, kMagic, 4) != 0 || (version >> 8) != 1)
        return E_NOT_A_PICTURE;
    size.unit = r.Value<int32_t>();
    size.width = r.Value<double>();
    size.height = r.Value<double>();
    size.fourth = r.Value<double>();
    const uint32_t count = r.Value<uint32_t>();
    // At 61 bytes an item, 6100 bytes left allow a count of at most 100.
    if (!r.Ok() || count > r.Left() / kMinItemBytes)
        return E_NOT_A_PICTURE;
    items.clear();
    // The reservation is capped because the count is not bounded by Left when the stream's end is
    // unknown; a larger list grows as its items are really read.
    items.reserve(std::min<uint32_t>(count, 1024));
    for (uint32_t i = 0; i < count; ++i)
    {
        Composite::Item item;
        item.frame = ReadFrame(r);
        item.element = ReadElement(r, depth, (version & 0xFF) >= 1);
        item.effects = MakeCom<Effects>();
        // Effects are read last, as they follow the element in the stream, and the short circuit
        // skips them when the element failed.
        if (!r.Ok() || !item.element || !ReadEffects(r, *item.effects))
            return E_NOT_A_PICTURE;
        items.push_back(std::move(item));
    }
    return r.Ok() ? S_OK : E_NOT_A_PICTURE;
}

// Creates an object for the class registration. QueryInterface adds the caller's reference before
// the local one is released; if the interface is not supported, that release destroys the object.
template <class T> HRESULT Make(REFIID riid, void** object)
{
    *object = nullptr;
    ComPtr<T> made = MakeCom<T>();
    return made->QueryInterface(riid, object);
}
} // namespace

// ---- Effects

HRESULT Effects::GetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(m_items.size());
    return S_OK;
}

// The caller receives a reference of its own and has to release it. The output is null after a bad
// index.
HRESULT Effects::GetItem(LONG index, IEffect** effect)
{
    if (!effect)
        return E_POINTER;
    *effect = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        return E_INVALIDARG;
    *effect = m_items[static_cast<size_t>(index)].Get();
    (*effect)->AddRef();
    return S_OK;
}

HRESULT Effects::Clear()
{
    m_items.clear();
    return S_OK;
}

// Stores a reference to the effect itself, not a copy, so later changes to its parameters show in
// the list.
HRESULT Effects::Add(IEffect* effect)
{
    if (!effect)
        return E_POINTER;
    m_items.emplace_back(effect);
    return S_OK;
}

// ---- Composite

HRESULT Composite::GetSize(LayoutSize* size)
{
    if (!size)
        return E_POINTER;
    *size = m_size;
    return S_OK;
}

HRESULT Composite::SetSize(const LayoutSize* size)
{
    if (!size)
        return E_POINTER;
    m_size = *size;
    m_sinks.Changed();
    return S_OK;
}

// Copies by saving to memory and loading again, so the copy shares no elements with the original.
// It holds what the stream form holds: effects of unknown kinds are left out, and a layout with an
// element that cannot be stored cannot be copied.
HRESULT Composite::Copy(IComposite** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = nullptr;
    ComPtr<MemoryStream> stream = MakeCom<MemoryStream>();
    HRESULT hr = SaveToStream(stream.Get());
    if (FAILED(hr))
        return hr;
    // Writing left the position at the end; loading has to start at the beginning.
    stream->pos = 0;
    ComPtr<Composite> made = MakeCom<Composite>();
    hr = made->LoadFromStream(stream.Get());
    if (FAILED(hr))
        return hr;
    *copy = made.Get();
    (*copy)->AddRef();
    return S_OK;
}

HRESULT Composite::GetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(m_items.size());
    return S_OK;
}

HRESULT Composite::GetItem(LONG index, IUnknown** element)
{
    if (!element)
        return E_POINTER;
    *element = nullptr;
    if (!Valid(index))
        return E_INVALIDARG;
    *element = m_items[static_cast<size_t>(index)].element.Get();
    (*element)->AddRef();
    return S_OK;
}

HRESULT Composite::GetItemFrame(LONG index, TJvxFrame* frame)
{
    if (!frame)
        return E_POINTER;
    if (!Valid(index))
        return E_INVALIDARG;
    *frame = m_items[static_cast<size_t>(index)].frame;
    return S_OK;
}

HRESULT Composite::SetItemFrame(LONG index, const TJvxFrame* frame)
{
    if (!frame)
        return E_POINTER;
    if (!Valid(index))
        return E_INVALIDARG;
    m_items[static_cast<size_t>(index)].frame = *frame;
    m_sinks.Changed();
    return S_OK;
}

// Hands out the item's live list, not a copy: effects added through it belong to the item.
HRESULT Composite::GetItemEffects(LONG index, IEffects** effects)
{
    if (!effects)
        return E_POINTER;
    *effects = nullptr;
    if (!Valid(index))
        return E_INVALIDARG;
    *effects = m_items[static_cast<size_t>(index)].effects.Get();
    (*effects)->AddRef();
    return S_OK;
}

// Adds an element with its frame and an empty effects list. An index of -1 or the item count
// appends; with 3 items, -1 to 3 are accepted. The element is shared with the caller, not copied.
HRESULT Composite::Insert(LONG index, IUnknown* element, const TJvxFrame* frame)
{
    if (!element || !frame)
        return E_POINTER;
    ComPtr<IUnknown> unknown(element);
    // Elements must be a composite or offer IImage, the interface that engine design elements have
    // too.
    ComPtr<IComposite> composite = unknown.As<IComposite>();
    if (!composite && !unknown.As<IImage>())
        return E_INVALIDARG;
    // A composite that contained itself would recurse without end when saved. COM identity is
    // compared, since interface pointers to one object may differ.
    if (composite && CompareComIdentity(composite.Get(), static_cast<IComposite*>(this)) == 0)
        return E_INVALIDARG;
    if (index < -1 || index > static_cast<LONG>(m_items.size()))
        return E_INVALIDARG;
    Item item{unknown, *frame, MakeCom<Effects>()};
    const auto at = index == -1 ? m_items.end() : m_items.begin() + index;
    m_items.insert(at, std::move(item));
    m_sinks.Changed();
    return S_OK;
}

HRESULT Composite::Remove(LONG index)
{
    if (!Valid(index))
        return E_INVALIDARG;
    // Later items move down by one, so indexes held by a caller are out of date.
    m_items.erase(m_items.begin() + index);
    m_sinks.Changed();
    return S_OK;
}

// Pictures are encoded side by side first, and the layout is then written in order using the forms
// kept. After a failure the stream may hold part of a layout.
HRESULT Composite::SaveToStream(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    PreparePictures(m_items);
    Writer w(stream);
    WriteForm(w, m_size, m_items);
    return w.Result();
}

// Reads structure first and pictures second, both into locals. The composite takes them over once
// everything has succeeded, so a damaged stream leaves it unchanged and its sinks hear of one
// change, not of each item.
HRESULT Composite::LoadFromStream(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    Reader r(stream);
    LayoutSize size;
    std::vector<Item> items;
    HRESULT hr = ReadForm(r, size, items, 0);
    if (SUCCEEDED(hr))
        hr = DecodePictures(r.Pending());
    if (FAILED(hr))
        return hr;
    m_size = size;
    m_items = std::move(items);
    m_sinks.Changed();
    return S_OK;
}

// ---- ImageStore

HRESULT ImageStore::Attach(IStorage* storage)
{
    if (!storage)
        return E_POINTER;
    m_storage = storage;
    return S_OK;
}

// Tests for a name by opening its stream. A missing one gives S_FALSE, which is a success code, so
// callers have to compare with S_OK and not use SUCCEEDED. Other errors are passed on.
HRESULT ImageStore::Exists(const OLECHAR* name)
{
    if (!name)
        return E_POINTER;
    if (!m_storage)
        return E_UNEXPECTED;
    ComPtr<IStream> stream;
    const HRESULT hr = m_storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                             stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        return S_OK;
    return hr == STG_E_FILENOTFOUND ? S_FALSE : hr;
}

// Reads the stream anew at each call, so two loads of one name give two independent composites.
// The caller owns the reference returned.
HRESULT ImageStore::Load(const OLECHAR* name, IUnknown** element)
{
    if (!name || !element)
        return E_POINTER;
    *element = nullptr;
    if (!m_storage)
        return E_UNEXPECTED;
    ComPtr<IStream> stream;
    HRESULT hr = m_storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                       stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPtr<Composite> layout = MakeCom<Composite>();
    hr = layout->LoadFromStream(stream.Get());
    if (FAILED(hr))
        return hr;
    *element = static_cast<IComposite*>(layout.Get());
    (*element)->AddRef();
    return S_OK;
}

// Stores a layout under a name, replacing one already there. The form is first built in memory, so
// a layout that cannot be saved leaves the storage untouched. Elements other than composites are
// refused.
HRESULT ImageStore::Put(const OLECHAR* name, IUnknown* element, LONG)
{
    if (!name || !element)
        return E_POINTER;
    if (!m_storage)
        return E_UNEXPECTED;
    ComPtr<IComposite> layout = ComPtr<IUnknown>(element).As<IComposite>();
    if (!layout)
        return E_INVALIDARG;
    ComPtr<MemoryStream> form = MakeCom<MemoryStream>();
    HRESULT hr = layout->SaveToStream(form.Get());
    if (FAILED(hr))
        return hr;
    // A layout equal to the one stored is not written again, and one that changed is written
    // over the stored one: the storage keeps the sectors whose bytes stay (the pictures of a
    // layout whose texts changed), where a stream written anew would take new room in the file
    // (a transacted storage frees the old room only once the new is written).
    ComPtr<IStream> stream;
    if (SUCCEEDED(m_storage->OpenStream(name, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                        stream.ReleaseAndGetAddressOf())))
    {
        STATSTG stat{};
        // The sizes are compared first; the stored bytes are read just when they match.
        if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart == form->bytes.size())
        {
            std::vector<uint8_t> held(form->bytes.size());
            ULONG read = 0;
            if (held.empty() || (SUCCEEDED(stream->Read(held.data(), ULONG(held.size()), &read)) &&
                                 read == held.size() && held == form->bytes))
                return S_OK;
        }
        LARGE_INTEGER start{};
        ULARGE_INTEGER size{};
        size.QuadPart = form->bytes.size();
        // The comparison may have moved the position, so it goes back to the start. Setting the
        // size cuts off the old tail: without it, a form of 4000 bytes written over one of 5000
        // would keep 1000 stale bytes at its end.
        if (FAILED(hr = stream->Seek(start, STREAM_SEEK_SET, nullptr)) || FAILED(hr = stream->SetSize(size)))
            return hr;
        return WriteAll(stream.Get(), form->bytes.data(), form->bytes.size());
    }
    // Reached when the stream could not be opened, as for a new name.
    hr = m_storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                 stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    return WriteAll(stream.Get(), form->bytes.data(), form->bytes.size());
}

HRESULT ImageStore::Remove(const OLECHAR* name)
{
    if (!name)
        return E_POINTER;
    if (!m_storage)
        return E_UNEXPECTED;
    return m_storage->DestroyElement(name);
}

// Ignores both numbers and shares nothing: each call gives a composite of its own, as Load does.
HRESULT ImageStore::LoadShared(const OLECHAR* name, LONG, LONG, IUnknown** element)
{
    return Load(name, element);
}

void RegisterCompositeClasses()
{
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together, so repeated calls do not register the classes again. The cookies are not kept, so
    // nothing here revokes a registration.
    static const bool once = []
    {
        DWORD cookie = 0;
        CoRegisterClassObject(CLSID_Composite, &Make<Composite>, &cookie);
        CoRegisterClassObject(CLSID_ImageStore, &Make<ImageStore>, &cookie);
        CoRegisterClassObject(CLSID_DropShadowEffect, &Make<EffectObject<IDropShadowEffect>>, &cookie);
        CoRegisterClassObject(CLSID_OuterGlowEffect, &Make<EffectObject<IOuterGlowEffect>>, &cookie);
        CoRegisterClassObject(CLSID_InnerGlowEffect, &Make<EffectObject<IInnerGlowEffect>>, &cookie);
        CoRegisterClassObject(CLSID_OutlineEffect, &Make<EffectObject<IOutlineEffect>>, &cookie);
        CoRegisterClassObject(CLSID_BevelEmbossEffect, &Make<EffectObject<IBevelEmbossEffect>>, &cookie);
        return true;
    }();
    (void)once;
}
} // namespace jvxImage
