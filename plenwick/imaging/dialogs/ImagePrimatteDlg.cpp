// CImagePrimatteDlg: the chroma-key tool palette and its three option pages.
#include "plenwick/imaging/dialogs/ImagePrimatteDlg.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/SafeArray.h"
#include "platform/keyer/IChromaKeyer.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/document/PrimatteEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/CommandPictures.h"
#include "shared/controls/SliderEdit.h"
#include "shared/foundation/EventSource.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ImageDefaults.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
// One entry drives both the creation of a button in Create and its pressed state in
// UpdateControls, so a new tool or view mode needs only a new line in the table.
struct ButtonInfo
{
    // Doubles as the WM_COMMAND id sent to the parent and as the key into m_buttons.
    UINT id;
    const char* tip;
    int viewMode; // pressed in this view mode, or -1
    int tool;     // pressed with this tool, or -1
};
// The order is the layout: Create puts the first 14 entries, up to "Spill Replace", into the first
// row and the remaining 8 into the second. An entry inserted among the first 14 pushes the last of
// them down a row.
constexpr ButtonInfo kButtons[] = {
    {35322, "View Unkeyed Image", 0, -1},  {35323, "View Matte", 1, -1},
    {35324, "View Keyed Image", 2, -1},    {35325, "View Keyed Image on Background", 3, -1},
    {35326, "Auto Compute", -1, 1},        {35327, "Select Background Color", -1, 2},
    {35328, "Clean Background", -1, 3},    {35329, "Clean Foreground", -1, 4},
    {35330, "Spill Sponge", -1, 5},        {35331, "Matte Sponge", -1, 6},
    {35332, "Make FG Transparent", -1, 7}, {35333, "Restore Detail", -1, 8},
    {35334, "Fine Tune", -1, 9},           {35335, "Spill Replace", -1, 16},
    {35338, "More Spill", -1, 10},         {35337, "Less Spill", -1, 11},
    {35340, "More Matte", -1, 12},         {35339, "Less Matte", -1, 13},
    {35342, "More Detail", -1, 14},        {35341, "Less Detail", -1, 15},
    {35336, "Protect area", -1, 17},       {35363, "Garbage area", -1, 18},
};

// Null when the class cannot be created, so callers must test the result before using it. Each
// call makes a new keyer, and no settings carry over from one use to the next.
ComPtr<jvxImage::IChromaKeyer> MakeKeyer()
{
    ComPtr<jvxImage::IChromaKeyer> keyer;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL,
                                uuidof<jvxImage::IChromaKeyer>(),
                                reinterpret_cast<void**>(keyer.ReleaseAndGetAddressOf()))))
        return nullptr;
    return keyer;
}

// The keyerSettings of a key are read only when this holds; a disabled key or one in another mode
// counts as having no keyer settings at all.
bool UsesKeyer(const ChromaKey& key)
{
    return key.enabled && key.mode == 1;
}

// The spill-replacement mode of a settings text; -1 when no keyer can be made.
int SpillModeOf(const QByteArray& settings)
{
    // Besides a missing keyer, a keyer without the tuning interface and a failed query also give
    // -1, which callers treat as "no known mode".
    ComPtr<jvxImage::IChromaKeyer> keyer = MakeKeyer();
    ComPtr<jvxImage::IChromaKeyerTune> tune = keyer ? keyer.As<jvxImage::IChromaKeyerTune>() : nullptr;
    if (!tune)
        return -1;
    // The settings have to be loaded before the query, since the mode is read back from the keyer
    // and not parsed out of the text.
    keyer->SetSettings(settings.constData());
    LONG mode = -1;
    return SUCCEEDED(tune->GetSpillReplacement(&mode)) ? int(mode) : -1;
}

// Paints the page's last evaluation and keeps no result of its own, so the page has to call
// update() whenever it replaces `last`.
class Swatch : public QWidget
{
public:
    explicit Swatch(CImagePrimatteDlg::FineTune* page, QWidget* parent) : QWidget(parent), m_page(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect all = rect();
        const QColor face = palette().color(QPalette::Button);
        const auto& e = m_page->last;
        // Without a valid evaluation there is no colour to show, and the area takes the plain
        // button face.
        if (!e.succeeded)
            painter.fillRect(all.adjusted(1, 1, -1, -1), face);
        else
        {
            // The colour is laid over a 5 by 5 checkerboard by its opacity, so that transparency
            // shows as the board coming through. At opacity 1 the cells look alike, at 0 only the
            // board is left.
            const int w = all.width(), h = all.height();
            const float a = e.opacity;
            const int r = int(e.colour & 0xFF), g = int((e.colour >> 8) & 0xFF),
                      b = int((e.colour >> 16) & 0xFF);
            // Linear mix of one channel with the ground: channel 200 at opacity 0.5 over the dark
            // ground 64 gives 100 + 32 = 132.
            auto blend = [a](int c, int ground) { return int(c * a + (1 - a) * ground); };
            for (int m = 0; m < 5; ++m)
                for (int k = 0; k < 5; ++k)
                {
                    // Both edges of a cell come from the same formula, so one cell ends exactly
                    // where the next begins and rounding leaves no gaps. With a width of 40 the
                    // cells start at 1, 8, 16, 23 and 31 and the last ends before 39, which keeps
                    // a one-pixel border free for the frame.
                    const int x0 = m * (w - 2) / 5 + 1, x1 = (m + 1) * (w - 2) / 5 + 1;
                    const int y0 = k * (h - 2) / 5 + 1, y1 = (k + 1) * (h - 2) / 5 + 1;
                    const int ground = (m + 1 + k) % 2 == 0 ? 255 : 64;
                    painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0),
                                     QColor(blend(r, ground), blend(g, ground), blend(b, ground)));
                }
        }
        // Dark on the top and left, light on the bottom and right: the frame looks sunken.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(all.topLeft(), all.topRight());
        painter.drawLine(all.topLeft(), all.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(all.bottomLeft(), all.bottomRight());
        painter.drawLine(all.topRight(), all.bottomRight());
    }

