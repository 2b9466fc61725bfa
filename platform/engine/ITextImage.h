// The text-element interfaces of the imaging engine: text with a caret and a selection,
// character-format runs and paragraph formats, measuring and hit testing against a mapping,
// drawing, and change events through an observer list. Identifiers are this project's own.
//
// Measuring and drawing calls take a device handle (`TextDevice`) that the installed text
// layout understands (see TextLayout.h): under Qt an active QPainter*, or null for the screen's
// metrics. The engine itself draws nothing and knows no user-interface toolkit.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/engine/IGraphic.h"
#include "platform/win/Geometry.h"
#include "platform/win/Types.h"

#include <cstdint>

namespace jvxImage
{
/// Where an element is laid out (48 bytes, exchanged with the engine as they stand): a length
/// units code (then 4 bytes of padding), the centre (y grows downward), the unrotated size and
/// the rotation in turns, counter-clockwise, of which only the fractional part counts. The
/// default frame is relative (units 2) at (0, 0), 1 x 1, not rotated.
struct TJvxFrame
{
    LONG units = 2;
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    double rotation = 0;
};
static_assert(sizeof(TJvxFrame) == 48);

/// The opaque device of measuring and drawing calls.
using TextDevice = void*;

// The 96-byte character-format record: LONG size (96), LONG mask, then the members below.
inline constexpr LONG CharFormatSize = 96;
inline constexpr LONG CFM_EFFECTS = 0x01;  // LONG at offset 8: CFE_ bits
inline constexpr LONG CFM_COLOUR = 0x02;   // LONG at offset 12: 0x00BBGGRR
inline constexpr LONG CFM_SCALE = 0x04;    // double at offset 16: size relative to the text size
inline constexpr LONG CFM_FACE = 0x08;     // 32 UTF-16 units at offset 28, 0-terminated
inline constexpr LONG CFM_CODEPAGE = 0x40; // WORD at offset 24: the code page of typed text
inline constexpr LONG CFE_BOLD = 0x01;
inline constexpr LONG CFE_ITALIC = 0x02;
inline constexpr LONG CFE_UNDERLINE = 0x04;

// The 16-byte paragraph-format record: LONG size (16), LONG mask, LONG alignment, LONG indent.
inline constexpr LONG ParaFormatSize = 16;
inline constexpr LONG PFM_ALIGNMENT = 0x01; // 0 left, 1 centre, 2 right
inline constexpr LONG PFM_INDENT = 0x02;    // left indent in device units

/// The 16-byte text-size record: LONG unit at offset 0, double value at offset 8. Unit 0 is an
/// absolute size in the frame's device units, unit 2 a fraction of the frame's height.
inline constexpr LONG TextSizeAbsolute = 0;
inline constexpr LONG TextSizeFrameFraction = 2;

/// The element's change notifications.
struct IImageEvents : IUnknown
{
    PW_INTERFACE(IUnknown, 0x6c1f3a52, 0x0b7e, 0x4d0f, 0x9a, 0x31, 0x5e, 0x22, 0x7c, 0x80, 0x14, 0xd3);
    /// After every change of the element's content or look (text, formats, size, fit).
    virtual void OnChanged() = 0;
    /// The element's frame moved or resized (text elements do not send it).
    virtual void OnFrameChanged() = 0;
    /// The element is being closed (text elements do not send it).
    virtual void OnClosing() = 0;

protected:
    ~IImageEvents() = default;
};

/// The observer list of an element (in place of a connection point).
struct IImageEventSource : IUnknown
{
    PW_INTERFACE(IUnknown, 0x1a7d8e60, 0x5f41, 0x4e02, 0x8b, 0x6c, 0x2d, 0x91, 0x03, 0xa4, 0x77, 0x1e);
    /// Adds a sink (a reference is kept) and gives its cookie (never 0).
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    /// Removes the sink of the cookie; CONNECT_E_NOCONNECTION-like E_INVALIDARG when unknown.
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IImageEventSource() = default;
};

/// Run positions, one after another.
struct ITextRange : IUnknown
{
    PW_INTERFACE(IUnknown, 0x93b0c2d4, 0x21aa, 0x4a67, 0xb1, 0x0e, 0x6f, 0x4c, 0x55, 0x9d, 0x02, 0x38);
    /// Gives up to `count` (only 1 is supported) further run positions; `fetched` says how many;
    /// S_FALSE at the end.
    virtual HRESULT Next(LONG count, LONG* position, LONG* fetched) = 0;

protected:
    ~ITextRange() = default;
};

/// The text, its caret and selection, formats, and measuring. The text always ends with one
/// paragraph mark (13) that cannot be deleted: a length of 1 is an empty text, and the caret
/// runs from 0 to length - 1.
struct ITextImage : IUnknown
{
    PW_INTERFACE(IUnknown, 0x0d4e5f17, 0x8c2b, 0x4f3a, 0xa7, 0x11, 0x3b, 0x6e, 0x90, 0x25, 0xc4, 0x5a);

