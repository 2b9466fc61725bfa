// GraphicValue construction, its display element and its content key.
#include "shared/design/GraphicValue.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/design/GraphicRecord.h"
#include "shared/foundation/Md5.h"

#include <algorithm>
#include <cstring>

GraphicValue::GraphicValue(jvxImage::IBitmap* bitmap, const GraphicContentKey& key)
    : GraphicValue(bitmap, GraphicMask{}, key)
{
}

GraphicValue::GraphicValue(jvxImage::IBitmap* bitmap, jvxImage::IBitmap* mask, const GraphicContentKey& key)
    : GraphicValue(bitmap, GraphicMask{-1, mask}, key)
{
}

GraphicValue::GraphicValue(jvxImage::IBitmap* bitmap, LONG maskColor, const GraphicContentKey& key)
    : GraphicValue(bitmap, GraphicMask{maskColor, nullptr}, key)
{
}

// The three shorter bitmap constructors delegate here, so kind, mask and key are set in one place.
// If MakeElement throws, the members built so far are destroyed and give up what they hold.
GraphicValue::GraphicValue(jvxImage::IBitmap* bitmap, const GraphicMask& mask, const GraphicContentKey& key)
    : m_kind(kBitmap), m_bitmap(bitmap), m_maskColor(mask.color), m_mask(mask.bitmap), m_key(key)
{
    MakeElement(bitmap);
}

GraphicValue::GraphicValue(jvxImage::IGraphic* graphic, const GraphicContentKey& key)
    : m_kind(kVector), m_graphic(graphic), m_key(key)
{
    MakeElement(graphic);
}

void GraphicValue::MakeElement(IUnknown* content)
{
    // The object is held as plain IUnknown until OleRun has put it into its running state; only
    // then is it asked for IImage.
    ComPtr<IUnknown> object;
    ComCheck(CoCreateInstance(jvxImage::CLSID_ImageElement, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                              object.ReleaseAndGetVoidAddress()));
    ComCheck(OleRun(object.Get()));
    ComPtr<jvxImage::IImage> element = object.As<jvxImage::IImage>();
    if (!element)
        _com_issue_error(E_POINTER);
    ComCheck(element->SetContent(content));
    // Assigned last, so m_element never holds an element that refused its content.
    m_element = std::move(element);
}

// `reduce` matters only on the call that computes the key; later calls return the kept key
// whatever they pass. If the digest throws, m_key stays zero and the next call tries again.
const GraphicContentKey& GraphicValue::GetContentKey(const ReducedCopyMaker& reduce)
{
    // A value built with a key keeps it: the job file builds the values it loads with keys of
    // its own making, and only values built without one are hashed, once.
    if (IsZeroKey(m_key) && m_kind != kEmpty)
        m_key = GraphicRecordDigest(*this, reduce);
    return m_key;
}

bool IsZeroKey(const GraphicContentKey& key)
{
    return std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0; });
}

GraphicContentKey NamedContentKey(const char* prefix, const QString& name, const uint32_t* flag)
{
    MD5 md5;
    md5.Init();
    // The + 1 hashes the terminating zero too, which marks where the prefix ends: prefix "A" with
    // name "B" feeds the bytes 41 00 42 00.
    md5.Update(prefix, std::strlen(prefix) + 1);
    for (const QChar c : name)
    {
        const uint16_t unit = c.unicode();
        const uint8_t bytes[2] = {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
        md5.Update(bytes, 2);
    }
    // A null flag adds nothing, while a flag of 0 adds four zero bytes, so the two cases hash
    // different input.
    if (flag)
    {
        const uint8_t bytes[4] = {static_cast<uint8_t>(*flag), static_cast<uint8_t>(*flag >> 8),
                                  static_cast<uint8_t>(*flag >> 16), static_cast<uint8_t>(*flag >> 24)};
        md5.Update(bytes, 4);
    }
    uint8_t digest[16];
    md5.Final(digest);
    GraphicContentKey key;
    std::memcpy(key.data(), digest, key.size());
    return key;
}