private:
    CImagePrimatteDlg::FineTune* m_page;
};
} // namespace

// ---- colour conversions and samples

COLORREF CImagePrimatteDlg::HsvToColor(int hue, float s, float v)
{
    // Red sits in the low byte, as COLORREF has it.
    auto pack = [](int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; };
    // Without saturation the hue has no effect, and the result is a grey of the given value.
    if (s == 0)
    {
        const int c = int(v * 255);
        return pack(c, c, c);
    }
    // Brings hues just outside the circle back into it: -20 becomes 340 and 380 becomes 20.
    hue = (hue + 360) % 360;
    // Only a hue below -360 is still negative here, because % keeps the sign; it gives black.
    if (hue < 0)
        return 0;
    // k is the 60-degree sector and f the position within it. Hue 90 with s and v at 1 gives k = 1
    // and f = 0.5, so V = 255, p = 0 and q = 127, and case 1 packs red 127, green 255, blue 0.
    const int k = hue / 60;
    const float f = hue / 60.0f - float(k);
    // V is the strongest channel and p the weakest; q falls and t rises across a sector. The
    // products are truncated, not rounded.
    const int V = int(v * 255), p = int((1 - s) * v * 255), q = int((1 - f * s) * v * 255),
              t = int((1 - (1 - f) * s) * v * 255);
    switch (k)
    {
    case 0:
        return pack(V, t, p);
    case 1:
        return pack(q, V, p);
    case 2:
        return pack(p, V, t);
    case 3:
        return pack(p, q, V);
    case 4:
        return pack(t, p, V);
    default:
        return pack(V, p, q);
    }
}

// The inverse of HsvToColor up to rounding, since the hue is cut to whole degrees.
void CImagePrimatteDlg::ColorToHsv(COLORREF colour, int& hue, float& s, float& v)
{
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    v = mx / 255.0f;
    // Greys have no hue, and returning here keeps both divisions below from dividing by zero: past
    // this point mx is at least 1 and mx - mn is not 0.
    if (mx == mn)
    {
        s = 0;
        hue = 0;
        return;
    }
    s = float(mx - mn) / float(mx);
    const double d = mx - mn;
    // The strongest channel picks the base angle (red 0, green 120, blue 240) and the difference
    // of the other two moves it by up to 60 degrees. Red 255, green 0, blue 128 gives about -30.1,
    // which the next line turns into 330.
    double h = mx == r ? 60 * (g - b) / d : mx == g ? 60 * ((b - r) / d + 2) : 60 * ((r - g) / d + 4);
    hue = (int(h) + 360) % 360;
}

