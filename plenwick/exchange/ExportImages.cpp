/*
 * Turns a picture into the bitmap, and then the bytes, that an export writes. A crop/scale becomes
 * a frame in picture pixels, FitInsideRect narrows a frame to wanted proportions, ExtractRect
 * copies that part out, and DrawOver lays it on a background or a plain canvas.
 * PrepareExportBitmap runs these steps in a fixed order: crop, composition, tone table,
 * sharpening, cut to the target, resize. Engine calls wrapped in Check throw _com_error, while an
 * empty ExportBitmap tells the caller that no picture came out. The encoded bytes go through
 * WriteExportFile, which first consults the one piece of shared state, the function held by
 * WriteCheck.
 */
#include "plenwick/exchange/ExportImages.h"

#include "plenwick/exchange/ExportFolderStage.h"

#include "platform/com/ComError.h"
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace jvxImage;

namespace
{
// A function-local static is built on first use, so setting the check does not depend on the order
// in which globals are initialised. An empty function means that no check runs.
std::function<bool(const QString&)>& WriteCheck()
{
    static std::function<bool(const QString&)> check;
    return check;
}

// S_FALSE counts as success here, because FAILED is true for negative codes only.
void Check(HRESULT hr)
{
    if (FAILED(hr))
        throw _com_error(hr);
}

BitmapData DataOf(IBitmap* bitmap)
{
    BitmapData data;
    Check(bitmap->GetData(&data));
    return data;
}

// The buffer can be handed over only to the engine's own Bitmap behind the interface; a bitmap
// that is not one gives E_NOINTERFACE.
ExportBitmap FromBuffer(PixelBuffer buffer)
{
    ExportBitmap bitmap = CreateBitmap();
    Bitmap* engine = AsEngineBitmap(bitmap.Get());
    if (!engine)
        throw _com_error(E_NOINTERFACE);
    engine->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

// An 8-bit pixel is spread over three equal channels; any other depth is read as three bytes in
// the order blue, green, red. The position is not checked, so callers must stay inside the bitmap.
void PixelAt(const BitmapData& d, int32_t x, int32_t y, uint8_t* bgr)
{
    const BYTE* row = d.pixels + size_t(y) * d.stride;
    if (d.depth == 8)
        bgr[0] = bgr[1] = bgr[2] = row[x];
    else
    {
        bgr[0] = row[3 * size_t(x)];
        bgr[1] = row[3 * size_t(x) + 1];
        bgr[2] = row[3 * size_t(x) + 2];
    }
}

// The frame's part of the picture as a new 24-bit bitmap, the rest filled with `fill`; a
// mask plane comes along, transparent outside the picture.
ExportBitmap ExtractRect(IBitmap* source, const RECT& frame, COLORREF fill)
{
    const BitmapData d = DataOf(source);
    // The sides are subtracted in 64 bits because a frame may span the whole LONG range. They are
    // narrowed to int32_t only after SizeAllowed and the tests for a positive size.
    const int64_t w = int64_t(frame.right) - frame.left, h = int64_t(frame.bottom) - frame.top;
    if (!PixelBuffer::SizeAllowed(w, h) || w <= 0 || h <= 0)
        throw _com_error(E_INVALIDARG);
    PixelBuffer out;
    Check(out.Allocate(int32_t(w), int32_t(h), PixelFormat::Bgr24));
    // A COLORREF keeps red in its lowest byte and blue in the third: 0x0000FF gives fr 255 and fg
    // and fb 0.
    const uint8_t fb = uint8_t(fill >> 16), fg = uint8_t(fill >> 8), fr = uint8_t(fill);
    const bool withMask = d.mask != nullptr;
    if (withMask)
        out.mask.assign(size_t(w) * size_t(h), 0);
    // The source columns the frame really covers. With a picture 100 wide and a frame from -10 to
    // 50, x0 is 0 and x1 is 50, and dx below becomes 10, so the copy starts ten pixels into the
    // output row.
    const int32_t x0 = int32_t(std::max<int64_t>(0, frame.left)),
                  x1 = int32_t(std::min<int64_t>(d.width, frame.right));
    for (int32_t y = 0; y < out.height; ++y)
    {
        uint8_t* row = out.Row(y);
        const int64_t sy = int64_t(frame.top) + y;
        // For a frame wholly beside the picture x0 is not below x1. Testing it here keeps
        // size_t(x1 - x0) from wrapping to a huge count in the copies below.
        const bool inside = sy >= 0 && sy < d.height && x0 < x1;
        for (int32_t x = 0; x < out.width; ++x)
        {
            const int64_t sx = int64_t(frame.left) + x;
            if (inside && sx >= x0 && sx < x1)
                continue;
            row[3 * size_t(x)] = fb;
            row[3 * size_t(x) + 1] = fg;
            row[3 * size_t(x) + 2] = fr;
        }
        if (!inside)
            continue;
        const size_t dx = size_t(x0 - frame.left);
        if (d.depth == 24)
            std::copy_n(d.pixels + size_t(sy) * d.stride + 3 * size_t(x0), 3 * size_t(x1 - x0), row + 3 * dx);
        else
            for (int32_t x = x0; x < x1; ++x)
                PixelAt(d, x, int32_t(sy), row + 3 * (dx + size_t(x - x0)));
        // Mask rows are exactly d.width bytes long, one byte a pixel, whereas pixel rows step by
        // d.stride; the two offsets must not be mixed.
        if (withMask)
            std::copy_n(d.mask + size_t(sy) * size_t(d.width) + x0, size_t(x1 - x0), out.MaskRow(y) + dx);
    }
    return FromBuffer(std::move(out));
}

// `top` drawn over `canvas` (same size), blended by top's mask plane when it has one.
ExportBitmap DrawOver(IBitmap* canvas, IBitmap* top)
{
    const BitmapData c = DataOf(canvas);
    const BitmapData t = DataOf(top);
    // The new buffer gets no mask plane, so a caller that wants one in the result has to set it
    // after drawing.
    PixelBuffer out;
    Check(out.Allocate(c.width, c.height, PixelFormat::Bgr24));
    for (int32_t y = 0; y < c.height; ++y)
    {
        uint8_t* row = out.Row(y);
        for (int32_t x = 0; x < c.width; ++x)
        {
            uint8_t under[3], over[3];
            PixelAt(c, x, y, under);
            // The canvas decides the size; where `top` is smaller, the canvas pixel is taken
            // unchanged.
            if (x < t.width && y < t.height)
            {
                PixelAt(t, x, y, over);
                // Without a mask plane `top` covers fully. The 127 rounds the division to the
                // nearest value: over 200, under 100 and a mask of 128 give (25600 + 12700 + 127)
                // / 255 = 150.
                const int a = t.mask ? t.mask[size_t(y) * size_t(t.width) + x] : 255;
                for (int k = 0; k < 3; ++k)
                    row[3 * size_t(x) + k] = uint8_t((over[k] * a + under[k] * (255 - a) + 127) / 255);
            }
            else
                std::copy_n(under, 3, row + 3 * size_t(x));
        }
    }
    return FromBuffer(std::move(out));
}

ExportBitmap FilledCanvas(int32_t width, int32_t height, COLORREF colour)
{
    PixelBuffer out;
    Check(out.Allocate(width, height, PixelFormat::Bgr24));
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = out.Row(y);
        for (int32_t x = 0; x < width; ++x)
        {
            row[3 * size_t(x)] = uint8_t(colour >> 16);
            row[3 * size_t(x) + 1] = uint8_t(colour >> 8);
            row[3 * size_t(x) + 2] = uint8_t(colour);
        }
    }
    return FromBuffer(std::move(out));
}

// Exact comparison is enough: a value slightly off merely takes the full crop path. A crop with
// `fit` set is no identity even at scale 1, since its proportions can still narrow the frame.
bool IsIdentity(const CropScale& cs)
{
    return cs.x == 0.0 && cs.y == 0.0 && cs.scale == 1.0 && !cs.fit;
}

// The largest rectangle of w:h proportions centred inside `r`.
RECT FitInsideRect(const RECT& r, int64_t w, int64_t h)
{
    // Proportions without a positive side cannot be fitted, so `r` comes back whole.
    const int64_t rw = int64_t(r.right) - r.left, rh = int64_t(r.bottom) - r.top;
    if (w <= 0 || h <= 0)
        return r;
    // Full width is tried first, then full height if that is too tall. For 400 × 300 and 1:1, fh
    // would be 400, so fh becomes 300 and fw 300, centred from 50 to 350. Divisions round down, so
    // extreme proportions can leave a side of 0.
    int64_t fw = rw, fh = rw * h / w;
    if (fh > rh)
    {
        fh = rh;
        fw = rh * w / h;
    }
    RECT out;
    out.left = LONG(r.left + (rw - fw) / 2);
    out.top = LONG(r.top + (rh - fh) / 2);
    out.right = LONG(out.left + fw);
    out.bottom = LONG(out.top + fh);
    return out;
}
} // namespace

