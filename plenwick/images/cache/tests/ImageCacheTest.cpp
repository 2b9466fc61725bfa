// Tests of ImageCache: costs, key order, eviction by count and cost, lazy processing.
#include "plenwick/images/cache/ImageCache.h"

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using jvxImage::IBitmap;

namespace
{
// What the fake bitmaps were asked to do, in order.
struct CallLog
{
    // One log is shared by the source picture and the bitmaps the factory makes, so the order of
    // calls across different bitmaps shows up in a single list.
    std::vector<std::string> calls;
    // The fail flags make the matching step return E_FAIL after it has been logged, so a failed
    // attempt still appears in `calls`.
    bool failCopy = false;
    bool failSaturation = false;
    bool failHueKey = false;
    float lastTurn = 0;
    jvxImage::COLORREF lastFill = 0;
    // Starts at a value no test expects, so a match on the sample angle proves that
    // ApplyKeyerSamples ran.
    float samplesTurn = 99;
    std::string samplesOpaque;
    std::string keyerSettings;
    float hue[5] = {};
};

// Offers the optional interfaces that the cache queries for, so BuildDerived takes the RotateFill,
// keyer settings and keyer samples branches. Steps the cache does not use return E_NOTIMPL.
class FakeBitmap : public ComObject<jvxImage::IBitmap4, jvxImage::IRotateFill, jvxImage::ILutSource,
                                    jvxImage::IKeyerSettings, jvxImage::IKeyerSamples>
{
public:
    FakeBitmap(std::shared_ptr<CallLog> log, LONG w, LONG h) : m_log(std::move(log)), width(w), height(h) {}

    std::shared_ptr<CallLog> m_log;
    LONG width = 0;
    LONG height = 0;
    BOOL mask = FALSE;
    BOOL extra = FALSE;
    int id = 0;

    HRESULT Init(LONG) override { return S_OK; }
    HRESULT GetWidth(LONG* w) override
    {
        *w = width;
        return S_OK;
    }
    HRESULT GetHeight(LONG* h) override
    {
        *h = height;
        return S_OK;
    }
    HRESULT CopyFrom(IBitmap* source) override
    {
        m_log->calls.push_back("copy");
        if (m_log->failCopy)
            return E_FAIL;
        // The source must be another FakeBitmap, since the cast result is used unchecked. Size and
        // flags are carried over, so a copy has the same estimated cost as its source.
        auto* other = dynamic_cast<FakeBitmap*>(source);
        width = other->width;
        height = other->height;
        mask = other->mask;
        extra = other->extra;
        return S_OK;
    }
    HRESULT LoadFile(const OLECHAR*, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFileImage(const OLECHAR*, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT SaveFile(const OLECHAR*, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Resize(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ResizeAlt(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Rotate(float turn) override
    {
        m_log->calls.push_back("rotate");
        m_log->lastTurn = turn;
        return S_OK;
    }
    HRESULT GetJpegHint(SHORT*) override { return E_NOTIMPL; }
    HRESULT SetStreamOptions(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT SaveToStream(IStream*, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFromStream(IStream*, LONG) override { return E_NOTIMPL; }
    HRESULT SetMask(IBitmap*) override { return E_NOTIMPL; }
    HRESULT RemoveMask() override { return E_NOTIMPL; }
    HRESULT SetMaskColor(LONG) override { return E_NOTIMPL; }
    HRESULT GetHasMask(BOOL* m) override
    {
        *m = mask;
        return S_OK;
    }
    HRESULT GetHasExtraData(BOOL* e) override
    {
        *e = extra;
        return S_OK;
    }
    HRESULT Process(jvxImage::IBitmapProcess*, LONG) override { return E_NOTIMPL; }
    HRESULT HueKey(float a, float b, float c, float d, float e) override
    {
        m_log->calls.push_back("huekey");
        float values[5] = {a, b, c, d, e};
        std::copy(values, values + 5, m_log->hue);
        if (m_log->failHueKey)
            return E_FAIL;
        // A keyed bitmap reports a mask from here on, which raises its estimate by a third; a 4×4
        // picture goes from 48 to 64.
        mask = TRUE;
        return S_OK;
    }
    HRESULT GetData(jvxImage::BitmapData*) override { return E_NOTIMPL; }
    HRESULT FlipX() override { return E_NOTIMPL; }
    HRESULT FlipY() override { return E_NOTIMPL; }
    HRESULT Sharpen(USHORT, USHORT) override { return E_NOTIMPL; }
    HRESULT SetLoadOption(LONG) override { return E_NOTIMPL; }
    HRESULT LoadFromStreamEx(IStream*, LONG) override { return E_NOTIMPL; }
    HRESULT AdjustSaturation(float) override
    {
        m_log->calls.push_back("saturation");
        return m_log->failSaturation ? E_FAIL : S_OK;
    }
    // Records the turn and fill but leaves the size alone, so costs after a rotation are those of
    // the unrotated picture.
    HRESULT RotateFill(float turn, LONG, jvxImage::COLORREF fill) override
    {
        m_log->calls.push_back("rotatefill");
        m_log->lastTurn = turn;
        m_log->lastFill = fill;
        return S_OK;
    }
    HRESULT ApplyTable(const VARIANT* table) override
    {
        m_log->calls.push_back("lut");
        // Accepts only a byte array variant, the form in which the cache has to hand over its
        // colour table.
        return table && table->vt == (VT_ARRAY | VT_UI1) ? S_OK : E_INVALIDARG;
    }
    HRESULT ApplyKeyerSettings(const char* settings) override
    {
        m_log->calls.push_back("keyer");
        m_log->keyerSettings = settings;
        mask = TRUE;
        return S_OK;
    }
    HRESULT ApplyKeyerSamples(const char* opaque, const char*, float turn) override
    {
        m_log->calls.push_back("samples");
        m_log->samplesOpaque = opaque;
        m_log->samplesTurn = turn;
        return S_OK;
    }
};

class ImageCacheTest : public ::testing::Test
{
protected:
    ImageCacheTest()
    {
        // The cache reads `now` through this callback, so a test sets the stamp of the next
        // operation by assigning to it.
        cache.SetClock([this] { return now; });
        // New bitmaps start at 0×0 and take their size from CopyFrom, so a derived cost above 0
        // shows that the copy took place.
        cache.SetBitmapFactory([this] { return ComPtr<IBitmap>(MakeCom<FakeBitmap>(log, 0, 0)); });
    }

    ComPtr<FakeBitmap> Picture(LONG w, LONG h) { return MakeCom<FakeBitmap>(log, w, h); }
    // Neutral settings mean that a later GetImage shares the picture and adds no cost, which keeps
    // the totals in eviction tests easy to work out.
    void PutPlain(const QString& key, LONG w, LONG h)
    {
        auto bitmap = Picture(w, h);
        cache.Put(key, bitmap.Get(), {}, {}, 0);
    }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    uint64_t now = 1000;
    // Declared after `log` and `now`, so the cache is destroyed before the members its callbacks
    // use. The limit of 32 is what the count test fills up.
    ImageCache cache{32};
};

constexpr LONG k12MiBSide = 2048; // 2048 × 2048 × 3 = 12 MiB
} // namespace

TEST(ImageCacheKeyLessTest, NumericKeysFirstByValueThenText)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    // The cases cover both sides of the numeric limit: 4294967295 still counts as a number and
    // precedes "A", while 4294967296 is text and follows "5". The empty key is text too, so it
    // comes after "1".
    const Case cases[] = {
        {"9", "10", true},           {"10", "A1", true}, {"A1", "10", false}, {"4294967295", "A", true},
        {"4294967296", "5", false}, // 11 digits... too big: text
        {"12345678901", "2", false}, {"B", "a", true},   {"", "1", false},    {"abc", "abd", true},
    };
    ImageCacheKeyLess less;
    for (const Case& c : cases)
        EXPECT_EQ(less(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.less) << c.a << " < " << c.b;
}

TEST_F(ImageCacheTest, EstimatesCostFromSizeExtraDataAndMask)
{
    struct Case
    {
        LONG w, h;
        BOOL extra, mask;
        uint32_t cost;
    };
    // The fifth case fixes the order of the additions: 300 doubles to 600 for extra data, then a
    // third of 600 makes 800. The last one shows that flags add nothing to a cost of 0.
    const Case cases[] = {
        {10, 10, FALSE, FALSE, 300},
        {10, 10, TRUE, FALSE, 600},                  // extra data adds min(cost, 512 KiB)
        {1000, 1000, TRUE, FALSE, 3000000 + 524288}, // capped
        {10, 10, FALSE, TRUE, 400},                  // a mask adds a third
        {10, 10, TRUE, TRUE, 800},
        {0, 10, TRUE, TRUE, 0},
    };
    for (const Case& c : cases)
    {
        auto bitmap = Picture(c.w, c.h);
        bitmap->extra = c.extra;
        bitmap->mask = c.mask;
        EXPECT_EQ(EstimateBitmapCost(bitmap.Get()), c.cost) << c.w << "x" << c.h;
    }
    EXPECT_EQ(EstimateBitmapCost(nullptr), 0u);
}

TEST_F(ImageCacheTest, PutOfKnownKeyReplacesPictureAndDropsDerived)
{
    ColorCorrect warm;
    warm.red = 10;
    auto first = Picture(10, 10);
    cache.Put("1", first.Get(), warm, {}, 0);
    ASSERT_TRUE(cache.GetImage("1", true));
    // 300 for the loaded 10×10 picture and 300 for its corrected copy. No key is enabled, so there
    // is no keyed copy to count.
    EXPECT_EQ(cache.GetTotalCost(), 600u);

    now = 2000;
    auto second = Picture(20, 10);
    cache.Put("1", second.Get(), {}, {}, 0);
    EXPECT_EQ(cache.GetCount(), 1u);
    const ImageCacheEntry* entry = cache.FindEntry("1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->unprocessed.Get(), static_cast<IBitmap*>(second.Get()));
    EXPECT_FALSE(entry->processed);
    EXPECT_TRUE(entry->colorCorrect.IsNeutral());
    EXPECT_EQ(entry->lastUse, 2000u);
    // Now 20 × 10 × 3 = 600 for the new picture alone. The total matches the earlier one only by
    // the choice of sizes; a leftover derived cost would make it 900.
    EXPECT_EQ(cache.GetTotalCost(), 600u);
}

TEST_F(ImageCacheTest, CountLimitEvictsLeastRecentlyUsedBeforeInsert)
{
    for (int i = 0; i < 32; ++i)
    {
        // Stamps run from 100 to 131, one per key, so the eviction order is unambiguous until "0"
        // is displayed.
        now = 100 + static_cast<uint64_t>(i);
        PutPlain(QString::number(i), 1, 1);
    }
    now = 500;
    ASSERT_TRUE(cache.GetImage("0", true)); // "0" is now recent; "1" is the oldest
    now = 600;
    // The 33rd key finds the cache full. "0" now carries 500, so the entry stamped 101 is the
    // oldest and goes before "new" is inserted.
    PutPlain("new", 1, 1);
    EXPECT_EQ(cache.GetCount(), 32u);
    EXPECT_TRUE(cache.Contains("0"));
    EXPECT_FALSE(cache.Contains("1"));
    EXPECT_TRUE(cache.Contains("new"));
}

TEST_F(ImageCacheTest, CostLimitEvictsOldestButKeepsLastEntry)
{
    now = 1;
    PutPlain("a", k12MiBSide, k12MiBSide);
    now = 2;
    PutPlain("b", k12MiBSide, k12MiBSide);
    now = 3;
    PutPlain("c", k12MiBSide, k12MiBSide); // 36 MiB > 32 MiB
    EXPECT_FALSE(cache.Contains("a"));
    EXPECT_TRUE(cache.Contains("b"));
    EXPECT_TRUE(cache.Contains("c"));
    // Removing "a" brings 36 MiB down to 24 MiB, which is under the limit, so the trim stops after
    // one entry.
    EXPECT_EQ(cache.GetTotalCost(), 2u * 12u * 1024u * 1024u);

    cache.Clear();
    EXPECT_EQ(cache.GetTotalCost(), 0u);
    // 4000 × 4000 × 3 = 48,000,000 exceeds the limit of 33,554,432, but the trim does not erase
    // the only entry.
    PutPlain("huge", 4000, 4000); // 48 MB alone
    EXPECT_TRUE(cache.Contains("huge"));
}

TEST_F(ImageCacheTest, EqualStampsEvictFirstInKeyOrder)
{
    now = 7;
    PutPlain("A1", k12MiBSide, k12MiBSide);
    PutPlain("10", k12MiBSide, k12MiBSide);
    // Numeric keys sort by value and before text, so the map order is "9", "10", "A1". The third
    // Put passes the limit and, with equal stamps, erases the very entry it has just stored.
    PutPlain("9", k12MiBSide, k12MiBSide); // all three stamped 7: "9" goes first
    EXPECT_FALSE(cache.Contains("9"));
    EXPECT_TRUE(cache.Contains("10"));
    EXPECT_TRUE(cache.Contains("A1"));
}

TEST_F(ImageCacheTest, OnlyDisplayRequestsRefreshLastUse)
{
    now = 10;
    PutPlain("x", 2, 2);
    now = 20;
    EXPECT_TRUE(cache.Contains("x"));
    EXPECT_TRUE(cache.GetOriginal("x"));
    // Still 10 although the clock has moved to 20: looking up the key and fetching the original
    // leave the stamp alone.
    EXPECT_EQ(cache.FindEntry("x")->lastUse, 10u);
    EXPECT_TRUE(cache.FetchImage("x", false));
    EXPECT_EQ(cache.FindEntry("x")->lastUse, 20u);
    EXPECT_FALSE(cache.GetImage("missing", false));
}

TEST_F(ImageCacheTest, NeutralEntrySharesTheLoadedPicture)
{
    auto bitmap = Picture(5, 5);
    cache.Put("n", bitmap.Get(), {}, {}, 0);
    auto shown = cache.GetImage("n", false);
    // The same pointer comes back even for a request that wants the keyed form, since a neutral
    // entry uses the loaded picture for both.
    EXPECT_EQ(shown.Get(), static_cast<IBitmap*>(bitmap.Get()));
    EXPECT_EQ(cache.FindEntry("n")->derivedCost, 0u);
    // 5 × 5 × 3 = 75, counted once although the entry holds three references to the picture.
    EXPECT_EQ(cache.GetTotalCost(), 75u);
    // An empty log proves that no copy was made on the way.
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(ImageCacheTest, KeyWithoutScreenColourMakesNoKeyedPicture)
{
    ChromaKey key;
    key.enabled = true; // mode 0, screen colour 0
    auto bitmap = Picture(4, 4);
    cache.Put("k", bitmap.Get(), {}, key, 0);
    auto keyed = cache.GetImage("k", false);
    auto plain = cache.GetImage("k", true);
    ASSERT_TRUE(keyed);
    // The enabled key alone makes the entry need processing, so the result is a copy and not the
    // loaded picture.
    EXPECT_NE(keyed.Get(), static_cast<IBitmap*>(bitmap.Get()));
    // With no keyed form to pick, both requests fall back to the processed copy, whose 4 × 4 × 3 =
    // 48 is the whole derived cost.
    EXPECT_EQ(keyed.Get(), plain.Get());
    EXPECT_FALSE(cache.FindEntry("k")->keyed);
    EXPECT_EQ(cache.FindEntry("k")->derivedCost, 48u);
}

TEST_F(ImageCacheTest, HueKeyerGetsFractionsOfATurn)
{
    ChromaKey key;
    key.enabled = true;
    key.screenColor = 2; // blue: 240
    key.hueShift = -250; // -10 degrees: a negative fraction
    // More than a full turn, so the test sees the reduction to 10 degrees before the division by
    // 360.
    key.firstAngle = 370;
    key.secondAngle = 3;
    auto bitmap = Picture(4, 4);
    cache.Put("h", bitmap.Get(), {}, key, 0);
    auto keyed = cache.GetImage("h", false);
    ASSERT_TRUE(keyed);
    EXPECT_NE(keyed.Get(), cache.GetImage("h", true).Get());
    // The hue stays negative: -10 degrees must arrive as -10/360 and not as 350/360.
    EXPECT_FLOAT_EQ(log->hue[0], -10.0f / 360.0f);
    EXPECT_FLOAT_EQ(log->hue[1], 10.0f / 360.0f);
    EXPECT_FLOAT_EQ(log->hue[2], 3.0f / 360.0f);
    // The last two values are the key's default fractions, handed over without conversion.
    EXPECT_FLOAT_EQ(log->hue[3], 0.05f);
    EXPECT_FLOAT_EQ(log->hue[4], 0.2f);
    // 48 for the processed copy, 64 for the keyed one with its mask.
    EXPECT_EQ(cache.FindEntry("h")->derivedCost, 48u + 64u);
}

TEST_F(ImageCacheTest, QuarterTurnWithOutsideKeyerUsesKeyerFillAndSampleAngle)
{
    cache.SetKeyerFillFunction(
        [](const QByteArray& settings, jvxImage::COLORREF& fill)
        {
            // The green fill depends on the settings text, so the later check on lastFill also
            // proves that the right text reached the callback.
            fill = settings == "bg=green" ? 0x0000FF00 : 0;
            return true;
        });
    ChromaKey key;
    key.enabled = true;
    key.mode = 1;
    key.keyerSettings = "bg=green";
    key.firstSamples.push_back(ChromaKeySample{{0, 1, 2, 3, 4}});
    auto bitmap = Picture(4, 2);
    // 900 tenths of a degree are a quarter turn. The picture is expected to turn by 0.25, the
    // samples by 0.25 - 1 = -0.75.
    cache.Put("r", bitmap.Get(), {}, key, 900);
    ASSERT_TRUE(cache.GetImage("r", false));
    EXPECT_EQ(log->lastFill, 0x0000FF00u);
    EXPECT_FLOAT_EQ(log->lastTurn, 0.25f);
    EXPECT_EQ(log->keyerSettings, "bg=green");
    // Each sample number is written with a space in front, so the text begins with one.
    EXPECT_EQ(log->samplesOpaque, " 0 1 2 3 4");
    EXPECT_FLOAT_EQ(log->samplesTurn, -0.75f);
    // Keying runs on the turned but uncorrected picture.
    const std::vector<std::string> expected = {"copy", "rotatefill", "copy", "keyer", "samples"};
    EXPECT_EQ(log->calls, expected);
}

TEST_F(ImageCacheTest, CorrectionAppliesToProcessedAndKeyedAfterKeying)
{
    ColorCorrect cc;
    cc.saturation = 10;
    ChromaKey key;
    key.enabled = true;
    key.screenColor = 1;
    auto bitmap = Picture(4, 4);
    cache.Put("c", bitmap.Get(), cc, key, 0);
    ASSERT_TRUE(cache.GetImage("c", false));
    // The two copies come first: one to process, one to key. After the hue key, each bitmap gets
    // its table and then its saturation, the processed one before the keyed one.
    const std::vector<std::string> expected = {"copy",       "copy", "huekey",    "lut",
                                               "saturation", "lut",  "saturation"};
    EXPECT_EQ(log->calls, expected);

    log->calls.clear();
    log->failSaturation = true;
    // Storing the same correction again still drops the built pictures; without that, GetImage
    // would return the finished ones and never reach the failing step.
    cache.SetColorCorrect("c", cc);
    EXPECT_THROW(cache.GetImage("c", false), _com_error);
}

TEST_F(ImageCacheTest, FailedEngineStepLeavesEntryUnbuiltAndRetries)
{
    ChromaKey key;
    key.enabled = true;
    key.screenColor = 1;
    auto bitmap = Picture(4, 4);
    cache.Put("f", bitmap.Get(), {}, key, 0);
    log->failHueKey = true;
    EXPECT_FALSE(cache.GetImage("f", false));
    EXPECT_FALSE(cache.FindEntry("f")->processed);
    // Only the loaded picture is counted, 4 × 4 × 3 = 48; the copies made before the hue key
    // failed leave no trace in the total.
    EXPECT_EQ(cache.GetTotalCost(), 48u);
    log->failHueKey = false;
    EXPECT_TRUE(cache.GetImage("f", false));
    log->failCopy = true;
    // The successful build has to be dropped before a copy failure can show, and changing the
    // rotation does that.
    cache.SetRotation("f", 5);
    EXPECT_FALSE(cache.GetImage("f", true));
    EXPECT_EQ(cache.GetTotalCost(), 48u);
}

TEST_F(ImageCacheTest, SettersDropDerivedOnlyForCachedKeys)
{
    ColorCorrect cc;
    cc.contrast = 3;
    auto bitmap = Picture(4, 4);
    cache.Put("s", bitmap.Get(), cc, {}, 0);
    ASSERT_TRUE(cache.GetImage("s", true));
    // 48 for the loaded picture and 48 for the corrected copy, so the drop back to 48 below shows
    // that only the copy was released.
    EXPECT_EQ(cache.GetTotalCost(), 96u);
    now = 5000;
    cache.SetRotation("s", 10);
    EXPECT_FALSE(cache.FindEntry("s")->processed);
    EXPECT_EQ(cache.FindEntry("s")->rotation, 10);
    EXPECT_EQ(cache.FindEntry("s")->lastUse, 5000u);
    EXPECT_EQ(cache.GetTotalCost(), 48u);

    // None of these calls may create an entry for an unknown key, which the count after them
    // confirms.
    cache.SetChromaKey("other", ChromaKey{});
    cache.SetColorCorrect("other", cc);
    cache.SetRotation("other", 3);
    cache.Remove("other");
    EXPECT_EQ(cache.GetCount(), 1u);

    ASSERT_TRUE(cache.GetImage("s", true));
    cache.DropProcessedImages();
    EXPECT_FALSE(cache.FindEntry("s")->processed);
    EXPECT_TRUE(cache.GetOriginal("s"));
    EXPECT_EQ(cache.GetTotalCost(), 48u);
}

TEST_F(ImageCacheTest, ReturnedPictureOutlivesItsEvictedEntry)
{
    ColorCorrect cc;
    cc.blue = 4;
    // The cache holds its own reference, as the temporary picture is gone after this statement.
    // 27,000,000 is still below the limit, so nothing is evicted yet.
    cache.Put("big", Picture(3000, 3000).Get(), cc, {}, 0); // 27 MB; processed makes 54 MB
    now = 2000;
    PutPlain("small", 1, 1);
    // The build stamps "big" 2000 as well; the tie evicts "big", first in key order.
    auto shown = cache.GetImage("big", true);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(cache.Contains("big"));
    EXPECT_TRUE(cache.Contains("small"));
    // Both the loaded and the derived cost of "big" have left the total, leaving 1 × 1 × 3 for
    // "small".
    EXPECT_EQ(cache.GetTotalCost(), 3u);
    LONG w = 0;
    // The bitmap still answers after its entry has been erased, because GetImage took a reference
    // before trimming.
    EXPECT_EQ(shown->GetWidth(&w), S_OK);
    EXPECT_EQ(w, 3000);
}

TEST(ImageCacheEngineTest, ProcessesRealEngineBitmap)
{
    // Registration comes before the first CreateBitmap call. This test sets no factory, so the
    // cache also makes its copies through the engine.
    jvxImage::RegisterEngineClasses();
    ComPtr<IBitmap> bitmap = jvxImage::CreateBitmap();
    ASSERT_TRUE(bitmap);
    ImageCache cache(16);
    ColorCorrect cc;
    cc.intensity = 5;
    cache.Put("7", bitmap.Get(), cc, {}, 0);
    auto shown = cache.GetImage("7", false);
    ASSERT_TRUE(shown);
    // A different pointer shows that the correction ran on a copy; the pixels themselves are not
    // compared.
    EXPECT_NE(shown.Get(), bitmap.Get());
}
