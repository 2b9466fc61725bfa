// ImageCache: the entries, their lazy processing (rotation, keying, correction) and eviction.
#include "plenwick/images/cache/ImageCache.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/engine/Engine.h"
#include "plenwick/images/cache/ImageCacheLogInternal.h"
#include "shared/imaging/LUT.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using jvxImage::IBitmap;

namespace
{
// Limits what extra data adds to an estimate: a cost of 300 grows by 300, while a cost of
// 3,000,000 grows by 524,288.
constexpr uint32_t kExtraDataCostCap = 524288;
constexpr jvxImage::COLORREF kWhite = 0x00FFFFFF;

// The unsigned value of a key made of one to ten decimal digits.
bool DigitKeyValue(const QString& key, uint64_t& value)
{
    // Ten digits reach at most 9,999,999,999, so the 64-bit accumulation below cannot overflow.
    if (key.isEmpty() || key.size() > 10)
        return false;
    value = 0;
    for (QChar c : key)
    {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + static_cast<uint64_t>(c.unicode() - u'0');
    }
    // "4294967296" passes the length check but fails here, so the comparison treats it as text.
    return value <= 0xFFFFFFFFull;
}

// An enabled key counts even when it leads to no keyed picture, so such an entry still gets its
// own processed copy.
bool NeedsProcessing(const ImageCacheEntry& entry)
{
    return !entry.colorCorrect.IsNeutral() || entry.chromaKey.enabled || entry.rotation != 0;
}

// The remainder with the sign of the dividend, as a fraction of a turn.
float TurnFraction(int degrees)
{
    // fmod turns 370 into 10/360 and leaves -10 as -10/360; it is not lifted to 350/360.
    return static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0) / 360.0);
}
} // namespace

uint32_t EstimateBitmapCost(IBitmap* bitmap)
{
    if (!bitmap)
        return 0;
    LONG width = 0;
    LONG height = 0;
    // A failed or negative dimension makes the whole estimate 0, because both additions below
    // derive from the product.
    if (FAILED(bitmap->GetWidth(&width)) || width < 0)
        width = 0;
    if (FAILED(bitmap->GetHeight(&height)) || height < 0)
        height = 0;
    // Unsigned 32-bit arithmetic, as the estimate is defined; it wraps for giant pictures.
    uint32_t cost = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3u;
    BOOL flag = FALSE;
    if (SUCCEEDED(bitmap->GetHasExtraData(&flag)) && flag)
        cost += std::min(cost, kExtraDataCostCap);
    flag = FALSE;
    // The mask share comes after the extra data and includes it: 300 becomes 600, then 800.
    if (SUCCEEDED(bitmap->GetHasMask(&flag)) && flag)
        cost += cost / 3;
    return cost;
}

bool ImageCacheKeyLess::operator()(const QString& a, const QString& b) const
{
    uint64_t va = 0;
    uint64_t vb = 0;
    const bool na = DigitKeyValue(a, va);
    const bool nb = DigitKeyValue(b, vb);
    if (na && nb)
    {
        if (va != vb)
            return va < vb;
        return a < b; // "7" and "007": equal numbers, still two keys
    }
    // Exactly one key is numeric here, and returning `na` puts that one first whichever side it is
    // on.
    if (na != nb)
        return na;
    return a < b;
}

ImageCache::ImageCache(uint32_t maximumEntries) : m_maximumEntries(std::max<uint32_t>(maximumEntries, 1)) {}

ImageCache::~ImageCache() = default;

// The injected clock wins if set; otherwise the steady clock is used, which wall-clock changes do
// not move, so the eviction order holds.
uint64_t ImageCache::Now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ImageCache::Put(const QString& key, IBitmap* bitmap, const ColorCorrect& correction,
                     const ChromaKey& chromaKey, int32_t rotation)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
    {
        // Eviction runs only for a new key and before the insert, so the count never passes the
        // maximum and the new entry cannot be the victim.
        if (m_entries.size() >= m_maximumEntries)
            EvictLeastRecentlyUsed();
        it = m_entries.emplace(key, ImageCacheEntry{}).first;
    }
    else
    {
        DropDerived(it->second);
    }
    ImageCacheEntry& entry = it->second;
    entry.colorCorrect = correction;
    entry.chromaKey = chromaKey;
    entry.rotation = rotation;
    // The stamp has to be set before the trim below; a new entry still at 0 would look like the
    // oldest one and be erased first.
    entry.lastUse = Now();
    SetOriginal(entry, EstimateBitmapCost(bitmap), bitmap);
    // With equal stamps key order decides, so even the entry just stored can be erased here.
    TrimToCostLimit();
}

bool ImageCache::Contains(const QString& key) const
{
    return m_entries.find(key) != m_entries.end();
}