LONG CImagePrimatteDlg::AverageSample(const VARIANT& sample)
{
    // The type must match exactly, so an array passed by reference is turned down too.
    if (sample.vt != (VT_ARRAY | VT_I4) && sample.vt != (VT_ARRAY | VT_UI4))
        return -1;
    SAFEARRAY* array = sample.parray;
    if (!array || SafeArrayGetDim(array) != 2)
        return -1;
    LONG lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    // SafeArray dimensions count from 1 and both bounds are inclusive. Empty dimensions are
    // refused here, so `count` is at least 1 and can serve as the divisor below.
    if (FAILED(SafeArrayGetLBound(array, 1, &lo1)) || FAILED(SafeArrayGetUBound(array, 1, &hi1)) ||
        FAILED(SafeArrayGetLBound(array, 2, &lo2)) || FAILED(SafeArrayGetUBound(array, 2, &hi2)) ||
        hi1 < lo1 || hi2 < lo2)
        return -1;
    const uint64_t count = uint64_t(hi1 - lo1 + 1) * uint64_t(hi2 - lo2 + 1);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        return -1;
    // 64-bit sums: a large sample cannot overflow them.
    uint64_t sums[3] = {};
    const auto* pixels = static_cast<const uint32_t*>(data);
    // The two dimensions are walked as one flat run, because the order of the pixels does not
    // matter for an average. The fourth byte of each pixel is ignored.
    for (uint64_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            sums[c] += (pixels[i] >> (8 * c)) & 0xFF;
    // Every successful SafeArrayAccessData needs this call, as it holds a lock on the array;
    // nothing between the two returns early.
    SafeArrayUnaccessData(array);
    // The averages are truncated: 10 and 13 give 11. The top byte stays 0, so a real average is
    // never negative and cannot be mistaken for the -1 of a failure.
    return LONG(uint32_t(sums[0] / count) | uint32_t(sums[1] / count) << 8 | uint32_t(sums[2] / count) << 16);
}

// Reads the option that SetLastSpillColour writes, which is how ToolChanged brings back the colour
// of the last "Apply" when tool 16 starts.
COLORREF CImagePrimatteDlg::LastSpillColour()
{
    return COLORREF(GetOptions().spillSuppressColor);
}

void CImagePrimatteDlg::SetLastSpillColour(COLORREF colour)
{
    GetOptions().spillSuppressColor = uint32_t(colour);
}

// ---- auto compute

CImagePrimatteDlg::AutoCompute::AutoCompute(CImagePrimatteDlg* palette) : QWidget(palette), m_palette(palette)
{
    setObjectName(QStringLiteral("dialog778"));
    auto* grid = new QGridLayout(this);
    auto edit = [&](UINT id, const QString& label, int row)
    {
        grid->addWidget(new QLabel(label, this), row, 0);
        auto* e = new wcSliderButton(this);
        e->Create(0, 0, QStringLiteral("0"), WS_CHILD | WS_VISIBLE, RECT{0, 0, 70, 20}, this, id);
        e->SetRange(-50, 50, TRUE);
        grid->addWidget(e, row, 1);
        // Connected after Create and SetRange, so that setting up an edit cannot run Report, which
        // reads both edits while one or both pointers are still null.
        connect(e, &QLineEdit::textChanged, this, [this] { Report(false); });
        return e;
    };
    fg = edit(3822, QStringLiteral("FG factor"), 0);
    bg = edit(3821, QStringLiteral("BG factor"), 1);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("button3819"));
    grid->addWidget(apply, 2, 1);
    connect(apply, &QPushButton::clicked, this, [this] { Report(true); });
}

// The edits hold hundredths: 25 is reported as 0.25. Typing reports with apply false, the button
// with true.
void CImagePrimatteDlg::AutoCompute::Report(bool apply)
{
    const int f = fg->text().isEmpty() ? 0 : fg->ParseValue(fg->text());
    const int b = bg->text().isEmpty() ? 0 : bg->ParseValue(bg->text());
    m_palette->FireApp(PrimatteAutoComputeValues(f / 100.0f, b / 100.0f, apply));
}

// ---- fine tune

CImagePrimatteDlg::FineTune::FineTune(CImagePrimatteDlg* palette) : QWidget(palette), m_palette(palette)
{
    setObjectName(QStringLiteral("dialog779"));
    auto* layout = new QGridLayout(this);
    const char* names[3] = {"L-poly (spill)", "M-poly (trans)", "S-poly (detail)"};
    for (int i = 0; i < 3; ++i)
    {
        labels[i] = new QLabel(QString::fromLatin1(names[i]), this);
        labels[i]->setObjectName(QStringLiteral("static%1").arg(3827 + i));
        trackbars[i] = new QSlider(Qt::Horizontal, this);
        trackbars[i]->setObjectName(QStringLiteral("trackbar%1").arg(3823 + i));
        // Evaluate takes fractions, so Track and EndTrack divide by 10000: the ends of the range
        // stand for -1 and 1.
        trackbars[i]->setRange(-10000, 10000);
        trackbars[i]->setValue(0);
        layout->addWidget(labels[i], 2 * i, 0);
        layout->addWidget(trackbars[i], 2 * i + 1, 0);
        // A moving thumb only previews through Track; letting it go commits through EndTrack. Both
        // take all three positions, because one evaluation needs all of them.
        connect(trackbars[i], &QSlider::sliderMoved, this,
                [this] { Track(trackbars[0]->value(), trackbars[1]->value(), trackbars[2]->value()); });
        connect(trackbars[i], &QSlider::sliderReleased, this,
                [this] { EndTrack(trackbars[0]->value(), trackbars[1]->value(), trackbars[2]->value()); });
    }
    swatch = new Swatch(this, this);
    swatch->setObjectName(QStringLiteral("swatch3826"));
    swatch->setMinimumSize(40, 40);
    layout->addWidget(swatch, 0, 1, 4, 1);
    apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("button3819"));
    reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("button3820"));
    layout->addWidget(apply, 4, 1);
    layout->addWidget(reset, 5, 1);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    // No sample has been taken yet, so this starts the page with its controls disabled.
    UpdateEnabling();
}

