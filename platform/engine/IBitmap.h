// The bitmap interfaces of the imaging engine (jvxImage::IBitmap and its extensions) and the
// raster-processing callback interfaces the program implements. Identifiers are this project's own.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/storage/Interfaces.h"
#include "platform/win/Types.h"

#include <string>

namespace jvxImage
{
/// A colour as 0x00BBGGRR.
using COLORREF = DWORD;

/// Result of a load that found no picture it can read (LoadFile, LoadFromStream...).
/// IBitmap::SaveToStream: compress at the fastest level.
inline constexpr LONG kStreamSaveFast = 1;
/// IBitmap::SaveToStream: compress about as small as flags 0 with a quicker compressor. The
/// bytes differ from those of flags 0, which content keys are made from.
inline constexpr LONG kStreamSaveQuick = 2;

inline constexpr HRESULT E_NOT_A_PICTURE = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

struct IBitmapProcess;

/// Pixel access for the program's own adapters (Qt view, keyer): the rows stay valid until the
/// bitmap is changed or released.
struct BitmapData
{
    const BYTE* pixels = nullptr;
    size_t stride = 0;
    LONG width = 0;
    LONG height = 0;
    /// 24: BGR, 3 bytes a pixel; 8: grey.
    LONG depth = 24;
    /// Null without a mask plane; else width × height bytes, 255 opaque.
    const BYTE* mask = nullptr;
};

struct IBitmap : IUnknown
{
    PW_INTERFACE(IUnknown, 0x24933068, 0x033d, 0x458d, 0xbe, 0xd3, 0x32, 0x72, 0x3b, 0x6f, 0x5f, 0x43);

    /// Empties the bitmap (0 × 0, no mask, no extra data) and sets its flags (only 0 is defined).
    virtual HRESULT Init(LONG flags) = 0;
    virtual HRESULT GetWidth(LONG* width) = 0;
    virtual HRESULT GetHeight(LONG* height) = 0;
    /// Makes this bitmap an independent copy of `source` (pixels, mask, flags, extra data).
    virtual HRESULT CopyFrom(IBitmap* source) = 0;
    /// Loads a BMP, PNG, JPEG or TIFF file at the given depth (24, 8, or 0 for the file's own:
    /// grey files stay grey). S_OK when loaded; a failure code (E_NOT_A_PICTURE, a missing file's
    /// code) when the file is not a readable picture, and the bitmap is then unchanged.
    virtual HRESULT LoadFile(const OLECHAR* path, LONG depth) = 0;
    /// Loads a file fitted inside width × height (aspect kept, never enlarged); a JPEG is decoded
    /// at a reduced scale when that is enough. Results as LoadFile.
    virtual HRESULT LoadFileImage(const OLECHAR* path, LONG width, LONG height, LONG depth) = 0;
    /// Writes a JPEG file: quality 1-100, depth 24 (colour) or 8 (grey), sub-format 0 (4:2:0),
    /// 1 (4:4:4) or 2 (progressive 4:2:0). E_INVALIDARG for other values or an empty bitmap.
    virtual HRESULT SaveFile(const OLECHAR* path, LONG quality, LONG depth, LONG subFormat) = 0;
    /// Fast scaling in place (nearest pixel), to depth 24 or 8.
    virtual HRESULT Resize(LONG width, LONG height, LONG depth) = 0;
    /// Smooth scaling in place (area average when shrinking, bilinear when enlarging).
    virtual HRESULT ResizeAlt(LONG width, LONG height, LONG depth) = 0;
    /// Turns clockwise by a fraction of a turn: whole quarter turns are exact and swap the sides;
    /// other angles turn about the centre within the same size, corners filled white.
    virtual HRESULT Rotate(float turn) = 0;
    /// 1 when the picture came from a JPEG source (so re-encoding as JPEG suits it), else 0.
    virtual HRESULT GetJpegHint(SHORT* hint) = 0;
    /// Options of later stream saves: `extra` 1 writes the extra data, 0 leaves it out;
    /// `predictor` 0 stores rows as they are, 1 as differences to the left pixel, 2 to the
    /// average of the left and upper pixels. E_INVALIDARG for other values.
    virtual HRESULT SetStreamOptions(LONG extra, LONG predictor) = 0;
    /// Writes the stream form at the stream's position; it ends where it ends (no trailing data).
    /// `flags` 0, kStreamSaveFast for the quickest compression (the same form, larger), or
    /// kStreamSaveQuick (the same form, about as small as 0, quicker to write).
    virtual HRESULT SaveToStream(IStream* stream, LONG flags) = 0;
    /// Reads one stream form and stops right after it. E_NOT_A_PICTURE for a corrupt form or a
    /// short stream; the bitmap is then unchanged.
    virtual HRESULT LoadFromStream(IStream* stream, LONG flags) = 0;
    /// Takes the mask from `mask` (its grey values, scaled to this size when it differs).
    virtual HRESULT SetMask(IBitmap* mask) = 0;
    virtual HRESULT RemoveMask() = 0;
    /// Pixels of this colour (0x00BBGGRR) count as transparent; -1 for none.
    virtual HRESULT SetMaskColor(LONG color) = 0;
    virtual HRESULT GetHasMask(BOOL* hasMask) = 0;
    virtual HRESULT GetHasExtraData(BOOL* hasExtra) = 0;
    /// Feeds raster lines to `process` (Begin, every line, End); with flags bit 0 the lines the
    /// callback changed are written back. E_POINTER for a null callback.
    virtual HRESULT Process(IBitmapProcess* process, LONG flags) = 0;
    /// Keys the picture by hue into its mask. Every value is a fraction of a turn, or a fraction:
    /// key hue, hue half-width fully keyed, further soft width, saturation where keying starts,
    /// saturation of full keying. Hues wrap (a negative hue counts from the top), widths are
    /// taken without sign.
    virtual HRESULT HueKey(float hue, float angle1, float angle2, float fraction1, float fraction2) = 0;
    /// Pixel access (see BitmapData). E_POINTER for a null out pointer.
    virtual HRESULT GetData(BitmapData* data) = 0;

protected:
    ~IBitmap() = default;
};

struct IBitmap2 : IBitmap
{
    PW_INTERFACE(IBitmap, 0x40528e1a, 0x138c, 0x498a, 0x8f, 0xb1, 0x9c, 0xd4, 0x96, 0xd8, 0x7a, 0x57);

