// GraphicValue: one graphic of a job (a bitmap with its transparency, or a vector picture), the
// engine element that shows it and its 16-byte content key.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IGraphic.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

/// The 16-byte identity of a graphic's content; all zero means not yet known.
using GraphicContentKey = std::array<uint8_t, 16>;

/// Makes the reduced copy that the graphic record stores beside a bitmap (the job's draft
/// budget); null when no reduced copy is stored.
using ReducedCopyMaker = std::function<ComPtr<jvxImage::IBitmap>(jvxImage::IBitmap* full)>;

/// The transparency of a bitmap graphic: a colour (0x00BBGGRR, -1 none) and a mask bitmap.
struct GraphicMask
{
    LONG color = -1;
    ComPtr<jvxImage::IBitmap> bitmap;
};

/// Copies share the engine objects, each copy holding its own references.
class GraphicValue
{
public:
    enum Kind : int32_t
    {
        kEmpty = 0,
        kBitmap = 1,
        kVector = 2,
    };

    /// Kind 0: no objects, key zero.
    GraphicValue() = default;
    /// Kind 1 without transparency (mask colour -1, no mask bitmap).
    GraphicValue(jvxImage::IBitmap* bitmap, const GraphicContentKey& key);
    /// Kind 1 with a mask bitmap and mask colour -1.
    GraphicValue(jvxImage::IBitmap* bitmap, jvxImage::IBitmap* mask, const GraphicContentKey& key);
    /// Kind 1 with a mask colour and no mask bitmap.
    GraphicValue(jvxImage::IBitmap* bitmap, LONG maskColor, const GraphicContentKey& key);
    /// Kind 1 with both a mask colour and a mask bitmap.
    GraphicValue(jvxImage::IBitmap* bitmap, const GraphicMask& mask, const GraphicContentKey& key);
    /// Kind 2.
    GraphicValue(jvxImage::IGraphic* graphic, const GraphicContentKey& key);
    // Every constructor of kind 1 or 2 creates the display element at once; an engine failure
    // (including an unregistered element class) throws _com_error with its HRESULT, E_POINTER
    // when the element lacks an interface, and nothing is constructed.

    Kind GetKind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == kEmpty; }
    /// The element that shows the picture; null for kind 0.
    const ComPtr<jvxImage::IImage>& Element() const { return m_element; }
    const ComPtr<jvxImage::IBitmap>& Bitmap() const { return m_bitmap; }
    const ComPtr<jvxImage::IGraphic>& Graphic() const { return m_graphic; }
    /// The transparent colour of a bitmap graphic, -1 for none.
    LONG MaskColor() const { return m_maskColor; }
    const ComPtr<jvxImage::IBitmap>& Mask() const { return m_mask; }
    /// The key as it is held now, without computing it.
    const GraphicContentKey& StoredKey() const { return m_key; }

    /// The stored key; when it is all zero, first the MD5 of the graphic record
    /// (GraphicRecord.h) written with the full bitmap and the reduced copy `reduce` makes, which
    /// the value then keeps. Kind 0 keeps a zero key. Engine failures throw _com_error.
    const GraphicContentKey& GetContentKey(const ReducedCopyMaker& reduce = {});

private:
    void MakeElement(IUnknown* content);

    Kind m_kind = kEmpty;
    ComPtr<jvxImage::IImage> m_element;
    ComPtr<jvxImage::IBitmap> m_bitmap;
    ComPtr<jvxImage::IGraphic> m_graphic;
    LONG m_maskColor = -1;
    ComPtr<jvxImage::IBitmap> m_mask;
    GraphicContentKey m_key{};
};

/// True when every byte of `key` is zero.
bool IsZeroKey(const GraphicContentKey& key);

/// The key of a graphic loaded from a named place: the MD5 of `prefix` with its terminating
/// zero byte, the UTF-16 code units of `name` (little-endian, no terminator) and, when `flag`
/// is given, its 4 little-endian bytes. One place and flag always give one key.
GraphicContentKey NamedContentKey(const char* prefix, const QString& name, const uint32_t* flag = nullptr);
