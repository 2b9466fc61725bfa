// The output corrections of a full picture, on a recording bitmap: the calls and their order
// are the behaviour.
#include "plenwick/document/CorrectedBitmap.h"

#include "platform/com/Unknown.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace
{
// Runs ApplyOutputCorrections on a bitmap that does no image work but writes down each correction
// call as text, then compares the whole list with the expected one. The expected order is turn,
// key, curves, saturation. A table covers the successful combinations, and a second test makes the
// turn or the key fail and checks that nothing follows. Numbers are logged with six significant
// digits, so a third reads 0.333333 and the texts don't depend on float rounding.
QString N(float value)
{
    return QString::number(static_cast<double>(value), 'g', 6);
}

// Implements the bitmap together with the fill, table and keyer interfaces, so one object can take
// each kind of correction call. Methods that the corrections are not expected to need answer
// E_NOTIMPL.
class RecordingBitmap : public ComObject<jvxImage::IBitmap4, jvxImage::IRotateFill, jvxImage::ILutSource,
                                         jvxImage::IKeyerSettings, jvxImage::IKeyerSamples>
{
public:
    QStringList calls;
    // The answer of both Rotate and RotateFill. The call is logged before the answer is given, so
    // a failed turn still shows up in the list.
    HRESULT failRotation = S_OK;
    // The answer of HueKey and ApplyKeyerSettings; ApplyKeyerSamples succeeds regardless of it.
    HRESULT failKeying = S_OK;

    HRESULT Init(LONG) override { return S_OK; }
    // The comma operator stores the width first and then yields S_OK as the returned value.
    HRESULT GetWidth(LONG* w) override { return *w = 10, S_OK; }
    HRESULT GetHeight(LONG* h) override { return *h = 10, S_OK; }
    HRESULT CopyFrom(IBitmap*) override { return E_NOTIMPL; }
    HRESULT LoadFile(const OLECHAR*, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFileImage(const OLECHAR*, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT SaveFile(const OLECHAR*, LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Resize(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ResizeAlt(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT Rotate(float turn) override
    {
        calls << QStringLiteral("rotate %1").arg(N(turn));
        return failRotation;
    }
    HRESULT GetJpegHint(SHORT*) override { return E_NOTIMPL; }
    HRESULT SetStreamOptions(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT SaveToStream(IStream*, LONG) override { return E_NOTIMPL; }
    HRESULT LoadFromStream(IStream*, LONG) override { return E_NOTIMPL; }
    HRESULT SetMask(IBitmap*) override { return E_NOTIMPL; }
    HRESULT RemoveMask() override { return E_NOTIMPL; }
    HRESULT SetMaskColor(LONG) override { return E_NOTIMPL; }
    HRESULT GetHasMask(BOOL* m) override { return *m = FALSE, S_OK; }
    HRESULT GetHasExtraData(BOOL* e) override { return *e = FALSE, S_OK; }
    HRESULT Process(jvxImage::IBitmapProcess*, LONG) override { return E_NOTIMPL; }
    HRESULT HueKey(float hue, float angle1, float angle2, float fraction1, float fraction2) override
    {
        calls << QStringLiteral("huekey %1 %2 %3 %4 %5")
                     .arg(N(hue), N(angle1), N(angle2), N(fraction1), N(fraction2));
        return failKeying;
    }
    HRESULT GetData(jvxImage::BitmapData*) override { return E_NOTIMPL; }
    HRESULT FlipX() override { return E_NOTIMPL; }
    HRESULT FlipY() override { return E_NOTIMPL; }
    HRESULT Sharpen(USHORT, USHORT) override { return E_NOTIMPL; }
    HRESULT SetLoadOption(LONG) override { return E_NOTIMPL; }
    HRESULT LoadFromStreamEx(IStream*, LONG) override { return E_NOTIMPL; }
    HRESULT AdjustSaturation(float factor) override
    {
        calls << QStringLiteral("saturation %1").arg(N(factor));
        return S_OK;
    }
    HRESULT RotateFill(float turn, LONG flags, jvxImage::COLORREF fill) override
    {
        // The fill is logged as six hexadecimal digits padded with zeros, so white reads ffffff.
        calls << QStringLiteral("rotatefill %1 %2 %3")
                     .arg(N(turn))
                     .arg(flags)
                     .arg(fill, 6, 16, QLatin1Char('0'));
        return failRotation;
    }
    HRESULT ApplyTable(const VARIANT*) override
    {
        // Just the fact that a table arrived is logged; its contents are not compared here.
        calls << QStringLiteral("lut");
        return S_OK;
    }
    HRESULT ApplyKeyerSettings(const char* settings) override
    {
        calls << QStringLiteral("keyer %1").arg(QString::fromLatin1(settings));
        return failKeying;
    }
    HRESULT ApplyKeyerSamples(const char* opaque, const char* garbage, float turn) override
    {
        // The brackets make an empty sample text visible: without garbage samples the entry shows
        // [].
        calls << QStringLiteral("samples [%1] [%2] %3")
                     .arg(QString::fromLatin1(opaque), QString::fromLatin1(garbage), N(turn));
        return S_OK;
    }
};

// A key of mode 1, which is expected to go through the keyer settings. The one sample is expected
// in the opaque argument as " 0 1 2 3 4", with a leading space; without samples no samples call is
// expected.
ChromaKey OutsideKeyer(bool withSamples)
{
    ChromaKey key;
    key.mode = 1;
    key.enabled = true;
    key.keyerSettings = "settings";
    if (withSamples)
        key.firstSamples.push_back(ChromaKeySample{{0, 1, 2, 3, 4}});
    return key;
}

// A key of mode 0, expected to go through HueKey. Screen 1 gives the hue 1/3 and screen 2 gives
// 2/3, while screen 0 makes no call.
ChromaKey HueKeyer(int screen)
{
    ChromaKey key;
    key.mode = 0;
    key.enabled = true;
    key.screenColor = screen;
    return key;
}

// Saturation reaches the bitmap divided by 50: 20 becomes 0.4 and -10 becomes -0.2. With
// saturation 0 that call is left out and the curves are still applied.
ColorCorrect Correction(int saturation, int red)
{
    ColorCorrect correction;
    correction.red = red;
    correction.saturation = saturation;
    return correction;
}

struct Case
{
    const char* name;
    ChromaKey key;
    int rotation;
    ColorCorrect correction;
    // Whether the callback supplies a fill colour. When it answers false, the corners are expected
    // to be white.
    bool keyerAnswers;
    QStringList calls;
    // The rows leave this out and so expect success; failures have their own test.
    bool result = true;
};

TEST(ApplyOutputCorrections, CallsTheEngineInItsOrderWithItsArguments)
{
    // Rotations count 3600 to a full turn, so 450 becomes 0.125 and 900 becomes 0.25. The samples
    // get -0.875 for the same 450, which is 0.125 less one whole turn and so the same direction. A
    // rotation of 0 makes no turn call at all.
    const Case cases[] = {
        {"fine turn with the outside keyer takes the keyer's fill, samples turn with it",
         OutsideKeyer(true),
         450,
         ColorCorrect(),
         true,
         {QStringLiteral("rotatefill 0.125 0 123456"), QStringLiteral("keyer settings"),
          QStringLiteral("samples [ 0 1 2 3 4] [] -0.875")}},
        {"without a keyer component the corners are white",
         OutsideKeyer(false),
         450,
         ColorCorrect(),
         false,
         {QStringLiteral("rotatefill 0.125 0 ffffff"), QStringLiteral("keyer settings")}},
        {"no turn: samples at angle 0",
         OutsideKeyer(true),
         0,
         ColorCorrect(),
         true,
         {QStringLiteral("keyer settings"), QStringLiteral("samples [ 0 1 2 3 4] [] 0")}},
        {"a hue key turns plainly, then keys by hue",
         HueKeyer(1),
         -450,
         ColorCorrect(),
         true,
         {QStringLiteral("rotate -0.125"), QStringLiteral("huekey 0.333333 0.0277778 0.00833333 0.05 0.2")}},
        {"a hue key without screen colour keys nothing", HueKeyer(0), 0, ColorCorrect(), true, {}},
        {"a key that is off keys nothing",
         []
         {
             // The key keeps its settings and samples, so the switched-off flag alone must be what
             // prevents the calls.
             ChromaKey k = OutsideKeyer(true);
             k.enabled = false;
             return k;
         }(),
         0,
         ColorCorrect(),
         true,
         {}},
        {"saturation alone builds the curves, then the factor",
         ChromaKey(),
         0,
         Correction(20, 0),
         true,
         {QStringLiteral("lut"), QStringLiteral("saturation 0.4")}},
        {"a correction without saturation applies only the curves",
         ChromaKey(),
         0,
         Correction(0, 5),
         true,
         {QStringLiteral("lut")}},
        {"every step in order",
         HueKeyer(2),
         900,
         Correction(-10, 3),
         true,
         {QStringLiteral("rotate 0.25"), QStringLiteral("huekey 0.666667 0.0277778 0.00833333 0.05 0.2"),
          QStringLiteral("lut"), QStringLiteral("saturation -0.2")}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new bitmap, so its list starts empty.
        const ComPtr<RecordingBitmap> bitmap = MakeCom<RecordingBitmap>();
        const bool answer = ApplyOutputCorrections(bitmap.Get(), c.key, c.rotation, c.correction,
                                                   [&](const QByteArray& settings, jvxImage::COLORREF& fill)
                                                   {
                                                       EXPECT_EQ(settings, QByteArray("settings"));
                                                       // The colour is written just when the callback
                                                       // answers true; otherwise the caller's own value
                                                       // stays as it was.
                                                       if (c.keyerAnswers)
                                                           fill = 0x123456;
                                                       return c.keyerAnswers;
                                                   });
        EXPECT_EQ(answer, c.result) << c.name;
        // Comparing complete lists catches a wrong order and an extra call as well as a missing
        // one.
        EXPECT_EQ(bitmap->calls, c.calls) << c.name;
    }
}

TEST(ApplyOutputCorrections, AFailedTurnOrKeyStopsWithNoPicture)
{
    const ComPtr<RecordingBitmap> turned = MakeCom<RecordingBitmap>();
    turned->failRotation = E_FAIL;
    // The key and the correction would both cause further calls, so the single logged entry shows
    // that the failed turn ended the work. With an empty callback the fill is white.
    EXPECT_FALSE(ApplyOutputCorrections(turned.Get(), OutsideKeyer(true), 450, Correction(10, 0), {}));
    EXPECT_EQ(turned->calls, QStringList{QStringLiteral("rotatefill 0.125 0 ffffff")});

    const ComPtr<RecordingBitmap> keyed = MakeCom<RecordingBitmap>();
    keyed->failKeying = E_FAIL;
    // Without a turn the keyer settings come first. Their failure must hold back the samples, the
    // curves and the saturation.
    EXPECT_FALSE(ApplyOutputCorrections(keyed.Get(), OutsideKeyer(true), 0, Correction(10, 0), {}));
    EXPECT_EQ(keyed->calls, QStringList{QStringLiteral("keyer settings")});
    EXPECT_FALSE(ApplyOutputCorrections(nullptr, ChromaKey(), 0, ColorCorrect(), {}));
}
} // namespace