    /// Mirrors left to right.
    virtual HRESULT FlipX() = 0;
    /// Turns upside down (mirrors top to bottom).
    virtual HRESULT FlipY() = 0;
    /// Unsharp mask: kernel 3, 5 or 7 (others E_INVALIDARG), strength in percent (0-500).
    virtual HRESULT Sharpen(USHORT kernel, USHORT strength) = 0;

protected:
    ~IBitmap2() = default;
};

struct IBitmap3 : IBitmap2
{
    PW_INTERFACE(IBitmap2, 0xa0929e81, 0xdf96, 0x4ec3, 0x95, 0x62, 0x8c, 0x4c, 0xe3, 0x17, 0x21, 0x34);

    /// 1: keep the extra data (file metadata) through pixel changes; 0: changes drop it.
    virtual HRESULT SetLoadOption(LONG option) = 0;
    /// Reads a stream that holds either the engine's stream form or a whole picture file
    /// (BMP, PNG, JPEG, TIFF). Results as LoadFromStream.
    virtual HRESULT LoadFromStreamEx(IStream* stream, LONG flags) = 0;

protected:
    ~IBitmap3() = default;
};

struct IBitmap4 : IBitmap3
{
    PW_INTERFACE(IBitmap3, 0x2376ee28, 0xce9b, 0x4dba, 0xbd, 0x8d, 0x05, 0x47, 0x19, 0x7c, 0x1a, 0xa6);

    /// Changes colourfulness around each pixel's luma by `factor`, the correction's saturation
    /// factor: 0 unchanged, -1 grey, 1 doubled (-1 to 3; anything else or NaN is E_INVALIDARG).
    virtual HRESULT AdjustSaturation(float factor) = 0;

protected:
    ~IBitmap4() = default;
};

struct IRotateFill : IUnknown
{
    PW_INTERFACE(IUnknown, 0x9bf853b5, 0xe7d1, 0x403a, 0xad, 0x31, 0xef, 0x1b, 0x59, 0x4b, 0xa8, 0xb8);

