// MatteKeyer: matte, spill suppression and areas.
#include "platform/keyer/MatteKeyer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace jvxImage
{
namespace
{
// Keys a picture by how far a pixel's colour lies from the key colour. The constructor derives the
// key's chroma vector, its length and its dominant channel once; Apply then sends pixels through
// Distance and Alpha, lowers the mask to the result and takes key-coloured spill out of pixels
// that stay visible. ParseAreas produces the lists that ApplyAreas paints into the mask.
// ApplyAreas has to follow Apply, because Apply takes the smaller mask value and would key
// protected pixels again.
double Cb(double b, double g, double r)
{
    return -0.168736 * r - 0.331264 * g + 0.5 * b;
}
double Cr(double b, double g, double r)
{
    return 0.5 * r - 0.418688 * g - 0.081312 * b;
}
} // namespace

MatteKeyer::MatteKeyer(const KeyerSettings& settings) : m_settings(settings)
{
    double r = settings.keyRgb >> 16 & 255, g = settings.keyRgb >> 8 & 255, b = settings.keyRgb & 255;
    m_keyCb = Cb(b, g, r);
    m_keyCr = Cr(b, g, r);
    // The floor of 1 keeps later divisions defined for a key without chroma. For 00B140 the vector
    // is about (-26.6, -79.3) and its length 83.7, so a distance of 1000 equals 83.7 chroma units.
    m_keyChroma = std::max(1.0, std::hypot(m_keyCb, m_keyCr));
    double channel[3] = {b, g, r};
    m_dominant = int(std::max_element(channel, channel + 3) - channel);
    double others = 0;
    for (int i = 0; i < 3; ++i)
        if (i != m_dominant)
            others = std::max(others, channel[i]);
    m_keyDominance = std::max(1.0, channel[m_dominant] - others);
    if (settings.spillRgb >= 0)
    {
        double sr = settings.spillRgb >> 16 & 255, sg = settings.spillRgb >> 8 & 255,
               sb = settings.spillRgb & 255;
        m_spillCb = Cb(sb, sg, sr);
        m_spillCr = Cr(sb, sg, sr);
    }
}

int MatteKeyer::Distance(uint8_t b, uint8_t g, uint8_t r) const
{
    if (m_settings.algorithm == 2)
    {
        int channel[3] = {b, g, r};
        int others = 0;
        for (int i = 0; i < 3; ++i)
            if (i != m_dominant)
                others = std::max(others, channel[i]);
        // For key 00B140 the dominance is 177 - 64 = 113, so a pixel whose green leads by 100 is
        // at 115. The result cannot exceed 1000, however far the colour is from the key.
        double dominance = std::max(0, channel[m_dominant] - others);
        return int(std::lround(std::max(0.0, 1.0 - dominance / m_keyDominance) * 1000.0));
    }
    // The coefficients of Cb and of Cr sum to 0, so adding the same amount to all three channels
    // leaves the distance unchanged. A grey pixel measures 1000, and colours opposite the key
    // measure more.
    double cb = Cb(b, g, r) - m_keyCb, cr = Cr(b, g, r) - m_keyCr;
    return int(std::lround(std::hypot(cb, cr) / m_keyChroma * 1000.0));
}

uint8_t MatteKeyer::Alpha(int distance) const
{
    if (distance <= m_settings.core)
        return 0;
    // A soft width of 0 makes a hard cut and must leave here, before the division by it.
    if (m_settings.soft <= 0 || distance >= m_settings.core + m_settings.soft)
        return 255;
    double t = double(distance - m_settings.core) / m_settings.soft;
    // With core 150 and soft 700, distance 325 gives t = 0.25: alpha 64 on the linear ramp, 40 on
    // this smooth one.
    if (m_settings.algorithm == 1)
        t = t * t * (3.0 - 2.0 * t);
    return uint8_t(std::lround(t * 255.0));
}

HRESULT MatteKeyer::Apply(PixelBuffer& buffer) const
{
    if (buffer.Empty())
        return S_OK;
    size_t count = size_t(buffer.width) * size_t(buffer.height);
    try
    {
        // 255 is neutral for the minimum taken below. It is filled in before the format check so
        // that a grey picture also ends up with a mask.
        if (buffer.mask.empty())
            buffer.mask.assign(count, 255);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    if (buffer.format != PixelFormat::Bgr24)
        return S_OK;
    const int edge = m_settings.core + m_settings.soft;
    const int spillEnd = edge + m_settings.spill;
    const double strength = m_settings.spillStrength / 1000.0;
    const double ux = m_keyCb / m_keyChroma, uy = m_keyCr / m_keyChroma;
    for (int32_t y = 0; y < buffer.height; ++y)
    {
        uint8_t* p = buffer.Row(y);
        uint8_t* m = buffer.MaskRow(y);
        for (int32_t x = 0; x < buffer.width; ++x, p += 3)
        {
            int d = Distance(p[0], p[1], p[2]);
            uint8_t a = Alpha(d);
            m[x] = std::min(m[x], a);
            if (a == 0 || d >= spillEnd || strength <= 0)
                continue;
            // Spill: the part of the pixel's chroma that points toward the key colour.
            double b = p[0], g = p[1], r = p[2];
            double yv = 0.299 * r + 0.587 * g + 0.114 * b;
            double cb = Cb(b, g, r), cr = Cr(b, g, r);
            double along = cb * ux + cr * uy;
            if (along <= 0)
                continue;
            // With core 150, soft 700 and spill 300, removal is full up to 850 and falls to 0 at
            // 1150: distance 1000 gives 0.5. A defocus of 50 squares that to 0.25.
            double weight = d <= edge ? 1.0 : 1.0 - double(d - edge) / std::max(1, m_settings.spill);
            // Defocus eases the removal toward the spill zone's end (a softer transition).
            if (m_settings.spillDefocus > 0 && d > edge)
                weight = std::pow(weight, 1.0 + m_settings.spillDefocus / 50.0);
            double removed = along * strength * weight;
            cb -= ux * removed;
            cr -= uy * removed;
            // A replacement colour takes precedence over the complement when both are set. It
            // comes in by the share of the key's chroma that was removed.
            if (m_settings.spillRgb >= 0)
            {
                double share = removed / m_keyChroma;
                cb += m_spillCb * share;
                cr += m_spillCr * share;
            }
            else if (m_settings.spillComplement)
            {
                // The complement of the key: the removed chroma pushed past neutral by half.
                cb -= ux * removed * 0.5;
                cr -= uy * removed * 0.5;
            }
            // Luma yv was taken before the chroma changed, so brightness is kept except where a
            // channel is clamped.
            double nr = yv + 1.402 * cr, ng = yv - 0.344136 * cb - 0.714136 * cr, nb = yv + 1.772 * cb;
            p[0] = uint8_t(std::clamp(std::lround(nb), 0L, 255L));
            p[1] = uint8_t(std::clamp(std::lround(ng), 0L, 255L));
            p[2] = uint8_t(std::clamp(std::lround(nr), 0L, 255L));
        }
    }
    return S_OK;
}

std::vector<KeyerArea> MatteKeyer::ParseAreas(const std::string& text)
{
    std::vector<KeyerArea> areas;
    std::vector<int> group;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (areas.size() < 10000)
    {
        while (i < text.size() && blank(text[i]))
            ++i;
        if (i == text.size())
            break;
        bool negative = text[i] == '-' || text[i] == '+' ? text[i++] == '-' : false;
        size_t start = i;
        long long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9)
            v = v * 10 + (text[i++] - '0');
        // A tenth digit, a letter or a lone sign ends the reading; areas completed so far are
        // kept.
        if (i == start || (i < text.size() && !blank(text[i])) || v > 10000000)
            break;
        group.push_back(int(negative ? -v : v));
        if (group.size() == 1 && group[0] != 0 && group[0] != 1)
            break;
        if (group.size() == 5)
        {
            areas.push_back({group[0], group[1], group[2], group[3], group[4]});
            group.clear();
        }
    }
    return areas;
}

HRESULT MatteKeyer::ApplyAreas(PixelBuffer& buffer, const std::vector<KeyerArea>& protect,
                               const std::vector<KeyerArea>& garbage, double turn)
{
    if (!std::isfinite(turn))
        return E_INVALIDARG;
    if (buffer.Empty() || (protect.empty() && garbage.empty()))
        return S_OK;
    try
    {
        if (buffer.mask.empty())
            buffer.mask.assign(size_t(buffer.width) * size_t(buffer.height), 255);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    double t = turn - std::floor(turn);
    double c = std::cos(t * 2 * M_PI), s = std::sin(t * 2 * M_PI);
    double cx = buffer.width / 2.0, cy = buffer.height / 2.0;
    auto inside = [&](const KeyerArea& a, double u, double v)
    {
        // Corners may come in either order. The rectangle test below leaves out the right and
        // bottom edges, so areas that adjoin do not share a pixel.
        double l = std::min(a.left, a.right) / 1000.0, r = std::max(a.left, a.right) / 1000.0;
        double tp = std::min(a.top, a.bottom) / 1000.0, bt = std::max(a.top, a.bottom) / 1000.0;
        if (a.shape == 0)
            return u >= l && u < r && v >= tp && v < bt;
        double rx = (r - l) / 2, ry = (bt - tp) / 2;
        if (rx <= 0 || ry <= 0)
            return false;
        double dx = (u - (l + r) / 2) / rx, dy = (v - (tp + bt) / 2) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
    for (int32_t y = 0; y < buffer.height; ++y)
    {
        uint8_t* m = buffer.MaskRow(y);
        for (int32_t x = 0; x < buffer.width; ++x)
        {
            // Back to where this pixel was before the turn (undo a clockwise turn).
            double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // The turn is done in pixels, before scaling to fractions, so a non-square picture is
            // not skewed. For a quarter turn c = 0 and s = 1: a pixel 10 right of the centre came
            // from 10 above it.
            double ox = px * c + py * s + cx, oy = -px * s + py * c + cy;
            double u = ox / buffer.width, v = oy / buffer.height;
            bool garbageHit = std::any_of(garbage.begin(), garbage.end(),
                                          [&](const KeyerArea& a) { return inside(a, u, v); });
            if (garbageHit)
                m[x] = 0;
            else if (std::any_of(protect.begin(), protect.end(),
                                 [&](const KeyerArea& a) { return inside(a, u, v); }))
                m[x] = 255;
        }
    }
    return S_OK;
}
} // namespace jvxImage