const ImageCacheEntry* ImageCache::FindEntry(const QString& key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

ComPtr<IBitmap> ImageCache::GetImage(const QString& key, bool withoutKey)
{
    ImageCacheEntry* entry = BuildProcessed(key);
    if (!entry)
        return nullptr;
    // Without a keyed form both kinds of request get the processed picture.
    ComPtr<IBitmap> picked = (withoutKey || !entry->keyed) ? entry->processed : entry->keyed;
    TrimToCostLimit(); // may evict this very entry; `picked` keeps its own reference
    return picked;
}

ComPtr<IBitmap> ImageCache::GetOriginal(const QString& key) const
{
    const ImageCacheEntry* entry = FindEntry(key);
    return entry ? entry->unprocessed : nullptr;
}

void ImageCache::SetChromaKey(const QString& key, const ChromaKey& chromaKey)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Derived pictures are dropped even if the new setting equals the old one; the total falls at
    // once and the next GetImage rebuilds.
    DropDerived(it->second);
    it->second.chromaKey = chromaKey;
    it->second.lastUse = Now();
}

void ImageCache::SetColorCorrect(const QString& key, const ColorCorrect& correction)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    DropDerived(it->second);
    it->second.colorCorrect = correction;
    it->second.lastUse = Now();
}

void ImageCache::SetRotation(const QString& key, int32_t rotation)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    DropDerived(it->second);
    it->second.rotation = rotation;
    it->second.lastUse = Now();
}

void ImageCache::DropProcessedImages()
{
    for (auto& item : m_entries)
        DropDerived(item.second);
}

void ImageCache::Remove(const QString& key)
{
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        Erase(it);
}

void ImageCache::Clear()
{
    // Going through Erase rather than clearing the map brings m_totalCost back to 0 along with the
    // entries.
    while (!m_entries.empty())
        Erase(m_entries.begin());
}

// m_totalCost is the sum of unprocessedCost and derivedCost over the entries in the map. The
// subtraction comes first because erasing invalidates `it`.
void ImageCache::Erase(EntryMap::iterator it)
{
    m_totalCost -= it->second.unprocessedCost + it->second.derivedCost;
    m_entries.erase(it);
}

void ImageCache::SetOriginal(ImageCacheEntry& entry, uint32_t cost, IBitmap* bitmap)
{
    // The derived forms belong to the old picture, and for a neutral entry they are further
    // references to it, so they go before it is replaced.
    DropDerived(entry);
    m_totalCost -= entry.unprocessedCost;
    entry.unprocessed = bitmap;
    entry.unprocessedCost = cost;
    m_totalCost += cost;
}

// Swaps the old derived cost for the new one in the total, so the pictures and their cost change
// together.
void ImageCache::SetDerived(ImageCacheEntry& entry, uint32_t cost, IBitmap* processed, IBitmap* keyed)
{
    m_totalCost -= entry.derivedCost;
    entry.processed = processed;
    entry.keyed = keyed;
    entry.derivedCost = cost;
    m_totalCost += cost;
}

void ImageCache::DropDerived(ImageCacheEntry& entry)
{
    m_totalCost -= entry.derivedCost;
    entry.derivedCost = 0;
    entry.keyed = nullptr;
    entry.processed = nullptr;
}

ImageCacheEntry* ImageCache::BuildProcessed(const QString& key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    ImageCacheEntry& entry = it->second;
    // `processed` alone marks a built entry; `keyed` may be null in a finished one.
    if (entry.processed)
    {
        entry.lastUse = Now();
        return &entry;
    }
    DropDerived(entry);
    // An entry stored with a null bitmap yields null, and its last use stays as it was.
    if (!entry.unprocessed)
        return nullptr;
    if (!NeedsProcessing(entry))
    {
        // Nothing to apply: share the picture itself, counted once.
        SetDerived(entry, 0, entry.unprocessed.Get(), entry.unprocessed.Get());
        entry.lastUse = Now();
        return &entry;
    }
    ComPtr<IBitmap> processed;
    ComPtr<IBitmap> keyed;
    // On failure or an exception nothing reaches the entry: it stays unbuilt at no derived cost,
    // and the next request starts over.
    if (!BuildDerived(entry, processed, keyed))
        return nullptr;
    SetDerived(entry, EstimateBitmapCost(processed.Get()) + EstimateBitmapCost(keyed.Get()), processed.Get(),
               keyed.Get());
    entry.lastUse = Now();
    return &entry;
}