// Inverts the crop: `r` is where the picture lands in a view of the picture's own size, and the
// frame is that view expressed in picture pixels. With a width of 400 and `r` running from -100 to
// 700, rw is 800, left is 50 and right is 400 × 500 / 800 = 250.
bool ExportCropFrame(int32_t width, int32_t height, const CropScale& cs, RECT& frame)
{
    if (width <= 0 || height <= 0)
        return false;
    const RECT r = cs.ApplyToRect(RECT{0, 0, width, height});
    const int64_t rw = int64_t(r.right) - r.left, rh = int64_t(r.bottom) - r.top;
    if (rw <= 0 || rh <= 0)
        return false;
    const int64_t W = width, H = height;
    int64_t left = -(W * r.left / rw), right = W * (W - r.left) / rw;
    int64_t top = -(H * r.top / rh), bottom = H * (H - r.top) / rh;
    // A very small `r` magnifies the quotients beyond 32 bits; they are clamped instead of
    // wrapping round.
    const auto clampLong = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    frame = RECT{clampLong(left), clampLong(top), clampLong(right), clampLong(bottom)};
    if (cs.fit && cs.fitWidth > 0 && cs.fitHeight > 0)
    {
        const int64_t large = std::max(cs.fitWidth, cs.fitHeight),
                      small = std::min(cs.fitWidth, cs.fitHeight);
        // The fit sides are turned to match the picture, with a square one treated as upright. A
        // 4000 × 3000 frame of a picture that size, with sides 2 and 3, is fitted as 3:2: the
        // height becomes 2666 and the frame runs from 167 to 2833.
        frame = height < width ? FitInsideRect(frame, large, small) : FitInsideRect(frame, small, large);
    }
    return true;
}