    virtual HRESULT GetLength(LONG* count) = 0;
    virtual HRESULT GetCaret(LONG* position) = 0;
    /// Clamped to 0 ... length - 1.
    virtual HRESULT SetCaret(LONG position) = 0;
    /// The selection's two ends, kept as given (not ordered), clamped to 0 ... length - 1.
    virtual HRESULT GetSelStart(LONG* position) = 0;
    virtual HRESULT SetSelStart(LONG position) = 0;
    virtual HRESULT GetSelEnd(LONG* position) = 0;
    virtual HRESULT SetSelEnd(LONG position) = 0;
    /// The format of text typed next: the members the record's mask names are set.
    virtual HRESULT SetCaretFormat(const BYTE record[96]) = 0;
    virtual HRESULT GetCaretFormat(BYTE record[96]) = 0;
    /// Fills the masked members with the format of the range's first character.
    virtual HRESULT GetRangeFormat(LONG start, LONG count, BYTE record[96]) = 0;
    /// Sets the masked members on the range (count -1: to the end).
    virtual HRESULT SetRangeFormat(LONG start, LONG count, const BYTE record[96]) = 0;
    virtual HRESULT GetText(LONG start, LONG count, BSTR* text) = 0;
    /// Inserts at the caret in the caret format and moves the caret behind the insertion.
    virtual HRESULT InsertText(const OLECHAR* text, LONG count) = 0;
    /// Removes the characters (never the final paragraph mark).
    virtual HRESULT DeleteRange(LONG start, LONG length) = 0;

    // Measuring: the device, the mapping's bounds, its frame and a reserved 0; results in
    // device pixels.
    virtual HRESULT GetLineCount(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                                 LONG* count) = 0;
    /// The line of a position (from 1) and the distance from one line to the next.
    virtual HRESULT GetCaretLine(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                                 LONG position, LONG* line, LONG* advance) = 0;
    /// The caret rectangle before the character at `position`, one pixel wide.
    virtual HRESULT GetCharRect(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                                LONG position, RECT* rect) = 0;
    /// The character under a point (the nearest on its line) and its rectangle.
    virtual HRESULT HitTest(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                            POINT point, LONG* position, RECT* rect) = 0;
    /// How drawing shows the selection (TextSelectionStyle): 0 not at all, 1 (the default) the
    /// selected characters inverted, 2 an inverted border around them; kept as given.
    virtual HRESULT GetSelStyle(LONG* style) = 0;
    virtual HRESULT SetSelStyle(LONG style) = 0;

protected:
    ~ITextImage() = default;
};

struct ITextImage2 : IUnknown
{
    PW_INTERFACE(IUnknown, 0x4f0c2a91, 0x7e3d, 0x4b18, 0x96, 0x5a, 0x0c, 0x3f, 0xd2, 0x61, 0x8e, 0x07);
    /// The line of a position (from 1) and that line's rectangle.
    virtual HRESULT GetCaretLineRect(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                                     LONG position, LONG* line, RECT* rect) = 0;

protected:
    ~ITextImage2() = default;
};

struct ITextFormat : IUnknown
{
    PW_INTERFACE(IUnknown, 0x7b5e19c3, 0x3d02, 0x4c6e, 0x8f, 0x44, 0x1a, 0x7b, 0x60, 0xe9, 0x35, 0x2c);
    /// True: the text is scaled to fit its frame; false: laid out at its size, unwrapped.
    virtual HRESULT GetFitToFrame(VARIANT_BOOL* fit) = 0;
    virtual HRESULT SetFitToFrame(VARIANT_BOOL fit) = 0;
    virtual HRESULT GetTextSize(BYTE record[16]) = 0;
    virtual HRESULT SetTextSize(const BYTE record[16]) = 0;
    /// The rectangle the whole laid-out text occupies.
    virtual HRESULT GetLayoutRect(TextDevice dc, const RECT* bounds, const TJvxFrame* frame, LONG reserved,
                                  RECT* rect) = 0;
    /// The positions in start ... start + count where a new format run begins (the first is
    /// `start` itself); `flags` -1.
    virtual HRESULT GetRuns(LONG start, LONG count, LONG flags, ITextRange** runs) = 0;

protected:
    ~ITextFormat() = default;
};

struct ITextLayout : IUnknown
{
    PW_INTERFACE(IUnknown, 0x2e96b4a8, 0x6c17, 0x4d85, 0x9e, 0x03, 0x71, 0x5d, 0x2b, 0xc8, 0x4a, 0x90);
    /// The format of the paragraph holding `position`.
    virtual HRESULT GetParaFormat(LONG position, LONG count, BYTE record[16]) = 0;
    /// Sets the masked members on every paragraph the range touches.
    virtual HRESULT SetParaFormat(LONG position, LONG count, const BYTE record[16]) = 0;

protected:
    ~ITextLayout() = default;
};

} // namespace jvxImage