// Loads `current` into a new keyer and applies the three offsets to the sample there. `current`
// itself is left alone; the caller decides whether the text in `output` replaces it.
CImagePrimatteDlg::FineTune::Evaluation CImagePrimatteDlg::FineTune::Evaluate(float l, float m, float s,
                                                                              QByteArray* output)
{
    Evaluation result;
    // Without a sample the result stays "not succeeded" and `output` is not written.
    if (sample == -1)
        return result;
    ComPtr<jvxImage::IChromaKeyer> keyer = MakeKeyer();
    if (!keyer)
        return result;
    ComPtr<jvxImage::IChromaKeyerTune> tune = keyer.As<jvxImage::IChromaKeyerTune>();
    // A missing keyer is an ordinary failed evaluation, but a keyer that lacks the tuning
    // interface raises an exception.
    if (!tune)
        throw CMyException(E_POINTER, "E_POINTER", __FILE__, __LINE__);
    keyer->SetSettings(current.constData());
    Variant colour;
    colour.vt = VT_I4;
    colour.lVal = sample;
    result.succeeded = SUCCEEDED(tune->FineTune(colour, l, m, s, &result.colour, &result.opacity));
    // The settings are handed out even when FineTune failed, so a caller that wants to keep them
    // has to look at `succeeded` first, as EndTrack does.
    if (output)
    {
        std::string text;
        keyer->GetSettings(&text);
        *output = QByteArray::fromStdString(text);
    }
    return result;
}

// Takes a new starting point: `base` is what "Reset" returns to, `current` what the next drag
// builds on. The sample is kept, so the swatch shows the same colour under the new settings.
void CImagePrimatteDlg::FineTune::SetSettingsText(const QByteArray& text)
{
    base = current = text;
    modified = false;
    last = Evaluate(0, 0, 0);
    swatch->update();
    UpdateEnabling();
    m_palette->FireApp(TmpPrimatte(current, false));
}

void CImagePrimatteDlg::FineTune::SetSample(LONG colour)
{
    // Drops drags that were not applied: `current` goes back to `base` and a preview of it is
    // fired. This still evaluates with the old sample, hence the second evaluation below, after
    // the new one is stored.
    SetSettingsText(base);
    // -1 means no sample; UpdateEnabling then turns the trackbars and buttons off.
    sample = colour;
    modified = false;
    last = Evaluate(0, 0, 0);
    swatch->update();
    UpdateEnabling();
}

void CImagePrimatteDlg::FineTune::Track(int l, int m, int s)
{
    // The tuned settings go into a scratch text and not into `current`, so each step of a drag is
    // computed from the same start. Writing them back here would add up the offsets of every step.
    QByteArray scratch;
    last = Evaluate(l / 10000.0f, m / 10000.0f, s / 10000.0f, &scratch);
    swatch->update();
    UpdateEnabling();
    m_palette->FireApp(TmpPrimatte(scratch, false));
}

void CImagePrimatteDlg::FineTune::EndTrack(int l, int m, int s)
{
    modified = true;
    QByteArray next;
    const Evaluation moved = Evaluate(l / 10000.0f, m / 10000.0f, s / 10000.0f, &next);
    // On failure `current` keeps the settings from before the drag.
    if (moved.succeeded)
        current = next;
    // The positions are offsets from `current`, which now contains them, so the bars return to the
    // middle. A release at 2500 puts 0.25 into the settings; a bar left there would apply the same
    // 0.25 again with the next drag. The blocker keeps setValue from emitting signals.
    for (QSlider* bar : trackbars)
    {
        const QSignalBlocker block(bar);
        bar->setValue(0);
    }
    // Evaluated again at zero offsets, so the swatch shows the sample under the settings now in
    // `current`.
    last = Evaluate(0, 0, 0);
    swatch->update();
    UpdateEnabling();
    m_palette->FireApp(TmpPrimatte(current, false));
}

// Leaves `base` and `modified` as they are. They are renewed by SetSettingsText, which
// LoadFineTune calls when a chroma-key change of the current image is reported.
void CImagePrimatteDlg::FineTune::OnApply()
{
    m_palette->FireApp(TmpPrimatte(current, true));
}

// Goes back to the text last given to SetSettingsText and keeps the sample, so tuning can go on at
// once.
void CImagePrimatteDlg::FineTune::OnReset()
{
    current = base;
    modified = false;
    last = Evaluate(0, 0, 0);
    swatch->update();
    UpdateEnabling();
    m_palette->FireApp(TmpPrimatte(base, false));
}

void CImagePrimatteDlg::FineTune::SetSingleImage(bool on)
{
    if (single == on)
        return;
    single = on;
    UpdateEnabling();
}