// Works in a fixed order: copy, rotate, key, then correct. On false `keyed` may already hold a
// bitmap, which the caller must discard.
bool ImageCache::BuildDerived(ImageCacheEntry& entry, ComPtr<IBitmap>& processed, ComPtr<IBitmap>& keyed)
{
    const ChromaKey& key = entry.chromaKey;
    ComPtr<IBitmap> p = m_createBitmap ? m_createBitmap() : jvxImage::CreateBitmap();
    // All steps change a copy, so the loaded picture remains the source for rebuilds after a
    // setting changes.
    if (!p || FAILED(p->CopyFrom(entry.unprocessed.Get())))
        return false;

    if (entry.rotation != 0)
    {
        // Rotation is in tenths of a degree, 3600 to a turn: 900 gives 0.25.
        const float turn = static_cast<float>(entry.rotation) / 3600.0f;
        if (auto rotateFill = p.As<jvxImage::IRotateFill>())
        {
            jvxImage::COLORREF fill = kWhite;
            if (key.enabled && key.mode == 1 && m_keyerFill)
            {
                // A separate variable keeps the fill white if the callback writes a colour but
                // returns false.
                jvxImage::COLORREF keyerFill = kWhite;
                if (m_keyerFill(key.keyerSettings, keyerFill))
                    fill = keyerFill;
            }
            if (FAILED(rotateFill->RotateFill(turn, 0, fill)))
                return false;
        }
        else if (FAILED(p->Rotate(turn)))
        {
            return false;
        }
    }

    // Mode 1 keys without a screen colour; the other modes need a nonzero one, otherwise `keyed`
    // stays null.
    if (key.enabled && (key.mode == 1 || key.screenColor != 0))
    {
        keyed = m_createBitmap ? m_createBitmap() : jvxImage::CreateBitmap();
        // Copied after the rotation but before the correction, so keying sees turned pixels in
        // their uncorrected colours.
        if (!keyed || FAILED(keyed->CopyFrom(p.Get())))
            return false;
        if (key.mode == 1)
        {
            if (auto settings = keyed.As<jvxImage::IKeyerSettings>())
            {
                if (FAILED(settings->ApplyKeyerSettings(key.keyerSettings.constData())))
                    return false;
            }
            if (!key.firstSamples.empty() || !key.secondSamples.empty())
            {
                if (auto samples = keyed.As<jvxImage::IKeyerSamples>())
                {
                    // The samples get the rotation less one full turn: 900 gives 0.25 - 1 = -0.75.
                    // An unrotated picture gets 0, not -1.
                    const float turn =
                        entry.rotation != 0 ? static_cast<float>(entry.rotation) / 3600.0f - 1.0f : 0.0f;
                    const QByteArray opaque = FormatChromaKeySamples(key.firstSamples);
                    const QByteArray garbage = FormatChromaKeySamples(key.secondSamples);
                    if (FAILED(samples->ApplyKeyerSamples(opaque.constData(), garbage.constData(), turn)))
                        return false;
                }
            }
        }
        else
        {
            const HRESULT hr =
                keyed->HueKey(TurnFraction(key.KeyHue()), TurnFraction(key.firstAngle),
                              TurnFraction(key.secondAngle), key.firstFraction, key.secondFraction);
            if (FAILED(hr))
                return false;
        }
    }

    if (!entry.colorCorrect.IsNeutral())
    {
        // The keyed picture was split off before this step, so each of the two needs its own
        // correction.
        ApplyCorrection(entry, p.Get());
        if (keyed)
            ApplyCorrection(entry, keyed.Get());
    }
    processed = p;
    return true;
}

void ImageCache::ApplyCorrection(const ImageCacheEntry& entry, IBitmap* bitmap)
{
    ComPtr<IBitmap> holder(bitmap);
    Variant table;
    entry.colorCorrect.BuildLut(table);
    try
    {
        ApplyLut(table, bitmap); // a bitmap without the table interface stays as it is
    }
    catch (const _com_error& e)
    {
        // A failing table step is ignored: the picture is shown uncorrected.
        qCDebug(ImageCacheLog, "the colour table was not applied: 0x%08x", static_cast<unsigned>(e.Error()));
    }
    // Saturation is a separate engine step outside the try block: its failure throws through
    // GetImage and leaves the entry unbuilt.
    if (entry.colorCorrect.saturation != 0)
    {
        if (auto saturation = holder.As<jvxImage::IBitmap4>())
            ComCheck(saturation->AdjustSaturation(entry.colorCorrect.SaturationFactor()));
    }
}

// Scans the whole map and returns end() when it is empty, so callers must make sure there is an
// entry before erasing.
ImageCache::EntryMap::iterator ImageCache::FindLeastRecentlyUsed()
{
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        if (it->second.lastUse < oldest->second.lastUse) // ties keep the first in key order
            oldest = it;
    }
    return oldest;
}

void ImageCache::EvictLeastRecentlyUsed()
{
    if (!m_entries.empty())
        Erase(FindLeastRecentlyUsed());
}

void ImageCache::TrimToCostLimit()
{
    // The last entry stays even when it alone exceeds the limit, so one huge picture can still be
    // cached. A total equal to the limit evicts nothing.
    while (m_totalCost > m_costLimit && m_entries.size() >= 2)
        Erase(FindLeastRecentlyUsed());
}
