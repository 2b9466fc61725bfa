// ChromaKeyer: settings, background colour, automatic key colour, and the keyer backend that
// engine bitmaps key through.
#include "platform/keyer/ChromaKeyer.h"

#include "platform/com/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/KeyerBackend.h"
#include "platform/keyer/MatteKeyer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace jvxImage
{
namespace
{
// Keeps one keying setup for the keyer object, derives a setup from a picture's border, and
// supplies the backend through which engine bitmaps are keyed. The object's state is m_settings,
// while the backend holds nothing and parses the text it is given on each call. Both paths use
// MatteKeyer, so the distances measured in AutoCompute are on the scale that the matte itself
// uses. RegisterKeyerClasses makes the class creatable and the backend reachable, so it has to run
// before either is wanted.
class Backend : public KeyerBackend
{
public:
    HRESULT ApplySettings(PixelBuffer& buffer, const char* settings) override
    {
        return MatteKeyer(KeyerSettings::Parse(settings)).Apply(buffer);
    }
    HRESULT ApplySamples(PixelBuffer& buffer, const char* opaque, const char* garbage, float turn) override
    {
        return MatteKeyer::ApplyAreas(buffer, MatteKeyer::ParseAreas(opaque), MatteKeyer::ParseAreas(garbage),
                                      turn);
    }
};

HRESULT CreateKeyer(REFIID riid, void** object)
{
    *object = nullptr;
    return MakeCom<ChromaKeyer>()->QueryInterface(riid, object);
}
} // namespace

HRESULT ChromaKeyer::SetSettings(const char* settings)
{
    // The parsed result is stored even when the text is malformed, so S_FALSE means that the
    // previous setup is gone too. A null text is read as an empty one.
    bool wellFormed = false;
    m_settings = KeyerSettings::Parse(settings ? settings : "", &wellFormed);
    return wellFormed ? S_OK : S_FALSE;
}

HRESULT ChromaKeyer::GetSettings(std::string* settings)
{
    if (!settings)
        return E_POINTER;
    *settings = m_settings.Format();
    return S_OK;
}

HRESULT ChromaKeyer::SetAlgorithm(LONG algorithm)
{
    if (algorithm < 0 || algorithm > 2)
        return E_INVALIDARG;
    m_settings.algorithm = int(algorithm);
    return S_OK;
}

HRESULT ChromaKeyer::SetSpillSolidColor(LONG color)
{
    // Has to come before the range check: -1 has its top byte set and would be refused there.
    if (color == -1)
    {
        m_settings.spillRgb = -1;
        return S_OK;
    }
    if ((uint32_t(color) & 0xFF000000u) != 0)
        return E_INVALIDARG;
    uint32_t c = uint32_t(color);
    // Swaps red and blue, since the settings keep 0xRRGGBB: 0x00102030 is stored as 0x302010.
    m_settings.spillRgb = int32_t((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    return S_OK;
}

// Narrows the border down in steps: coloured pixels, their median as a rough key, the pixels near
// that, their mean as the final key, and then their spread as the core. Each early return comes
// before m_settings is written, so the old setup survives it.
HRESULT ChromaKeyer::AutoCompute(IBitmap* source, float foreground, float background)
{
    if (!source)
        return E_POINTER;
    const auto inRange = [](float f) { return std::isfinite(f) && f >= -1.0f && f <= 1.0f; };
    if (!inRange(foreground) || !inRange(background))
        return E_INVALIDARG;
    BitmapData data;
    HRESULT hr = source->GetData(&data);
    if (FAILED(hr))
        return hr;
    // The scan reads three bytes for each pixel, so other depths are refused.
    if (data.depth != 24 || data.width < 1 || data.height < 1)
        return E_INVALIDARG;
    // The strongly coloured pixels of a border band a twentieth of the picture wide: the backing.
    const int32_t band = std::max<int32_t>(1, std::min(data.width, data.height) / 20);
    // Pointers into the bitmap's own pixels, not copies; the pixel memory must stay in place until
    // the last distance is taken.
    std::vector<const BYTE*> backing;
    for (int32_t y = 0; y < data.height; ++y)
    {
        const BYTE* row = data.pixels + size_t(y) * data.stride;
        const bool edgeRow = y < band || y >= data.height - band;
        for (int32_t x = 0; x < data.width; ++x)
        {
            // Between the top and bottom bands, x jumps over the interior: at width 640 and band
            // 24, from 24 to 616.
            if (!edgeRow && x >= band && x < data.width - band)
                x = data.width - band;
            const BYTE* p = row + 3 * size_t(x);
            const int mx = std::max({int(p[0]), int(p[1]), int(p[2])}),
                      mn = std::min({int(p[0]), int(p[1]), int(p[2])});
            // Drops dark and greyish pixels: (200, 160, 180) has a difference of 40, below the 50
            // needed.
            if (mx >= 40 && mx - mn >= mx / 4)
                backing.push_back(p);
        }
    }
    if (backing.empty())
        return S_FALSE; // no coloured backing found: the settings stay
    // The subject may reach the border too (a body at the bottom edge): the backing is the
    // colour most of the border has, its channel medians, and the pixels near it.
    uint32_t median[3];
    for (int ch = 0; ch < 3; ++ch)
    {
        std::vector<BYTE> values;
        values.reserve(backing.size());
        for (const BYTE* p : backing)
            values.push_back(p[ch]);
        // nth_element puts the middle value in place without a full sort. The channels are handled
        // apart, so the combined colour need not occur in the picture.
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        median[ch] = values[values.size() / 2];
    }
    KeyerSettings next = m_settings;
    next.keyRgb = median[2] << 16 | median[1] << 8 | median[0];
    constexpr int kNear = 500; // half the key's own chroma
    {
        const MatteKeyer rough(next);
        std::erase_if(backing, [&](const BYTE* p) { return rough.Distance(p[0], p[1], p[2]) >= kNear; });
    }
    // The division by n below needs at least one pixel left.
    if (backing.empty())
        return S_FALSE;
    uint64_t sum[3] = {};
    for (const BYTE* p : backing)
        for (int ch = 0; ch < 3; ++ch)
            sum[ch] += p[ch];
    const uint64_t n = backing.size();
    const uint32_t b = uint32_t(sum[0] / n), g = uint32_t(sum[1] / n), r = uint32_t(sum[2] / n);
    if (r == g && g == b)
        return S_FALSE;
    next.keyRgb = r << 16 | g << 8 | b;
    // The backing's own reach around its mean: nearly all of it (the 98th percentile of its
    // distances) lies in the core.
    const MatteKeyer keyer(next);
    std::vector<int> distances;
    distances.reserve(backing.size());
    for (const BYTE* p : backing)
        distances.push_back(keyer.Distance(p[0], p[1], p[2]));
    // With 200 distances this is index 196, so the few farthest pixels can't stretch the core.
    const size_t at = std::min(distances.size() - 1, distances.size() * 98 / 100);
    std::nth_element(distances.begin(), distances.begin() + at, distances.end());
    const int reach = distances[at];
    constexpr int kCoreMargin = 40, kMinCore = 60, kSoft = 700, kLimit = 2000;
    // A reach of 100 gives a core of 140; a reach of 10 gives 50, which is raised to 60.
    const int core = std::max(kMinCore, reach + kCoreMargin);
    // With a core of 140, a background factor of 0.5 gives 210. In the next line a foreground
    // factor of 0.5 halves the soft edge to 350, and 1 removes it.
    next.core = std::clamp(int(std::lround(core * (1.0 + background))), 0, kLimit);
    next.soft = std::clamp(int(std::lround(kSoft * (1.0 - foreground))), 0, kLimit);
    m_settings = next;
    return S_OK;
}

HRESULT ChromaKeyer::LoadSettings(const char* settings)
{
    return SetSettings(settings);
}

HRESULT ChromaKeyer::GetBackgroundColor(COLORREF* color)
{
    if (!color)
        return E_POINTER;
    *color = m_settings.KeyColorRef();
    return S_OK;
}

void RegisterKeyerClasses()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       DWORD cookie = 0; // kept for the whole process
                       CoRegisterClassObject(CLSID_ChromaKeyer, &CreateKeyer, &cookie);
                   });
    // Stands outside call_once: a backend that is already installed is kept, and a later call
    // fills the place if it is empty.
    if (!GetKeyerBackend())
        SetKeyerBackend(std::make_shared<Backend>());
}
} // namespace jvxImage