void CImagePrimatteDlg::FineTune::UpdateEnabling()
{
    // Tuning needs exactly one image and a sample. "Apply" and "Reset" also need a finished drag,
    // since before that `current` equals `base`.
    const bool tracks = single && sample != -1;
    for (int i = 0; i < 3; ++i)
    {
        trackbars[i]->setEnabled(tracks);
        labels[i]->setEnabled(tracks);
    }
    apply->setEnabled(tracks && modified);
    reset->setEnabled(tracks && modified);
}

// ---- spill colour

CImagePrimatteDlg::SpillSuppressColor::SpillSuppressColor(CImagePrimatteDlg* palette)
    : QWidget(palette), m_palette(palette)
{
    setObjectName(QStringLiteral("dialog781"));
    auto* layout = new QVBoxLayout(this);
    // The signal is connected after the range is set, so adjusting the range does not reach
    // Changed.
    auto slider = [&](UINT id, const QString& label, int minimum, int maximum)
    {
        layout->addWidget(new QLabel(label, this));
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QStringLiteral("slider%1").arg(id));
        s->setRange(minimum, maximum);
        layout->addWidget(s);
        connect(s, &QSlider::valueChanged, this, [this] { Changed(); });
        return s;
    };
    // The range runs 20 degrees past the circle on both sides, so the hues around red can be
    // reached from either end without a jump: -20 and 340 are the same hue.
    hueSlider = slider(3830, QStringLiteral("hue"), -20, 380);
    intensitySlider = slider(3831, QStringLiteral("intensity"), 0, 1000);
    saturationSlider = slider(3832, QStringLiteral("saturation"), 0, 1000);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("button3819"));
    layout->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    // Starts at pure red; SetSliders fires no event.
    SetSliders(0, 1.0f, 1.0f);
}

void CImagePrimatteDlg::SpillSuppressColor::SetSliders(int h, float i, float s)
{
    // Mutes Changed while the sliders are being moved one by one. It would otherwise fire a colour
    // mixed from new and old positions.
    m_setting = true;
    hueSlider->setValue(h);
    intensitySlider->setValue(int(std::lround(i * 1000)));
    saturationSlider->setValue(int(std::lround(s * 1000)));
    m_setting = false;
    // The members are taken from the arguments and not read back from the sliders, which hold only
    // thousandths. A value of 200/255 sets the slider to 784, and 0.784 would come back as 199.
    hue = (h + 360) % 360;
    intensity = i;
    saturation = s;
}

void CImagePrimatteDlg::SpillSuppressColor::SetColour(COLORREF colour)
{
    int h = 0;
    float s = 0, v = 0;
    ColorToHsv(colour, h, s, v);
    // SetSliders takes the intensity before the saturation, so v comes before s here.
    SetSliders(h, v, s);
}

COLORREF CImagePrimatteDlg::SpillSuppressColor::Colour() const
{
    // HsvToColor expects the saturation first, the reverse of the order in SetSliders.
    return HsvToColor(hue, saturation, intensity);
}

void CImagePrimatteDlg::SpillSuppressColor::Changed()
{
    if (m_setting)
        return;
    // The slider goes from -20 to 380, and the stored hue is always 0 to 359.
    hue = (hueSlider->value() + 360) % 360;
    intensity = intensitySlider->value() / 1000.0f;
    saturation = saturationSlider->value() / 1000.0f;
    m_palette->FireApp(PrimatteSpillSuppressColorValues(Colour(), false));
}

void CImagePrimatteDlg::SpillSuppressColor::OnApply()
{
    // The listeners get the colour before it is stored as the last one.
    m_palette->FireApp(PrimatteSpillSuppressColorValues(Colour(), true));
    SetLastSpillColour(Colour());
}

// ---- the palette

CImagePrimatteDlg::CImagePrimatteDlg(CTheDocument* document, EventSource* app)
    : CTheDocumentUser(document), m_app(app)
{
}

CImagePrimatteDlg::~CImagePrimatteDlg() = default;

// Without an application source the events are dropped. Callers pass temporaries, so a listener
// must not keep the pointer after Notify returns.
void CImagePrimatteDlg::FireApp(const Event& event)
{
    if (m_app)
        m_app->Notify(&event);
}

QToolButton* CImagePrimatteDlg::ToolButton(UINT id) const
{
    auto it = m_buttons.find(id);
    return it != m_buttons.end() ? it->second : nullptr;
}

