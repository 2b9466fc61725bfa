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

namespace jvxImage
{
namespace
{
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
    if (color == -1)
    {
        m_settings.spillRgb = -1;
        return S_OK;
    }
    if ((uint32_t(color) & 0xFF000000u) != 0)
        return E_INVALIDARG;
    uint32_t c = uint32_t(color);
    m_settings.spillRgb = int32_t((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    return S_OK;
}

HRESULT ChromaKeyer::AutoCompute(IBitmap* source, float core, float soft)
{
    if (!source)
        return E_POINTER;
    if (!std::isfinite(core) || !std::isfinite(soft) || core < 0 || core > 2 || soft < 0 || soft > 2)
        return E_INVALIDARG;
    BitmapData data;
    HRESULT hr = source->GetData(&data);
    if (FAILED(hr))
        return hr;
    if (data.depth != 24 || data.width < 1 || data.height < 1)
        return E_INVALIDARG;
    // Average the strongly coloured pixels of a border band a twentieth of the picture wide.
    int32_t band = std::max<int32_t>(1, std::min(data.width, data.height) / 20);
    uint64_t sum[3] = {}, n = 0;
    for (int32_t y = 0; y < data.height; ++y)
    {
        const BYTE* row = data.pixels + size_t(y) * data.stride;
        bool edgeRow = y < band || y >= data.height - band;
        for (int32_t x = 0; x < data.width; ++x)
        {
            if (!edgeRow && x >= band && x < data.width - band)
                x = data.width - band;
            const BYTE* p = row + 3 * size_t(x);
            int mx = std::max({int(p[0]), int(p[1]), int(p[2])}),
                mn = std::min({int(p[0]), int(p[1]), int(p[2])});
            if (mx < 40 || mx - mn < mx / 4)
                continue;
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += p[ch];
            ++n;
        }
    }
    if (n == 0)
        return S_FALSE; // no coloured backing found: the settings stay
    uint32_t b = uint32_t(sum[0] / n), g = uint32_t(sum[1] / n), r = uint32_t(sum[2] / n);
    if (r == g && g == b)
        return S_FALSE;
    m_settings.keyRgb = r << 16 | g << 8 | b;
    m_settings.core = int(std::lround(core * 1000));
    m_settings.soft = int(std::lround(soft * 1000));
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
    if (!GetKeyerBackend())
        SetKeyerBackend(std::make_shared<Backend>());
}
} // namespace jvxImage