/// A units code with two values and a trailing 0 (32 bytes): the origin, device origin and scale
/// of a mapping.
struct MappingVector
{
    LONG units = 0;
    double x = 0;
    double y = 0;
    double zero = 0;
};
static_assert(sizeof(MappingVector) == 32);

/// How a layout frame maps onto a window rectangle (184 bytes, passed to the engine by
/// address): the device rectangle in pixels, the layout's frame in its own units, the frame's
/// centre in layout units, the centre of the device rectangle in pixels and the layout units per
/// pixel. A layout point p maps to the pixel deviceOrigin + (p - origin) / scale.
struct CompositeMapping
{
    CompositeMapping() = default;
    /// The rectangle, frame units 1 at (0, 0) of 1 x 1 unrotated, origin units 1 at (0, 0),
    /// device origin (0, 0) and scale 1 x 1 (units 0).
    explicit CompositeMapping(const RECT& rect) : bounds(rect) {}

    RECT bounds{};
    jvxImage::TJvxFrame frame{1, 0, 0, 1, 1, 0};
    MappingVector origin{1, 0, 0, 0};
    MappingVector deviceOrigin{0, 0, 0, 0};
    MappingVector scale{0, 1, 1, 0};
    std::uint8_t reserved[24] = {};
};
static_assert(sizeof(CompositeMapping) == 184);

/// A mapping with the part of the device rectangle to draw and a 16-bit 0 (204 bytes), for
/// drawing. Packed to 4 bytes, as the engine takes it.
#pragma pack(push, 4)
struct ClippedMapping
{
    ClippedMapping(const CompositeMapping& m, const RECT& clipRect) : mapping(m), clip(clipRect) {}
    CompositeMapping mapping;
    RECT clip;
    std::uint16_t flag = 0;
};
#pragma pack(pop)
static_assert(sizeof(ClippedMapping) == 204);
using CompositeMappingClip = ClippedMapping;

/// A parent frame that may be absent (56 bytes: the present flag, padding, the frame).
struct OptionalFrame
{
    OptionalFrame() = default;
    explicit OptionalFrame(const jvxImage::TJvxFrame& f) : present(1), frame(f) {}
    std::int32_t present = 0;
    jvxImage::TJvxFrame frame;
};
static_assert(sizeof(OptionalFrame) == 56);

namespace jvxImage
{
/// Drawing of an element.
struct IImageDraw : IUnknown
{
    PW_INTERFACE(IUnknown, 0x58c9d0e2, 0x4a6b, 0x47f1, 0xbd, 0x72, 0x09, 0x8e, 0x3c, 0x15, 0x66, 0xaf);
    /// Draws the element (its selection included) within the mapping's clip.
    virtual HRESULT Draw(TextDevice dc, const ClippedMapping* mapping, const TJvxFrame* frame,
                         const OptionalFrame* parent, LONG reserved) = 0;

protected:
    ~IImageDraw() = default;
};
} // namespace jvxImage
