// The layer effects of an element, drawn from its shape. The element is rendered into an
// offscreen picture of its bounds and a margin (device pixels of the painter); its alpha is the
// shape. Growing a shape (spread, choke, the outline's width) uses the Euclidean distance to the
// shape, so corners stay round; softening (size) is a box blur in three passes.
#include "shared/engine/qt/EffectDraw.h"

#include "platform/engine/FrameGeometry.h"
#include "shared/engine/qt/EngineQtLogInternal.h"

#include <QImage>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <vector>

namespace jvxImage
{
namespace
{
/// The longest effect length drawn, in pixels of the painter.
constexpr double kMaxLength = 4096;
/// The largest offscreen picture; a larger one is computed at a reduced resolution.
constexpr double kMaxPixels = double(1 << 23);

template <class I> ComPtr<I> Ask(IUnknown* object)
{
    ComPtr<I> result;
    if (object)
        object->QueryInterface(uuidof<I>(), reinterpret_cast<void**>(result.ReleaseAndGetAddressOf()));
    return result;
}

/// One drawn effect with its lengths in pixels of the painter.
struct Layer
{
    LONG kind = 0;
    int red = 0, green = 0, blue = 0;
    float opacity = 0;
    double dx = 0, dy = 0; ///< the drop shadow's offset
    double grow = 0;       ///< spread, choke or the outline's width
    double soften = 0;     ///< the size of a shadow or glow

    bool Under() const { return kind == kEffectDropShadow || kind == kEffectOuterGlow; }
    double Reach() const { return std::hypot(dx, dy) + grow + soften; }
};

float Opacity(float value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

double Length(double value, LONG unit, const EffectScale& scale)
{
    return std::min(EffectLengthPixels(value, unit, scale), kMaxLength);
}

void SetColour(Layer& layer, COLORREF colour)
{
    layer.red = int(colour & 0xff);
    layer.green = int((colour >> 8) & 0xff);
    layer.blue = int((colour >> 16) & 0xff);
}

bool ReadLayer(IEffect* effect, const EffectScale& scale, Layer& layer)
{
    if (ComPtr<IDropShadowEffect> shadow = Ask<IDropShadowEffect>(effect))
    {
        DropShadowParams p;
        if (FAILED(shadow->GetParams(&p)))
            return false;
        layer.kind = kEffectDropShadow;
        layer.opacity = Opacity(p.opacity);
        SetColour(layer, p.colour);
        // The angle runs counter-clockwise from the right; the screen's y grows downward.
        const double distance = Length(p.distance, p.unit, scale);
        const double angle = std::isfinite(p.angle) ? double(p.angle) : 0.0;
        layer.dx = distance * TurnCos(angle);
        layer.dy = -distance * TurnSin(angle);
        layer.grow = Length(p.spread, p.unit, scale);
        layer.soften = Length(p.size, p.unit, scale);
        return true;
    }
    if (ComPtr<IOuterGlowEffect> glow = Ask<IOuterGlowEffect>(effect))
    {
        OuterGlowParams p;
        if (FAILED(glow->GetParams(&p)))
            return false;
        layer.kind = kEffectOuterGlow;
        layer.opacity = Opacity(p.opacity);
        SetColour(layer, p.colour);
        layer.grow = Length(p.spread, p.unit, scale);
        layer.soften = Length(p.size, p.unit, scale);
        return true;
    }
    if (ComPtr<IInnerGlowEffect> glow = Ask<IInnerGlowEffect>(effect))
    {
        InnerGlowParams p;
        if (FAILED(glow->GetParams(&p)))
            return false;
        layer.kind = kEffectInnerGlow;
        layer.opacity = Opacity(p.opacity);
        SetColour(layer, p.colour);
        layer.grow = Length(p.choke, p.unit, scale);
        layer.soften = Length(p.size, p.unit, scale);
        return true;
    }
    if (ComPtr<IOutlineEffect> outline = Ask<IOutlineEffect>(effect))
    {
        OutlineParams p;
        if (FAILED(outline->GetParams(&p)))
            return false;
        layer.kind = kEffectOutline;
        layer.opacity = Opacity(p.opacity);
        SetColour(layer, p.colour);
        layer.grow = Length(p.size, p.unit, scale);
        return layer.grow > 0;
    }
    return false;
}

std::vector<Layer> ReadLayers(IEffects* effects, const EffectScale& scale)
{
    std::vector<Layer> layers;
    LONG count = 0;
    if (!effects || FAILED(effects->GetCount(&count)))
        return layers;
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IEffect> effect;
        Layer layer;
        if (SUCCEEDED(effects->GetItem(i, effect.ReleaseAndGetAddressOf())) && effect &&
            ReadLayer(effect.Get(), scale, layer) && layer.opacity > 0)
            layers.push_back(layer);
    }
    return layers;
}

/// A plane of floats over the offscreen picture.
struct Plane
{
    int width = 0;
    int height = 0;
    std::vector<float> v;