int ExportJpegReduction(int32_t width, int32_t height, const CropScale& cs, int targetWidth, int targetHeight)
{
    RECT frame{0, 0, width, height};
    if (targetWidth <= 0 || targetHeight <= 0 ||
        (!IsIdentity(cs) && !ExportCropFrame(width, height, cs, frame)))
        return 1;
    // Only the part surviving the cut counts, not the whole frame. A 6000 × 4000 picture for a
    // 1000 × 1000 target is cut to 4000 × 4000; an eighth leaves 500, too few, and a quarter
    // leaves exactly 1000, so the answer is 4.
    const RECT cut = FitInsideRect(RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top},
                                   targetWidth, targetHeight);
    const int64_t cw = int64_t(cut.right) - cut.left, ch = int64_t(cut.bottom) - cut.top;
    for (int d : {8, 4, 2})
        if (cw / d >= targetWidth && ch / d >= targetHeight)
            return d;
    return 1;
}

// The identity crop hands back the same bitmap with another reference, not a copy, so changing the
// result would change the caller's picture too.
ExportBitmap CropBitmapToView(IBitmap* bitmap, const CropScale& cs)
{
    if (!bitmap)
        return {};
    if (IsIdentity(cs))
        return ExportBitmap(bitmap);
    LONG w = 0, h = 0;
    Check(bitmap->GetWidth(&w));
    Check(bitmap->GetHeight(&h));
    RECT frame;
    if (!ExportCropFrame(w, h, cs, frame))
        return {};
    if (frame.right <= frame.left || frame.bottom <= frame.top)
        return {};
    return ExtractRect(bitmap, frame, 0xFFFFFF);
}

ExportBitmap CropBitmapWithFill(IBitmap* bitmap, const CropScale& cs, COLORREF fill)
{
    if (!bitmap)
        return {};
    if (IsIdentity(cs))
        return ExportBitmap(bitmap);
    LONG w = 0, h = 0;
    Check(bitmap->GetWidth(&w));
    Check(bitmap->GetHeight(&h));
    RECT frame;
    if (!ExportCropFrame(w, h, cs, frame) || frame.right - frame.left < 1 || frame.bottom - frame.top < 1)
        return {};
    return ExtractRect(bitmap, frame, fill);
}