    /// As IBitmap::Rotate, with the corners of a fine turn filled with `fill` (0x00BBGGRR).
    virtual HRESULT RotateFill(float turn, LONG flags, COLORREF fill) = 0;

protected:
    ~IRotateFill() = default;
};

struct ILutSource : IUnknown
{
    PW_INTERFACE(IUnknown, 0x137cad85, 0x5450, 0x478a, 0x99, 0x43, 0x65, 0xd0, 0xa5, 0xf3, 0x73, 0x92);

    /// Applies four 256-entry tone curves (master, red, green, blue): each channel c becomes
    /// curve_c[master[c]]. `table` is VT_ARRAY | VT_UI1 holding 256 × 4 bytes (dimensions
    /// 256 and 4, or one of 1024), the curves one after the other. E_INVALIDARG for anything
    /// else, E_POINTER for null.
    virtual HRESULT ApplyTable(const VARIANT* table) = 0;

protected:
    ~ILutSource() = default;
};

struct IKeyerSettings : IUnknown
{
    PW_INTERFACE(IUnknown, 0x6db8bc33, 0xd3ba, 0x4e1d, 0x93, 0x86, 0x58, 0xf2, 0xcb, 0x96, 0x72, 0x61);

    /// Keys the bitmap with a keyer settings text: the matte becomes its mask and spill is
    /// suppressed in its pixels. A bad text keys with the keyer's defaults.
    virtual HRESULT ApplyKeyerSettings(const char* settings) = 0;

protected:
    ~IKeyerSettings() = default;
};

struct IKeyerSamples : IUnknown
{
    PW_INTERFACE(IUnknown, 0xa38cec4d, 0xc5af, 0x440d, 0xad, 0x14, 0x2f, 0x40, 0x2b, 0x01, 0x2f, 0xff);

    /// Applies protect (`opaque`) and garbage areas to the mask: groups of five integers
    /// (shape 0 rectangle or 1 ellipse, left, top, right, bottom in thousandths of the width and
    /// height). A non-zero `turn` says the areas were drawn before the picture was turned by that
    /// fraction of a turn; they are turned with it. Malformed groups are skipped.
    virtual HRESULT ApplyKeyerSamples(const char* opaque, const char* garbage, float turn) = 0;

protected:
    ~IKeyerSamples() = default;
};

/// The program's bitmap-processing callback: its name, its parameters and two notifications.
struct IBitmapProcess : IUnknown
{
    PW_INTERFACE(IUnknown, 0x408ffa5e, 0xd918, 0x4586, 0x92, 0x81, 0x43, 0x99, 0x0f, 0x47, 0xee, 0x12);

    virtual HRESULT GetName(std::u16string* name) = 0;
    /// The value of parameter `index` (an empty VARIANT when there is no such parameter).
    virtual HRESULT GetParameter(LONG index, VARIANT* value) = 0;
    /// Before the first line.
    virtual HRESULT BeginProcess() = 0;
    /// After the last line.
    virtual HRESULT EndProcess() = 0;

protected:
    ~IBitmapProcess() = default;
};

/// The raster part of a processing callback. The engine asks for the first line, the line
/// format (kind 2: 24-bit BGR, 1: 8-bit grey; order 1: top-down, 0: bottom-up; mode 0) and the
/// number of lines (0: all), then calls ProcessLine with each line as a block: a 16-bit byte count
/// followed by that many pixel bytes. A failed ProcessLine ends the processing with its result.
struct IBitmapProcessRaster : IUnknown
{
    PW_INTERFACE(IUnknown, 0xcdcbfda0, 0xa9d9, 0x4dd1, 0xb9, 0x36, 0x0a, 0x58, 0x58, 0x32, 0xab, 0x6e);

    virtual HRESULT GetStartLine(LONG* line) = 0;
    virtual HRESULT GetRasterFormat(LONG* kind, LONG* order, LONG* mode) = 0;
    virtual HRESULT GetLineCount(LONG* count) = 0;
    virtual HRESULT ProcessLine(LONG line, BYTE* block) = 0;

protected:
    ~IBitmapProcessRaster() = default;
};
} // namespace jvxImage