    Plane(int w, int h, float fill) : width(w), height(h), v(size_t(w) * size_t(h), fill) {}
    float* Row(int y) { return v.data() + size_t(y) * size_t(width); }
};

/// The squared distance transform of one line (lower envelope of parabolas): `f` holds 0 on the
/// shape and a far value elsewhere; the result replaces it.
void DistanceLine(std::vector<double>& f, std::vector<double>& d, std::vector<int>& v, std::vector<double>& z,
                  int n)
{
    const auto cross = [&](int q, int p)
    { return ((f[size_t(q)] + double(q) * q) - (f[size_t(p)] + double(p) * p)) / (2.0 * q - 2.0 * p); };
    int k = 0;
    v[0] = 0;
    z[0] = -HUGE_VAL;
    z[1] = HUGE_VAL;
    for (int q = 1; q < n; ++q)
    {
        double s = cross(q, v[size_t(k)]);
        while (s <= z[size_t(k)])
        {
            --k;
            s = cross(q, v[size_t(k)]);
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = HUGE_VAL;
    }
    k = 0;
    for (int q = 0; q < n; ++q)
    {
        while (z[size_t(k) + 1] < q)
            ++k;
        const int p = v[size_t(k)];
        d[size_t(q)] = double(q - p) * (q - p) + f[size_t(p)];
    }
}

/// The distance of every pixel from the nearest pixel that `inside` accepts (0 on them): the
/// distance along each column by two scans, then the lower envelope along each row.
template <class Inside> Plane DistanceTo(const Plane& shape, Inside inside)
{
    const int w = shape.width, h = shape.height, n = std::max(w, h);
    const float far = float(w + h);
    Plane out(w, h, 0);
    for (int y = 0; y < h; ++y)
    {
        const float* s = shape.v.data() + size_t(y) * size_t(w);
        float* g = out.Row(y);
        const float* above = y > 0 ? out.Row(y - 1) : nullptr;
        for (int x = 0; x < w; ++x)
            g[x] = inside(s[x]) ? 0 : above ? std::min(above[x] + 1, far) : far;
    }
    for (int y = h - 2; y >= 0; --y)
    {
        float* g = out.Row(y);
        const float* below = out.Row(y + 1);
        for (int x = 0; x < w; ++x)
            g[x] = std::min(g[x], below[x] + 1);
    }
    std::vector<double> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    for (int y = 0; y < h; ++y)
    {
        float* row = out.Row(y);
        for (int x = 0; x < w; ++x)
            f[size_t(x)] = double(row[x]) * row[x];
        DistanceLine(f, d, v, z, w);
        for (int x = 0; x < w; ++x)
            row[x] = float(std::sqrt(d[size_t(x)]));
    }
    return out;
}

/// The plane grown by `r` pixels: each pixel at most `r` from the shape is covered (its edge
/// pixel partly), the rest keeps its own value.
Plane Grow(const Plane& plane, const Plane& distance, double r)
{
    Plane out = plane;
    if (r <= 0)
        return out;
    for (size_t i = 0; i < out.v.size(); ++i)
        out.v[i] = std::max(out.v[i], float(std::clamp(r + 1.0 - double(distance.v[i]), 0.0, 1.0)));
    return out;
}

// Loops over whole rows, four lanes at a time so that the compiler makes vector code of them.
void AddRow(float* __restrict sum, const float* __restrict add, int w)
{
    int x = 0;
    for (; x + 4 <= w; x += 4)
    {
        sum[x] += add[x];
        sum[x + 1] += add[x + 1];
        sum[x + 2] += add[x + 2];
        sum[x + 3] += add[x + 3];
    }
    for (; x < w; ++x)
        sum[x] += add[x];
}

void AddDifference(float* __restrict sum, const float* __restrict add, const float* __restrict take, int w)
{
    int x = 0;
    for (; x + 4 <= w; x += 4)
    {
        sum[x] += add[x] - take[x];
        sum[x + 1] += add[x + 1] - take[x + 1];
        sum[x + 2] += add[x + 2] - take[x + 2];
        sum[x + 3] += add[x + 3] - take[x + 3];
    }
    for (; x < w; ++x)
        sum[x] += add[x] - take[x];
}

void ScaleRow(float* __restrict out, const float* __restrict sum, float scale, int w)
{
    int x = 0;
    for (; x + 4 <= w; x += 4)
    {
        out[x] = sum[x] * scale;
        out[x + 1] = sum[x + 1] * scale;
        out[x + 2] = sum[x + 2] * scale;
        out[x + 3] = sum[x + 3] * scale;
    }
    for (; x < w; ++x)
        out[x] = sum[x] * scale;
}

/// One box pass of radius r down the columns, row by row; beyond the top and bottom the plane
/// holds `edge` (the row `edges`).
void BoxColumns(Plane& plane, int r, Plane& source, std::vector<float>& sums, const std::vector<float>& edges)
{
    const int w = plane.width, h = plane.height;
    source = plane;
    sums.assign(size_t(w), 0);
    const auto rowOf = [&](int y) -> const float* { return y >= 0 && y < h ? source.Row(y) : edges.data(); };
    float* sum = sums.data();
    for (int y = -r; y <= r; ++y)
        AddRow(sum, rowOf(y), w);
    const float scale = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y)
    {
        ScaleRow(plane.Row(y), sum, scale, w);
        AddDifference(sum, rowOf(y + r + 1), rowOf(y - r), w);
    }
}

/// The plane's rows made its columns.
Plane Transposed(const Plane& plane)
{
    constexpr int kBlock = 32;
    Plane out(plane.height, plane.width, 0);
    for (int y0 = 0; y0 < plane.height; y0 += kBlock)
        for (int x0 = 0; x0 < plane.width; x0 += kBlock)
            for (int y = y0; y < std::min(y0 + kBlock, plane.height); ++y)
                for (int x = x0; x < std::min(x0 + kBlock, plane.width); ++x)
                    out.v[size_t(x) * size_t(plane.height) + size_t(y)] =
                        plane.v[size_t(y) * size_t(plane.width) + size_t(x)];
    return out;
}

/// The plane softened by three box passes in each direction, so that its edges fade over
/// about `size` pixels to each side; beyond its edges the plane holds `edge`.
void Soften(Plane& plane, double size, float edge)
{
    const int r = int(std::lround(size / 3));
    if (r <= 0)
        return;
    Plane source(0, 0, 0);
    std::vector<float> sums;
    std::vector<float> edges(size_t(std::max(plane.width, plane.height)), edge);
    for (int pass = 0; pass < 3; ++pass)
        BoxColumns(plane, r, source, sums, edges);
    plane = Transposed(plane);
    for (int pass = 0; pass < 3; ++pass)
        BoxColumns(plane, r, source, sums, edges);
    plane = Transposed(plane);
}

/// x / 255 rounded, for x in 0 .. 255 * 255.
int Div255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

/// Lays the layer's colour over the picture (premultiplied ARGB) where the mask, moved by
/// (dx, dy) pixels and, with `within`, multiplied by that shape, covers it.
void Paint(QImage& picture, const Plane& mask, const Layer& layer, int dx, int dy, const Plane* within)
{
    const int w = picture.width(), h = picture.height();
    const QRgb solid = qRgba(layer.red, layer.green, layer.blue, 255);
    for (int y = 0; y < h; ++y)
    {
        const int sy = y - dy;
        if (sy < 0 || sy >= mask.height)
            continue;
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const float* m = mask.v.data() + size_t(sy) * size_t(mask.width);
        const float* s = within ? within->v.data() + size_t(y) * size_t(w) : nullptr;
        const int from = std::max(0, dx), to = std::min(w, mask.width + dx);
        for (int x = from; x < to; ++x)
        {
            float a = m[x - dx] * layer.opacity;
            if (s)
                a *= s[x];
            const int alpha = int(std::min(a, 1.0f) * 255.0f + 0.5f);
            if (alpha <= 0)
                continue;
            if (alpha >= 255)
            {
                row[x] = solid;
                continue;
            }
            const QRgb d = row[x];
            const int keep = 255 - alpha;
            row[x] = qRgba(
                Div255(layer.red * alpha + qRed(d) * keep), Div255(layer.green * alpha + qGreen(d) * keep),
                Div255(layer.blue * alpha + qBlue(d) * keep), Div255(255 * alpha + qAlpha(d) * keep));
        }
    }
}

/// The layers of one side (under or over the element) painted into the picture.
void PaintLayers(QImage& picture, const std::vector<Layer>& layers, bool under, const Plane& shape,
                 const Plane* outside, const Plane* inside, double k)
{
    for (const Layer& layer : layers)
    {
        if (layer.Under() != under)
            continue;
        switch (layer.kind)
        {
        case kEffectDropShadow:
        case kEffectOuterGlow:
        {
            Plane mask = outside ? Grow(shape, *outside, layer.grow * k) : shape;
            Soften(mask, layer.soften * k, 0);
            Paint(picture, mask, layer, int(std::lround(layer.dx * k)), int(std::lround(layer.dy * k)),
                  nullptr);
            break;
        }
        case kEffectInnerGlow:
        {
            Plane mask(shape.width, shape.height, 0);
            for (size_t i = 0; i < mask.v.size(); ++i)
                mask.v[i] = 1 - shape.v[i];
            if (inside)
                mask = Grow(mask, *inside, layer.grow * k);
            Soften(mask, layer.soften * k, 1);
            Paint(picture, mask, layer, 0, 0, &shape);
            break;
        }
        case kEffectOutline:
        {
            Plane band = outside ? Grow(shape, *outside, layer.grow * k) : shape;
            for (size_t i = 0; i < band.v.size(); ++i)
                band.v[i] = std::max(0.0f, band.v[i] - shape.v[i]);
            Paint(picture, band, layer, 0, 0, nullptr);
            break;
        }
        default:
            break;
        }
    }
}
} // namespace

double EffectLengthPixels(double value, LONG unit, const EffectScale& scale)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    double pixels = 0;
    switch (unit)
    {
    case kUnitNone:
        pixels = value;
        break;
    case kUnitAbstract:
    case kUnitRelative:
        // The effects dialog shows abstract lengths as relative ones, unchanged.
        pixels = value * scale.elementPixels;
        break;
    default:
        pixels = ConvertLength(value, unit, scale.units) * scale.pixelsPerUnit;
        break;
    }
    return std::isfinite(pixels) && pixels > 0 ? pixels : 0;
}

