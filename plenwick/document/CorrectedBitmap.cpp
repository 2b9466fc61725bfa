// The output corrections of a full picture: rotation, chroma key, colour correction.
#include "plenwick/document/CorrectedBitmap.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/keyer/IChromaKeyer.h"
#include "shared/imaging/LUT.h"

#include <cmath>

namespace
{
constexpr jvxImage::COLORREF kWhite = 0xFFFFFF;

// Degrees as a fraction of a turn; the remainder keeps its sign.
float TurnFraction(int degrees)
{
    // 450 degrees becomes 90 / 360 = 0.25 and -90 becomes -0.25; a whole turn gives 0.
    return static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0) / 360.0);
}
} // namespace

// The colour goes through a local and reaches `fill` only after every step has succeeded, so a
// false result leaves the caller's value as it was.
bool KeyerBackgroundColor(const QByteArray& settings, jvxImage::COLORREF& fill)
{
    ComPtr<jvxImage::IChromaKeyer2> keyer;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_INPROC_SERVER,
                                uuidof<jvxImage::IChromaKeyer2>(),
                                reinterpret_cast<void**>(keyer.ReleaseAndGetAddressOf()))))
        return false;
    keyer->LoadSettings(settings.constData()); // a bad text keys with the defaults
    jvxImage::COLORREF colour = kWhite;
    if (FAILED(keyer->GetBackgroundColor(&colour)))
        return false;
    fill = colour;
    return true;
}

bool ApplyOutputCorrections(jvxImage::IBitmap* bitmap, const ChromaKey& key, int rotation,
                            const ColorCorrect& correction, const KeyerFillFunction& fill)
{
    if (!bitmap)
        return false;
    // 3600 tenths of a degree make one turn, so a rotation of 450 (45 degrees) gives 0.125.
    const float turn = static_cast<float>(rotation) / 3600.0f;
    if (rotation != 0)
    {
        ComPtr<jvxImage::IRotateFill> rotateFill;
        bitmap->QueryInterface(uuidof<jvxImage::IRotateFill>(),
                               reinterpret_cast<void**>(rotateFill.ReleaseAndGetAddressOf()));
        // The turn runs before the key, so the corners it fills are keyed along with the picture.
        // They therefore need the keyer's own background colour, which only mode 1 has.
        if (rotateFill && key.enabled && key.mode == 1)
        {
            // The result of `fill` is not tested: when it gives no colour, the white set here
            // stays.
            jvxImage::COLORREF colour = kWhite;
            if (fill)
                fill(key.keyerSettings, colour);
            if (FAILED(rotateFill->RotateFill(turn, 0, colour)))
                return false;
        }
        else if (FAILED(bitmap->Rotate(turn)))
        {
            return false;
        }
    }

    if (key.enabled)
    {
        if (key.mode == 1)
        {
            ComPtr<jvxImage::IKeyerSettings> settings;
            bitmap->QueryInterface(uuidof<jvxImage::IKeyerSettings>(),
                                   reinterpret_cast<void**>(settings.ReleaseAndGetAddressOf()));
            // A bitmap without this interface goes on unkeyed, which does not count as a failure;
            // the samples are then skipped too.
            if (settings)
            {
                if (FAILED(settings->ApplyKeyerSettings(key.keyerSettings.constData())))
                    return false;
                ComPtr<jvxImage::IKeyerSamples> samples;
                bitmap->QueryInterface(uuidof<jvxImage::IKeyerSamples>(),
                                       reinterpret_cast<void**>(samples.ReleaseAndGetAddressOf()));
                // One filled list is enough to make the call; the other is then formatted from an
                // empty list.
                if (samples && (!key.firstSamples.empty() || !key.secondSamples.empty()))
                {
                    // The offset is the turn less one whole turn: a rotation of 450 gives 0.125 -
                    // 1 = -0.875, the same position on the circle. An unturned picture passes 0,
                    // not -1.
                    const float offset =
                        rotation != 0 ? static_cast<float>(static_cast<double>(turn) - 1.0) : 0.0f;
                    // Both texts are kept in named variables because the call below receives bare
                    // pointers into them.
                    const QByteArray opaque = FormatChromaKeySamples(key.firstSamples);
                    const QByteArray garbage = FormatChromaKeySamples(key.secondSamples);
                    if (FAILED(samples->ApplyKeyerSamples(opaque.constData(), garbage.constData(), offset)))
                        return false;
                }
            }
        }
        else if (key.screenColor != 0)
        {
            // The hue and both angles are degrees and become fractions of a turn here, while the
            // two fractions are passed on as they are. A screen colour of 0 skips the key.
            if (FAILED(bitmap->HueKey(TurnFraction(key.KeyHue()), TurnFraction(key.firstAngle),
                                      TurnFraction(key.secondAngle), key.firstFraction, key.secondFraction)))
                return false;
        }
    }

    if (!correction.IsNeutral())
    {
        Variant table;
        correction.BuildLut(table);
        ApplyLut(table, bitmap); // a failed table leaves the picture uncorrected
        // Saturation is a separate step after the table. A bitmap without IBitmap4 skips it,
        // whereas a failing call raises an error and does not return false.
        if (correction.saturation != 0)
        {
            ComPtr<jvxImage::IBitmap4> saturation;
            bitmap->QueryInterface(uuidof<jvxImage::IBitmap4>(),
                                   reinterpret_cast<void**>(saturation.ReleaseAndGetAddressOf()));
            if (saturation)
                ComCheck(saturation->AdjustSaturation(correction.SaturationFactor()));
        }
    }
    // True also covers steps passed over because the bitmap lacks an interface, so it does not
    // prove that each correction was applied.
    return true;
}
