// ImageCache: decoded pictures of the open job with their processed and keyed forms, bounded
// by an entry count and an estimated memory cost, least recently used first out.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

/// The estimated memory cost of one bitmap: width × height × 3, plus at most 512 KiB for extra
/// data and a third for a mask; 0 for a null bitmap. Failed queries count as 0 or as not set.
uint32_t EstimateBitmapCost(jvxImage::IBitmap* bitmap);

/// The order of cache keys: keys of one to ten decimal digits compare as unsigned numbers and
/// come first; all others compare by exact, case-sensitive text.
struct ImageCacheKeyLess
{
    bool operator()(const QString& a, const QString& b) const;
};

/// One cached picture: the picture as loaded, its derived forms and the settings they follow.
struct ImageCacheEntry
{
    ComPtr<jvxImage::IBitmap> unprocessed;
    ComPtr<jvxImage::IBitmap> processed; // null while not built
    ComPtr<jvxImage::IBitmap> keyed;     // null while not built, or when no key applies
    ColorCorrect colorCorrect;
    ChromaKey chromaKey;
    int32_t rotation = 0; // tenths of a degree
    uint64_t lastUse = 0; // monotonic milliseconds
    uint32_t unprocessedCost = 0;
    uint32_t derivedCost = 0;
};

/// Not thread-safe: the document back ends use it on the main thread only. The cache never
/// reads the job; its owner decides what is put and when entries go.
class ImageCache
{
public:
    static constexpr uint32_t kCostLimit = 32u * 1024u * 1024u;

    /// Makes a new, empty engine bitmap; null when none can be made.
    using BitmapFactory = std::function<ComPtr<jvxImage::IBitmap>()>;
    /// Gives the outside keyer's background colour for a settings text (0x00BBGGRR); false when
    /// no keyer is available, and the rotation's fill colour then stays white.
    using KeyerFillFunction = std::function<bool(const QByteArray& settings, jvxImage::COLORREF& fill)>;
    /// A monotonic millisecond clock (64 bits, so it never wraps).
    using Clock = std::function<uint64_t()>;

    explicit ImageCache(uint32_t maximumEntries);
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;
    ~ImageCache();

    /// Stores or replaces the entry of `key` with a new picture and its settings; derived
    /// pictures are built on the first display request. A null bitmap is stored as no picture.
    void Put(const QString& key, jvxImage::IBitmap* bitmap, const ColorCorrect& correction,
             const ChromaKey& chromaKey, int32_t rotation);
    /// True when the key has an entry; the last use is not changed.
    bool Contains(const QString& key) const;
    /// The picture for display: processed (withoutKey) or keyed when there is a keyed form.
    /// Null for an unknown key or when an engine step fails (the next request tries again).
    /// A failed saturation step, or a bitmap factory failure other than a missing interface,
    /// throws _com_error.
    ComPtr<jvxImage::IBitmap> GetImage(const QString& key, bool withoutKey);
    /// The same as GetImage.
    ComPtr<jvxImage::IBitmap> FetchImage(const QString& key, bool withoutKey)
    {
        return GetImage(key, withoutKey);
    }
    /// The picture as loaded, or null; the last use is not changed.
    ComPtr<jvxImage::IBitmap> GetOriginal(const QString& key) const;
    /// For a cached key: drops the derived pictures and stores the setting. Unknown keys: nothing.
    void SetChromaKey(const QString& key, const ChromaKey& chromaKey);
    void SetColorCorrect(const QString& key, const ColorCorrect& correction);
    void SetRotation(const QString& key, int32_t rotation);
    /// Drops the derived pictures of every entry; pictures, settings and last uses stay.
    void DropProcessedImages();
    /// Releases the entry of `key`; unknown keys are ignored.
    void Remove(const QString& key);
    void Clear();

    size_t GetCount() const { return m_entries.size(); }
    uint32_t GetTotalCost() const { return m_totalCost; }
    uint32_t GetMaximumEntries() const { return m_maximumEntries; }
    /// The entry of `key` for inspection, or null.
    const ImageCacheEntry* FindEntry(const QString& key) const;

    void SetBitmapFactory(BitmapFactory factory) { m_createBitmap = std::move(factory); }
    void SetKeyerFillFunction(KeyerFillFunction fill) { m_keyerFill = std::move(fill); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    using EntryMap = std::map<QString, ImageCacheEntry, ImageCacheKeyLess>;

    uint64_t Now() const;
    void SetOriginal(ImageCacheEntry& entry, uint32_t cost, jvxImage::IBitmap* bitmap);
    void SetDerived(ImageCacheEntry& entry, uint32_t cost, jvxImage::IBitmap* processed,
                    jvxImage::IBitmap* keyed);
    void DropDerived(ImageCacheEntry& entry);
    ImageCacheEntry* BuildProcessed(const QString& key);
    bool BuildDerived(ImageCacheEntry& entry, ComPtr<jvxImage::IBitmap>& processed,
                      ComPtr<jvxImage::IBitmap>& keyed);
    void ApplyCorrection(const ImageCacheEntry& entry, jvxImage::IBitmap* bitmap);
    EntryMap::iterator FindLeastRecentlyUsed();
    void EvictLeastRecentlyUsed();
    void TrimToCostLimit();
    void Erase(EntryMap::iterator it);

    uint32_t m_costLimit = kCostLimit;
    uint32_t m_totalCost = 0;
    uint32_t m_maximumEntries;
    EntryMap m_entries;
    BitmapFactory m_createBitmap;
    KeyerFillFunction m_keyerFill;
    Clock m_clock;
};