bool HasDrawnEffects(IEffects* effects)
{
    LONG count = 0;
    if (!effects || FAILED(effects->GetCount(&count)))
        return false;
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IEffect> effect;
        LONG kind = 0;
        if (SUCCEEDED(effects->GetItem(i, effect.ReleaseAndGetAddressOf())) && effect &&
            SUCCEEDED(effect->GetKind(&kind)) && kind >= kEffectDropShadow && kind <= kEffectOutline)
            return true;
    }
    return false;
}

namespace
{
double Reach(const std::vector<Layer>& layers)
{
    double reach = 0;
    for (const Layer& layer : layers)
        reach = std::max(reach, layer.Reach());
    return layers.empty() ? 0 : std::ceil(reach) + 2;
}
} // namespace

double EffectReach(IEffects* effects, const EffectScale& scale)
{
    return HasDrawnEffects(effects) ? Reach(ReadLayers(effects, scale)) : 0;
}

HRESULT DrawWithEffects(QPainter& painter, IEffects* effects, const EffectScale& scale, const QRectF& bounds,
                        const std::function<HRESULT(QPainter&)>& draw)
{
    if (!HasDrawnEffects(effects))
        return draw(painter);
    const std::vector<Layer> layers = ReadLayers(effects, scale);
    const QTransform world = painter.worldTransform();
    const double zoom = std::sqrt(std::abs(world.determinant()));
    QPaintDevice* device = painter.device();
    if (layers.empty() || !(zoom > 0) || !device || !bounds.isValid())
        return draw(painter);

    // The offscreen area: the element's bounds and the effects' reach, within what is visible.
    const double reach = Reach(layers);
    QRectF area = world.mapRect(bounds.adjusted(-reach, -reach, reach, reach));
    const QRectF visible = painter.hasClipping() ? world.mapRect(painter.clipBoundingRect())
                                                 : QRectF(0, 0, device->width(), device->height());
    const double margin = reach * zoom;
    area &= visible.adjusted(-margin, -margin, margin, margin);
    if (area.isEmpty())
        return S_OK;
    const double ratio = device->devicePixelRatioF();
    const QRect pixels(
        QPoint(int(std::floor(area.left() * ratio)), int(std::floor(area.top() * ratio))),
        QPoint(int(std::ceil(area.right() * ratio)) - 1, int(std::ceil(area.bottom() * ratio)) - 1));
    const double count = double(pixels.width()) * pixels.height();
    // Very large areas are computed at a reduced resolution, the element drawn directly.
    const double reduce = count > kMaxPixels ? std::sqrt(kMaxPixels / count) : 1.0;
    const bool direct = reduce < 1;
    const int width = std::max(1, int(std::ceil(pixels.width() * reduce)));
    const int height = std::max(1, int(std::ceil(pixels.height() * reduce)));
    QImage element(width, height, QImage::Format_ARGB32_Premultiplied);
    if (element.isNull())
    {
        qCWarning(EngineQtLog) << "no memory for the effects of an element of" << width << "x" << height;
        return draw(painter);
    }
    element.fill(Qt::transparent);
    const QPointF origin(pixels.left() / ratio, pixels.top() / ratio);
    HRESULT hr = S_OK;
    {
        QPainter offscreen(&element);
        offscreen.setRenderHints(painter.renderHints());
        offscreen.setFont(painter.font());
        offscreen.setWorldTransform(world * QTransform::fromTranslate(-origin.x(), -origin.y()) *
                                    QTransform::fromScale(ratio * reduce, ratio * reduce));
        hr = draw(offscreen);
    }
    if (FAILED(hr))
        return hr;

    // The shape and the distances its growing needs.
    Plane shape(width, height, 0);
    for (int y = 0; y < height; ++y)
    {
        const auto* row = reinterpret_cast<const QRgb*>(element.constScanLine(y));
        float* s = shape.Row(y);
        for (int x = 0; x < width; ++x)
            s[x] = float(qAlpha(row[x])) / 255.0f;
    }
    const double k = zoom * ratio * reduce;
    bool needOutside = false, needInside = false;
    for (const Layer& layer : layers)
        if (layer.grow * k > 0)
            (layer.kind == kEffectInnerGlow ? needInside : needOutside) = true;
    Plane outside = needOutside ? DistanceTo(shape, [](float a) { return a >= 0.5f; }) : Plane(0, 0, 0);
    Plane inside = needInside ? DistanceTo(shape, [](float a) { return a < 0.5f; }) : Plane(0, 0, 0);
    const Plane* out = needOutside ? &outside : nullptr;
    const Plane* in = needInside ? &inside : nullptr;

    const QRectF target(origin, QSizeF(width / (ratio * reduce), height / (ratio * reduce)));
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    PaintLayers(picture, layers, true, shape, out, in, k);
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, direct);
    if (direct)
    {
        painter.drawImage(target, picture);
        painter.setWorldTransform(world);
        hr = draw(painter);
        painter.resetTransform();
        picture.fill(Qt::transparent);
    }
    else
    {
        QPainter over(&picture);
        over.drawImage(0, 0, element);
    }
    PaintLayers(picture, layers, false, shape, out, in, k);
    painter.drawImage(target, picture);
    painter.restore();
    return hr;
}
} // namespace jvxImage