bool CImagePrimatteDlg::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    auto* layout = new QVBoxLayout(this);
    // Two rows of picture buttons, so that the palette fits a narrow view: the view modes and
    // the tools, then the more/less tools, the areas, "Apply" and "Reset".
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(2);
    rows->setVerticalSpacing(2);
    constexpr int kFirstRow = 14;
    int placed = 0;
    for (const ButtonInfo& b : kButtons)
    {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(b.id));
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setIcon(CommandIcon(b.id, 16));
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        button->setCheckable(true);
        // Clicking a button must not take the keyboard focus away from the widget that has it.
        button->setFocusPolicy(Qt::NoFocus);
        rows->addWidget(button, placed < kFirstRow ? 0 : 1, placed < kFirstRow ? placed : placed - kFirstRow);
        ++placed;
        m_buttons[b.id] = button;
        // The commands go to the images view, which owns the mode and the tool; "Spill Replace"
        // offers its menu first.
        connect(button, &QToolButton::clicked, this,
                [this, id = b.id]
                {
                    // A dismissed menu returns 0, and then no command is sent.
                    const UINT command = id == 35335 ? TrackSpillMenu() : id;
                    if (command && parentWidget())
                        ::SendMessage(parentWidget(), WM_COMMAND, WPARAM(command), 0);
                    // Qt has already toggled the checkable button by the click. This sets it back
                    // to the mode and tool the view last reported, which matters when the menu was
                    // dismissed or the view did not change anything.
                    UpdateControls();
                });
    }
    // The two text buttons continue the second row: 22 - 14 = 8. Each spans two columns and
    // advances the counter twice, so they start at columns 8 and 10.
    int column = placed - kFirstRow;
    for (UINT id : {3618u, 3619u})
    {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setText(id == 3618 ? QStringLiteral("Apply") : QStringLiteral("Reset"));
        button->setToolTip(id == 3618 ? QStringLiteral("Apply the chroma key to other images")
                                      : QStringLiteral("Reset the chroma key"));
        button->setIcon(CommandIcon(id, 16));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        rows->addWidget(button, 1, column++, 1, 2);
        ++column;
        m_buttons[id] = button;
    }
    // Column 14 is the first one past the first row's buttons. It takes up the spare width and
    // keeps the buttons together on the left.
    rows->setColumnStretch(kFirstRow, 1);
    // These two buttons are handled by the palette itself and do not go through the parent's
    // WM_COMMAND.
    connect(m_buttons[3619], &QToolButton::clicked, this, [this] { OnCommand(3619); });
    connect(m_buttons[3618], &QToolButton::clicked, this,
            [this]
            {
                const std::vector<MenuItem> menu{MenuItem::Command(35443, QStringLiteral("Apply to &next")),
                                                 MenuItem::Command(35280, QStringLiteral("Apply to &rest")),
                                                 MenuItem::Command(35281, QStringLiteral("Apply to &all")),
                                                 MenuItem::Command(35282, QStringLiteral("Apply to ne&w"))};
                const QPoint at = m_buttons[3618]->mapToGlobal(QPoint(0, m_buttons[3618]->height()));
                if (UINT command = GetUiServices().TrackPopupMenu(menu, at.x(), at.y(), 0))
                    OnCommand(command);
            });
    layout->addLayout(rows);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("static3394"));
    layout->addWidget(m_pageLabel);
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("static3393"));
    auto* pages = new QVBoxLayout(m_placeholder);
    m_auto = new AutoCompute(this);
    m_fine = new FineTune(this);
    m_spill = new SpillSuppressColor(this);
    for (QWidget* page :
         {static_cast<QWidget*>(m_auto), static_cast<QWidget*>(m_fine), static_cast<QWidget*>(m_spill)})
    {
        // The pages were built with the palette as parent because they keep a pointer to it for
        // FireApp; here they move into the placeholder, and that pointer stays valid.
        page->setParent(m_placeholder);
        pages->addWidget(page);
    }
    layout->addWidget(m_placeholder);
    // Connected only after the pages exist, as the event handlers use them without a null check.
    if (m_app)
        m_app->Connect(this);
    SelectNothing();
    hide();
    return true;
}

UINT CImagePrimatteDlg::TrackSpillMenu()
{
    // Menu 780: the last three are checked by the spill replacement of the selected images.
    const auto check = [this](int mode) { return UINT(m_spillMode == mode ? MF_CHECKED : MF_STRING); };
    // Only the last three entries have a mode: solid color 1, complement 0, defocus 2. With
    // m_spillMode at -1 none of them is checked.
    const std::vector<MenuItem> menu{MenuItem::Command(35351, QStringLiteral("&Pick solid color ...")),
                                     MenuItem::Command(35352, QStringLiteral("&Last solid color")),
                                     MenuItem::Separator(),
                                     MenuItem::Command(35350, QStringLiteral("&Solid color"), check(1)),
                                     MenuItem::Command(35353, QStringLiteral("&Complement"), check(0)),
                                     MenuItem::Command(35354, QStringLiteral("&Defocus"), check(2))};
    QToolButton* button = m_buttons[35335];
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    return GetUiServices().TrackPopupMenu(menu, at.x(), at.y(), 0);
}

