/*
 * Keeps a hue spin box and a hue swatch showing the same value. The spin holds the number: typing
 * sends it to the swatch through valueChanged, and a pick on the swatch comes back as a WM_COMMAND
 * that sets the spin. Hues are wrapped into 0..359 whenever they are read, stepped or set by code.
 */
#include "shared/design/editor/HueField.h"

#include "shared/controls/SepiaHueSwatchCtl.h"

#include <QHBoxLayout>

namespace
{
constexpr UINT kSwatchId = 3272;
constexpr WORD kEnChange = 0x0300;

// The second modulo handles negatives, whose C++ remainder is negative: -1 gives 359, and 725
// gives 5.
int Wrapped(int hue)
{
    return ((hue % 360) + 360) % 360;
}
} // namespace

CHueSpinBox::CHueSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // Wider than a hue so that a number such as 400 can be typed; Hue() reads it as 40.
    setRange(0, 9999);
    setAlignment(Qt::AlignRight);
}

void CHueSpinBox::stepBy(int steps)
{
    setValue(Wrapped(SpinValueOrZero(this) + steps));
    selectAll();
}

CHueField::CHueField(int id, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_spin = new CHueSpinBox(this);
    m_spin->setObjectName(QString::number(id));
    row->addWidget(m_spin);
    COwnerCtl::RegisterWindowClass();
    m_swatch = new CSepiaHueSwatchCtl;
    if (m_swatch->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 160, 20}, this, kSwatchId))
    {
        m_swatch->setObjectName(QString::number(kSwatchId));
        m_swatch->setMinimumSize(160, 20);
        m_swatch->SetNotifyWindow(this);
        row->addWidget(m_swatch, 1);
    }
    // A typed hue shows on the swatch.
    connect(m_spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { m_swatch->SetHue(Hue()); });
}

CHueField::~CHueField() = default;

int CHueField::Hue() const
{
    return Wrapped(SpinValueOrZero(m_spin));
}

void CHueField::SetHue(int hue)
{
    // Setting an unchanged value emits no valueChanged, so the swatch is also set directly.
    m_spin->setValue(Wrapped(hue));
    m_swatch->SetHue(Wrapped(hue));
}

LRESULT CHueField::WindowProc(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && LOWORD(wParam) == kSwatchId && HIWORD(wParam) == kEnChange)
        m_spin->setValue(m_swatch->GetHue());
    return 0;
}

// After the text is emptied, value() can still return the last number, so the text is tested
// first.
int SpinValueOrZero(const QSpinBox* spin)
{
    return spin->cleanText().trimmed().isEmpty() ? 0 : spin->value();
}
