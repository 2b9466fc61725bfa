// ChromaKeyer: the spill options and the sample operations of the chroma-key tool, each a move
// of the keying setup measured in the key colour's own chroma (as the matte is).
#include "platform/keyer/ChromaKeyer.h"

#include "platform/keyer/MatteKeyer.h"

#include <algorithm>
#include <cmath>

namespace jvxImage
{
namespace
{
// Turns picked colours and step commands into moves of three widths that lie end to end on the
// scale of distance from the key colour: the core from 0, the soft edge after it, then the spill
// zone. The sample operations go through MoveBySample, which measures the sample against the
// current key, lets a small function edit a copy, and has Change store it. Distances hold for the
// present key only, so a new key colour alters what the same sample does afterwards. Limits are in
// thousandths of the key's own chroma.
constexpr int kStep = 25;   // thousandths per adjust step
constexpr int kMargin = 10; // how far past (or short of) a sample a limit is put
constexpr int kLimit = 2000;

int Clamp(int value)
{
    return std::clamp(value, 0, kLimit);
}
} // namespace

HRESULT ChromaKeyer::Change(const KeyerSettings& next)
{
    // Comparing first is what lets callers tell a move without effect from a real one; S_FALSE
    // still passes a SUCCEEDED test.
    if (next == m_settings)
        return S_FALSE;
    m_settings = next;
    return S_OK;
}

bool ChromaKeyer::SampleDistance(const VARIANT& sample, int& distance, int& spread, uint32_t& rgb) const
{
    LONG values[SampleElements];
    // A sample that covers no pixels is refused as well, and the output arguments are then left
    // untouched.
    if (!ReadSample(sample, values) || values[SampleCount] <= 0)
        return false;
    // Clamped before narrowing: 300 becomes 255 instead of wrapping to 44.
    const auto channel = [&](SampleElement e) { return uint8_t(std::clamp<LONG>(values[e], 0, 255)); };
    const uint8_t r = channel(SampleRed), g = channel(SampleGreen), b = channel(SampleBlue);
    rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    const MatteKeyer keyer(m_settings);
    // Distance takes its channels in the order blue, green, red.
    distance = keyer.Distance(b, g, r);
    // The spread in the same measure: how far the sample's pixels reach around its mean.
    const int s = int(std::clamp<LONG>(values[SampleSpread], 0, 765));
    // The spread is shared out over the three channels, and the darkened colour is measured again.
    // A spread of 60 takes 20 off each, so (30, 200, 10) becomes (10, 180, 0); the change in
    // distance is the result.
    const uint8_t lb = uint8_t(std::max(0, b - s / 3)), lg = uint8_t(std::max(0, g - s / 3)),
                  lr = uint8_t(std::max(0, r - s / 3));
    spread = std::abs(keyer.Distance(lb, lg, lr) - distance);
    return true;
}

HRESULT ChromaKeyer::SetSpillComplement(BOOL complement)
{
    KeyerSettings next = m_settings;
    next.spillComplement = complement != FALSE;
    // The answer of Change is dropped on purpose here: choosing the present value again is S_OK,
    // not S_FALSE.
    Change(next);
    return S_OK;
}

HRESULT ChromaKeyer::SetSpillDefocus(LONG defocus)
{
    if (defocus < 0 || defocus > 100)
        return E_INVALIDARG;
    KeyerSettings next = m_settings;
    next.spillDefocus = int(defocus);
    Change(next);
    return S_OK;
}

HRESULT ChromaKeyer::MoveBySample(const VARIANT& sample,
                                  const std::function<bool(KeyerSettings&, int, int, uint32_t)>& move)
{
    int distance = 0, spread = 0;
    uint32_t rgb = 0;
    if (!SampleDistance(sample, distance, spread, rgb))
        return E_INVALIDARG;
    KeyerSettings next = m_settings;
    // The edits go to a copy, so a move that declines leaves the setup as it was.
    if (!move(next, distance, spread, rgb))
        return S_FALSE;
    return Change(next);
}

HRESULT ChromaKeyer::SelectBackground(const VARIANT& sample)
{
    return MoveBySample(sample,
                        [](KeyerSettings& next, int, int, uint32_t rgb)
                        {
                            const uint32_t r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
                            if (r == g && g == b)
                                return false; // no chroma to key against
                            // Core, soft edge and spill keep their numbers and are measured from
                            // the new key from now on.
                            next.keyRgb = rgb;
                            return true;
                        });
}

HRESULT ChromaKeyer::CleanBackground(const VARIANT& sample)
{
    return MoveBySample(sample,
                        [](KeyerSettings& next, int distance, int spread, uint32_t)
                        {
                            // The core can only grow here, up to the limit. With a core of 60, a
                            // sample at 100 with spread 15 moves it to 125; one at 20 with spread
                            // 5 asks for 35 and changes nothing.
                            next.core = Clamp(std::max(next.core, distance + spread + kMargin));
                            return true;
                        });
}

HRESULT ChromaKeyer::CleanForeground(const VARIANT& sample)
{
    return MoveBySample(sample,
                        [](KeyerSettings& next, int distance, int spread, uint32_t)
                        {
                            // A sample at 300 with spread 20 puts the end at 270. A core of 140
                            // with a soft edge of 700 keeps its core and has the soft edge cut to
                            // 130; a core of 400 is pulled back to 270 and loses the soft edge.
                            const int end = std::max(0, distance - spread - kMargin);
                            if (next.core > end)
                            {
                                next.core = end;
                                next.soft = 0;
                            }
                            else
                            {
                                next.soft = std::min(next.soft, end - next.core);
                            }
                            return true;
                        });
}

HRESULT ChromaKeyer::MatteSponge(const VARIANT& sample)
{
    return MoveBySample(sample,
                        [](KeyerSettings& next, int distance, int, uint32_t)
                        {
                            const int edge = next.core + next.soft;
                            // Only a sample inside the soft edge moves it. With core 140 and soft
                            // 700 the edge is 840; a sample at 500 takes off 170, which leaves the
                            // edge at 670. The added 1 rounds up, so a gap of one still closes.
                            if (distance < edge && distance > next.core)
                                next.soft = std::max(0, next.soft - (edge - distance + 1) / 2);
                            return true;
                        });
}

HRESULT ChromaKeyer::SpillSponge(const VARIANT& sample)
{
    return MoveBySample(sample,
                        [](KeyerSettings& next, int distance, int spread, uint32_t)
                        {
                            const int edge = next.core + next.soft;
                            // Acts only inside the spill zone. With the edge at 840 and a spill of
                            // 300, a sample at 1000 with spread 20 leaves 130, so the zone ends at
                            // 970. A sample close to the edge would give a negative width, hence
                            // the 0.
                            if (distance >= edge && distance < edge + next.spill)
                                next.spill = std::max(0, distance - spread - kMargin - edge);
                            return true;
                        });
}

HRESULT ChromaKeyer::MakeForegroundTransparent(const VARIANT& sample)
{
    return MoveBySample(sample,
                        [](KeyerSettings& next, int distance, int spread, uint32_t)
                        {
                            // Counts the spread twice, so it reaches further than CleanBackground:
                            // distance 100 and spread 15 give 140 instead of 125.
                            next.core = Clamp(std::max(next.core, distance + 2 * spread + kMargin));
                            return true;
                        });
}

HRESULT ChromaKeyer::RestoreDetail(const VARIANT& sample)
{
    return MoveBySample(sample,
                        [](KeyerSettings& next, int, int spread, uint32_t)
                        {
                            // A flat sample has little or no spread, so one adjust step is the
                            // least widening.
                            next.soft = Clamp(next.soft + std::max(kStep, spread));
                            return true;
                        });
}

HRESULT ChromaKeyer::Adjust(int KeyerSettings::*field, BOOL more)
{
    KeyerSettings next = m_settings;
    // At a limit the clamp gives back the old value, and Change then answers S_FALSE.
    next.*field = Clamp(next.*field + (more ? kStep : -kStep));
    return Change(next);
}

HRESULT ChromaKeyer::MatteAdjust(BOOL more)
{
    return Adjust(&KeyerSettings::core, more);
}

HRESULT ChromaKeyer::SpillAdjust(BOOL more)
{
    return Adjust(&KeyerSettings::spill, more);
}

HRESULT ChromaKeyer::DetailAdjust(BOOL more)
{
    return Adjust(&KeyerSettings::soft, more);
}

HRESULT ChromaKeyer::FineTune(const VARIANT& sample, float l, float m, float s, COLORREF* result,
                              float* opacity)
{
    if (!result || !opacity)
        return E_POINTER;
    // A NaN fails both comparisons and is therefore refused.
    const auto inRange = [](float v) { return v >= -1.0f && v <= 1.0f; };
    if (sample.vt != VT_I4 || !inRange(l) || !inRange(m) || !inRange(s))
        return E_INVALIDARG;
    KeyerSettings next = m_settings;
    // A move of 0.25 is 250 thousandths; the sum is held within 0 to 2000.
    const auto step = [](int value, float by) { return Clamp(value + int(std::lround(by * 1000.0f))); };
    next.spill = step(next.spill, l);
    next.core = step(next.core, m);
    next.soft = step(next.soft, s);
    // Stored directly and not through Change, so a call with three zeros also answers S_OK. The
    // keying below already uses the moved setup.
    m_settings = next;
    // The sample colour keyed as a one-pixel picture.
    PixelBuffer pixel;
    HRESULT hr = pixel.Allocate(1, 1, PixelFormat::Bgr24);
    if (FAILED(hr))
        return hr;
    const uint32_t colour = uint32_t(sample.lVal);
    uint8_t* p = pixel.Row(0);
    p[0] = uint8_t(colour >> 16);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour);
    // Keys the pixel in place, so its bytes then hold the resulting colour. An empty mask is read
    // as fully opaque; a mask value of 128 gives an opacity of about 0.5.
    hr = MatteKeyer(m_settings).Apply(pixel);
    if (FAILED(hr))
        return hr;
    *result = COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16;
    *opacity = pixel.mask.empty() ? 1.0f : pixel.mask[0] / 255.0f;
    return S_OK;
}

// Complement wins over defocus: with both set the answer is 0, and a solid colour is reported only
// when neither is.
HRESULT ChromaKeyer::GetSpillReplacement(LONG* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_settings.spillComplement ? 0 : m_settings.spillDefocus > 0 ? 2 : 1;
    return S_OK;
}
} // namespace jvxImage