void CImagePrimatteDlg::LoadFineTune()
{
    ChromaKey key;
    if (m_mode == 1)
        key = GetDocument()->GetImageChromaKey(m_current);
    // In this branch the sample is kept, so after an applied change to the same image the user can
    // go on tuning without picking the colour again.
    if (m_mode == 1 && UsesKeyer(key))
        m_fine->SetSettingsText(key.keyerSettings);
    else
    {
        m_fine->SetSettingsText(QByteArray());
        // SetSettingsText leaves the sample alone, so it is cleared separately, and the enabling
        // has to be worked out once more because it ran with the old sample.
        m_fine->sample = -1;
        m_fine->UpdateEnabling();
    }
}

void CImagePrimatteDlg::SelectNothing()
{
    // The mode and ids have to be set first: LoadFineTune, RefreshSpillMode and UpdateControls all
    // read them.
    m_mode = 0;
    m_current = ObjectID();
    m_selected.clear();
    LoadFineTune();
    RefreshSpillMode();
    UpdateControls();
}

void CImagePrimatteDlg::SelectOne(const ObjectID& id)
{
    // An empty image has no chroma key to work on and is treated as no selection.
    if (GetDocument()->IsImageEmpty(id))
    {
        SelectNothing();
        return;
    }
    m_mode = 1;
    m_current = id;
    m_selected.clear();
    LoadFineTune();
    RefreshSpillMode();
    UpdateControls();
}

void CImagePrimatteDlg::SelectMany(const QList<ObjectID>& ids)
{
    m_mode = 2;
    m_current = ObjectID();
    // The list may contain empty images; the loops that use it skip them.
    m_selected = ids;
    LoadFineTune();
    RefreshSpillMode();
    UpdateControls();
}

void CImagePrimatteDlg::RefreshSpillMode()
{
    CTheDocument& doc = *GetDocument();
    m_spillMode = -1;
    if (m_mode == 1)
    {
        const ChromaKey key = doc.GetImageChromaKey(m_current);
        if (!doc.IsImageEmpty(m_current) && UsesKeyer(key))
            m_spillMode = SpillModeOf(key.keyerSettings);
    }
    else if (m_mode == 2)
    {
        int result = -1;
        for (const ObjectID& id : m_selected)
        {
            if (doc.IsImageEmpty(id))
                continue;
            const ChromaKey key = doc.GetImageChromaKey(id);
            const int value = UsesKeyer(key) ? SpillModeOf(key.keyerSettings) : -1;
            if (result == -1)
                result = value;
            else if (value != result)
            {
                // Stops at the first disagreement, because -1 also stands for "nothing found yet":
                // with modes 1, 2, 2 the third image would otherwise set the result to 2.
                result = -1;
                break;
            }
        }
        m_spillMode = result;
    }
}

void CImagePrimatteDlg::UpdateControls()
{
    // One view button and one tool button can be down at the same time, since the view mode and
    // the tool are matched independently. The -1 entries never match.
    for (const ButtonInfo& b : kButtons)
        if (QToolButton* button = ToolButton(b.id))
            button->setChecked((b.viewMode >= 0 && b.viewMode == m_viewMode) ||
                               (b.tool >= 0 && b.tool == m_tool));
    // Only tools 1, 9 and 16 have an option page; for the others m_page is 0, and the label and
    // all three pages are hidden.
    m_page = m_tool == 1 ? 1 : m_tool == 9 ? 2 : m_tool == 16 ? 3 : 0;
    m_pageLabel->setVisible(m_page != 0);
    m_auto->setVisible(m_page == 1);
    m_fine->setVisible(m_page == 2);
    m_spill->setVisible(m_page == 3);
    m_fine->SetSingleImage(m_mode == 1);
}