// Only one composition takes place: a background comes first, and with one present `transparency`
// is not looked at. Without a background, `transparency.use` decides whether the mask is blended
// in or travels on as a plane.
ExportBitmap PrepareExportBitmap(IBitmap* image, IBitmap* mask, IBitmap* background, const CropScale& cs,
                                 bool keepSize, int targetWidth, int targetHeight, bool resize,
                                 const VARIANT& toneLut, const SharpenValues& sharpen, COLORREF fill,
                                 const ExportTransparency& transparency,
                                 const ExportBackgroundRenderer& overBackground,
                                 const ExportColourConverter& toSrgb)
{
    if (!image)
        return {};
    // A picture without a background leaves in sRGB as well: converted before anything of
    // another space (a fill, a transparency colour) joins it, or after the cut and resize of a
    // picture alone, which needs the conversion of the target's few pixels only.
    const bool convert = !background && toSrgb;
    if (!background && !mask && !transparency.use && toneLut.vt == VT_EMPTY && !sharpen.on && !keepSize)
    {
        // Nothing is drawn or changed in place: the crop and the cut to the target's proportions
        // are one extract from the picture itself, without a full-size copy first (the same
        // pixels: the cut lies inside the crop's frame).
        BitmapData d;
        if (FAILED(image->GetData(&d)) || d.width <= 0 || d.height <= 0 || (d.depth != 24 && d.depth != 8))
            return {};
        RECT frame{0, 0, d.width, d.height};
        if (!IsIdentity(cs) && (!ExportCropFrame(d.width, d.height, cs, frame) ||
                                frame.right - frame.left < 1 || frame.bottom - frame.top < 1))
            return {};
        const RECT cut = FitInsideRect(RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top},
                                       targetWidth, targetHeight);
        // The cut is relative to the frame, so the frame's corner is added back to reach picture
        // coordinates. An uncropped 600 × 400 picture for a square target gives the part from 100
        // to 500 across.
        const RECT part{frame.left + cut.left, frame.top + cut.top, frame.left + cut.right,
                        frame.top + cut.bottom};
        // A part reaching past the picture takes the fill, which is no colour of the job's space.
        if (!convert || (part.left >= 0 && part.top >= 0 && part.right <= d.width && part.bottom <= d.height))
        {
            ExportBitmap result = ExtractRect(image, part, fill);
            if (resize)
                Check(result->ResizeAlt(targetWidth, targetHeight, 24));
            if (convert && !(result = toSrgb(result.Get())))
                return {};
            return result;
        }
    }
    // The steps below set masks and apply tables in place, and an identity crop returns its input.
    // Working on a copy keeps those changes out of the caller's image.
    ExportBitmap copy = CreateBitmap();
    if (FAILED(copy->CopyFrom(image)))
        return {};
    if (convert && !(copy = toSrgb(copy.Get())))
        return {};
    LONG cw = 0, ch = 0;
    copy->GetWidth(&cw);
    copy->GetHeight(&ch);
    if (cw <= 0 || ch <= 0)
        return {};
    ExportBitmap work = CropBitmapWithFill(copy.Get(), cs, fill);
    copy.Reset();
    if (!work)
        return {};
    LONG w = 0, h = 0;
    Check(work->GetWidth(&w));
    Check(work->GetHeight(&h));

    if (background && overBackground)
    {
        // The picture over its background, each drawn from its own colour space.
        work = overBackground(work.Get(), background);
        if (!work)
            return {};
        // The mask is attached after drawing, so it travels with the result and does not blend the
        // picture with its background.
        if (mask)
            Check(work->SetMask(mask));
    }
    else if (background)
    {
        // The picture over its background scaled to the picture's size.
        ExportBitmap under = CreateBitmap();
        Check(under->CopyFrom(background));
        // DrawOver walks both bitmaps pixel by pixel, so the background must first have the size
        // of the cropped picture.
        Check(under->ResizeAlt(w, h, 24));
        work = DrawOver(under.Get(), work.Get());
        if (mask)
            Check(work->SetMask(mask));
    }
    else if (mask || transparency.use)
    {
        ExportBitmap canvas = FilledCanvas(w, h, transparency.use ? transparency.colour : 0xFFFFFF);
        if (transparency.use)
        {
            // Set before drawing, the mask blends the picture into the transparency colour; the
            // drawn result then carries no mask plane.
            if (mask)
                Check(work->SetMask(mask));
            work = DrawOver(canvas.Get(), work.Get());
        }
        else
        {
            // The picture's own mask plane is removed first, so DrawOver takes each pixel in full
            // strength and the separate mask becomes the only one.
            ExportBitmap opaque = CreateBitmap();
            Check(opaque->CopyFrom(work.Get()));
            Check(opaque->RemoveMask());
            work = DrawOver(canvas.Get(), opaque.Get());
            Check(work->SetMask(mask));
        }
    }

    // The table and the sharpening run on the composed bitmap, so they affect a background or
    // canvas colour as well as the picture.
    if (toneLut.vt != VT_EMPTY)
    {
        ComPtr<ILutSource> lut;
        Check(work.As(lut));
        Check(lut->ApplyTable(&toneLut));
    }
    if (sharpen.on)
    {
        ComPtr<IBitmap2> b2;
        Check(work.As(b2));
        Check(b2->Sharpen(USHORT(sharpen.kernel), USHORT(sharpen.strength)));
    }
    // With keepSize the result has the size of the crop: neither the target's proportions nor
    // `resize` apply.
    if (keepSize)
        return work;

    const RECT cut = FitInsideRect(RECT{0, 0, w, h}, targetWidth, targetHeight);
    ExportBitmap result = ExtractRect(work.Get(), cut, 0xFFFFFF);
    work.Reset();
    if (resize)
        Check(result->ResizeAlt(targetWidth, targetHeight, 24));
    return result;
}

bool WriteExportFile(const QString& path, const QByteArray& bytes)
{
    if (WriteCheck() && !WriteCheck()(path))
        return false;
    // A disk error is thrown because it would hit the next files as well; any other error concerns
    // this file alone and returns false.
    const int error = CreateExportFile(path, bytes);
    if (IsDiskWriteError(error))
        throw ExportWriteError(error, path);
    return error == 0;
}

void SetExportWriteCheck(std::function<bool(const QString& path)> check)
{
    WriteCheck() = std::move(check);
}

// `out` is assigned only on success, and a failed encode leaves it as it was. The resolution is
// used for JPEG only.
bool EncodeBitmapBytes(IBitmap* bitmap, int typeCode, int second, int resolution, QByteArray& out)
{
    if (!bitmap)
        throw _com_error(E_POINTER);
    std::vector<uint8_t> bytes;
    if (typeCode == kSaveJpeg)
    {
        ExportBitmap source(bitmap);
        if (second == 8)
        {
            LONG w = 0, h = 0;
            bitmap->GetWidth(&w);
            bitmap->GetHeight(&h);
            // The change to 8 bits is made on a copy at unchanged size, so the caller's bitmap
            // keeps its depth.
            source = CreateBitmap();
            if (FAILED(source->CopyFrom(bitmap)) || FAILED(source->Resize(w, h, 8)))
                return false;
        }
        if (FAILED(EncodeBitmapFile(source.Get(), EncodedFileKind::Jpeg, 90, bytes)))
            return false;
        // The resolution goes into the JFIF header: units 1 (dots per inch) and both densities.
        if (resolution > 0 && bytes.size() > 18 && bytes[2] == 0xFF && bytes[3] == 0xE0 &&
            std::equal(bytes.begin() + 6, bytes.begin() + 11, "JFIF"))
        {
            // The comparison above covers five bytes, "JFIF" and its closing zero. Densities are
            // stored high byte first: 300 becomes 1 and 44, once across and once down.
            bytes[13] = 1;
            bytes[14] = uint8_t(resolution >> 8);
            bytes[15] = uint8_t(resolution);
            bytes[16] = uint8_t(resolution >> 8);
            bytes[17] = uint8_t(resolution);
        }
    }
    else if (typeCode == kSavePng)
    {
        if (FAILED(EncodeBitmapFile(bitmap, EncodedFileKind::Png, 0, bytes)))
            return false;
    }
    else
        return false;
    out = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return true;
}

// Encoding finishes before the file is created, so a bitmap that cannot be encoded leaves no empty
// file behind.
bool SaveBitmapFile(const QString& path, IBitmap* bitmap, int typeCode, int second, int resolution)
{
    QByteArray bytes;
    if (!EncodeBitmapBytes(bitmap, typeCode, second, resolution, bytes))
        return false;
    return WriteExportFile(path, bytes);
}