void CImagePrimatteDlg::CopyToList(const QList<ObjectID>& ids)
{
    // There is a source key only when exactly one image is selected.
    if (m_mode != 1)
        return;
    CTheDocument& doc = *GetDocument();
    const ChromaKey key = doc.GetImageChromaKey(m_current);
    // While this is set, OnEvent ignores chroma-key changes, so the palette does not refresh for
    // each image copied. The callers refresh once at the end.
    m_busy = true;
    try
    {
        for (const ObjectID& id : ids)
            if (!doc.IsImageEmpty(id))
                doc.SetImageChromaKey(id, key);
        // One step for the whole list, so a single undo takes back the copy to all the images.
        doc.NewUndoStep();
    }
    catch (...)
    {
        // Left set, the flag would make the palette ignore every later chroma-key change.
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void CImagePrimatteDlg::OnReset()
{
    CTheDocument& doc = *GetDocument();
    // Only a reset of several images asks first; a single image is reset at once.
    if (m_mode == 2 &&
        GetUiServices().MessageBox(
            QStringLiteral("Are you sure you want to reset the chroma key for the selected images?"),
            ApplicationName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        RefreshSpillMode();
        UpdateControls();
        return;
    }
    if (m_mode != 0)
    {
        m_busy = true;
        if (m_mode == 1)
            doc.SetImageChromaKey(m_current, ChromaKey());
        else
            for (const ObjectID& id : m_selected)
                if (!doc.IsImageEmpty(id))
                    doc.SetImageChromaKey(id, ChromaKey());
        // As in CopyToList, the whole set becomes one undo step.
        doc.NewUndoStep();
        m_busy = false;
    }
    RefreshSpillMode();
    UpdateControls();
}

bool CImagePrimatteDlg::OnCommand(UINT id)
{
    CTheDocument& doc = *GetDocument();
    // The palette does not know the image order itself. It fires a request, and whoever handles it
    // fills in `handled` and the ids before FireEvent returns.
    auto request = [&](int kind)
    {
        ImageSetRequestEvent event(kind);
        doc.FireEvent(event);
        return event;
    };
    switch (id)
    {
    case 35281:
    case 35280:
    {
        // Kind 0 asks for all images and kind 1 for the rest; kind 3 below asks for the next one.
        const ImageSetRequestEvent set = request(id == 35281 ? 0 : 1);
        if (set.handled)
        {
            CopyToList(set.ids);
            RefreshSpillMode();
            UpdateControls();
        }
        return true;
    }
    case 35443:
    {
        const ImageSetRequestEvent set = request(3);
        // The list must not be empty, because its front is selected afterwards.
        if (set.handled && !set.ids.isEmpty())
        {
            // The copy has to come before the selection: CopyToList takes the key from m_current,
            // and a reported selection change would move m_current on to the new image.
            CopyToList(set.ids);
            doc.FireEvent(ImageSelectEvent(0, set.ids.front()));
            RefreshSpillMode();
            UpdateControls();
        }
        return true;
    }
    case 35282:
        // Changes the defaults and not the document, so no undo step is made.
        if (m_mode == 1)
            GetImageDefaults().chromaKey = doc.GetImageChromaKey(m_current);
        return true;
    case 3619:
        OnReset();
        return true;
    default:
        return false;
    }
}

// Each start of a tool with a page puts the page into its starting state: zero factors, no sample,
// or the last applied spill colour. For tool 9 this also discards drags that were not applied.
void CImagePrimatteDlg::ToolChanged(int tool)
{
    m_tool = tool;
    if (m_tool == 1)
    {
        m_auto->fg->SetWindowText(QStringLiteral("0"));
        m_auto->bg->SetWindowText(QStringLiteral("0"));
    }
    else if (m_tool == 9)
        m_fine->SetSample(-1);
    else if (m_tool == 16)
        m_spill->SetColour(LastSpillColour());
    UpdateControls();
}

void CImagePrimatteDlg::MirrorKeyerState(int viewMode, int tool)
{
    // Stored before ToolChanged, whose UpdateControls call then shows the mode and the tool
    // together.
    m_viewMode = viewMode;
    ToolChanged(tool);
}

int CImagePrimatteDlg::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event) ||
        dynamic_cast<const FileCloseEvent*>(event))
        SelectNothing();
    else if (dynamic_cast<const ImageSelectionChangeEvent*>(event))
    {
        // The change event is only a trigger; the selection itself is asked for through a request
        // that the document's listeners fill in. A count of 1 uses `id`, 2 uses the `ids` list,
        // and any other value clears the palette.
        ImageSelectionRequestEvent request;
        GetDocument()->FireEvent(request);
        if (request.count == 1)
            SelectOne(request.id);
        else if (request.count == 2)
            SelectMany(request.ids);
        else
            SelectNothing();
    }
    else if (const auto* view = dynamic_cast<const PrimatteViewChange*>(event))
    {
        m_viewMode = view->viewMode;
        UpdateControls();
    }
    else if (const auto* op = dynamic_cast<const PrimatteOpChange*>(event))
        ToolChanged(op->tool);
    else if (const auto* sent = dynamic_cast<const PrimatteSendSample*>(event))
    {
        // A missing sample and one that cannot be averaged both become -1, which clears the sample
        // on the fine-tune page.
        const LONG average = sent->sample ? AverageSample(*sent->sample) : -1;
        if (m_tool == 9)
            m_fine->SetSample(average);
        else if (m_tool == 16)
        {
            // The spill page has no "no colour" state, so white stands in. SetColour moves the
            // sliders silently, and the preview event is therefore fired by hand.
            m_spill->SetColour(average == -1 ? 0xFFFFFF : COLORREF(average));
            FireApp(PrimatteSpillSuppressColorValues(m_spill->Colour(), false));
        }
    }
    else if (const auto* changed = dynamic_cast<const ImageChromaKeyChangeEvent*>(event))
    {
        // The change comes from the palette's own copy or reset, which refreshes when it has
        // finished.
        if (m_busy)
            return 0;
        // The fine-tune text is reloaded only for the image it belongs to. The spill mode is
        // worked out again for any image, as the changed one may be part of a multiple selection.
        if (m_mode == 1 && changed->id == m_current)
            LoadFineTune();
        RefreshSpillMode();
        UpdateControls();
    }
    return 0;
}
