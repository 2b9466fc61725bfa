/*
 * Converts a fill element's properties into dialog values and back. SetFill has to run before
 * exec; it turns the stored fractions into whole degrees and percent, which ShowNumbers puts on
 * the slider buttons. On OK, accept first calls Exchange to bring the typed numbers and picked
 * colours into the members, then writes the element from them, the type list and the field names.
 * UpdateType enables the controls that a fountain needs.
 */
#include "shared/design/editor/DesignEditFillDlg.h"

#include "shared/design/editor/ColourChoice.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/controls/ColourPicker.h"
#include "shared/controls/ColourPopup.h"
#include "shared/controls/SliderEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace
{
/// Slider buttons showing their number with "%" and with the degree sign.
class CPercentSliderButton : public wcSliderButton
{
public:
    using wcSliderButton::wcSliderButton;
    // The sign is for display; IntOrEmpty strips it when the text is read back.
    QString FormatValue(int value) override { return QString::number(value) + QLatin1Char('%'); }
};
class CDegreesSliderButton : public wcSliderButton
{
public:
    using wcSliderButton::wcSliderButton;
    QString FormatValue(int value) override { return QString::number(value) + QChar(0x00B0); }
};
/// An integer entry, its empty text standing for `empty`; a text that is no integer in range
/// (such as "1e30") keeps `previous`.
int IntOrEmpty(const QString& text, int empty, int previous, int low, int high)
{
    // A readable number outside the range is clamped, not refused: for opacity "150%" gives 100,
    // while "abc" keeps the old number.
    const QString t = text.trimmed().remove(QLatin1Char('%')).remove(QChar(0x00B0));
    if (t.isEmpty())
        return empty;
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? std::clamp(value, low, high) : previous;
}
} // namespace

// Whole turns are dropped before scaling, so a large turn still fits an int. The degrees are then
// folded into -180 to 179: 0.875 gives 315 and then -45, 0.5 gives 180 and then -180, -0.75 gives
// -270 and then 90.
int FillAngleToDegrees(double turn)
{
    if (!std::isfinite(turn))
        return 0;
    const double whole = std::trunc(std::fmod(turn, 1.0) * 360); // keeps the sign of the turn
    int d = int(whole) % 360;
    if (d >= 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

// Negative degrees are brought into 0 to 359 first, so the stored turn is at least 0 and below 1:
// -45 becomes 315 and then 0.875.
double DegreesToFillAngle(int degrees)
{
    return double(((degrees + 360) % 360 + 360) % 360) / 360.0;
}

int FillOpacityToPercent(double opacity)
{
    // An opacity that is not a finite number counts as opaque.
    if (!std::isfinite(opacity))
        return 100;
    return std::clamp(int(std::trunc(opacity * 100)), 0, 100);
}

CDesignEditFillDlg::CDesignEditFillDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("770"));
    setWindowTitle(QStringLiteral("Fill"));
    auto* form = new QFormLayout(this);
    m_typeList = new QComboBox(this);
    m_typeList->setObjectName(QStringLiteral("3788"));
    m_typeList->addItem(QStringLiteral("normal"), 0);
    m_typeList->addItem(QStringLiteral("fountain"), 1);
    form->addRow(QStringLiteral("T&ype:"), m_typeList);
    // Opacity and angle are slider buttons: typed, or picked on their drop-down sliders.
    auto* opacity = new CPercentSliderButton(this);
    opacity->Create(0, 0, QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 80, 22}, this, 3791);
    opacity->SetRange(0, 100, TRUE);
    m_opacityEdit = opacity;
    m_opacityEdit->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("&Opacity:"), m_opacityEdit);
    m_angleLabel = new QLabel(QStringLiteral("&Angle:"), this);
    m_angleLabel->setObjectName(QStringLiteral("3793"));
    auto* angle = new CDegreesSliderButton(this);
    angle->Create(0, 0, QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 80, 22}, this, 3792);
    // The range stops at 179 because 180 is the same direction as -180, which FillAngleToDegrees
    // returns for half a turn.
    angle->SetRange(-180, 179, TRUE);
    angle->SetWrap(true);
    m_angleEdit = angle;
    m_angleEdit->setAlignment(Qt::AlignRight);
    m_angleLabel->setBuddy(m_angleEdit);
    form->addRow(m_angleLabel, m_angleEdit);
    // The colours come from the program's colour picker, with its palette and "Automatic".
    auto picker = [this](UINT id) { return MakeColourChoice(this, id, 80, {}); };
    // The pickers get an empty callback; Exchange reads their colours on OK.
    m_fromPicker = picker(3789);
    m_fromField = new QLineEdit(this);
    m_fromField->setObjectName(QStringLiteral("3794"));
    form->addRow(QStringLiteral("&Color (from):"), m_fromPicker);
    form->addRow(QStringLiteral("or  ^"), m_fromField);
    m_toPicker = picker(3790);
    m_toField = new QLineEdit(this);
    m_toField->setObjectName(QStringLiteral("3795"));
    form->addRow(QStringLiteral("Color &to:"), m_toPicker);
    form->addRow(QStringLiteral("or  ^"), m_toField);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_typeList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CDesignEditFillDlg::UpdateType);
}

void CDesignEditFillDlg::SetColours(uint32_t from, uint32_t to)
{
    m_from = from;
    m_to = to;
    m_fromPicker->SetColour(from);
    m_toPicker->SetColour(to);
}

void CDesignEditFillDlg::SetFill(jvxImage::IDesignElement* element)
{
    m_element = element;
    jvxImage::IDesignElement* e = element;
    m_typeList->setCurrentIndex(ElementProperty(e, "type").toInt() == 1 ? 1 : 0);
    const QString opacity = ElementProperty(e, "opacity");
    // A missing opacity means opaque, whereas a stored 0 stays 0.
    m_opacity = opacity.isEmpty() ? 100 : FillOpacityToPercent(opacity.toDouble());
    m_angle = FillAngleToDegrees(ElementProperty(e, "angle").toDouble());
    // The colours are stored as decimal COLORREF numbers, so 255 is pure red and a missing one
    // reads as 0, black.
    SetColours(ElementProperty(e, "color1").toUInt(), ElementProperty(e, "color2").toUInt());
    m_fromField->setText(ElementProperty(e, "color1field"));
    m_toField->setText(ElementProperty(e, "color2field"));
    ShowNumbers();
    // Selecting the index that is already current sends no signal, so the enabled state is set
    // here as well.
    UpdateType();
}

void CDesignEditFillDlg::Exchange()
{
    // The pickers' colours; "Automatic" is black.
    auto picked = [](const CColourPicker* picker)
    {
        const COLORREF colour = picker->GetColour();
        return colour == CLR_DEFAULT ? uint32_t(0) : uint32_t(colour & 0xFFFFFF);
    };
    m_from = picked(m_fromPicker);
    m_to = picked(m_toPicker);
    m_opacity = IntOrEmpty(m_opacityEdit->text(), 100, m_opacity, 0, 100);
    // An emptied angle means -45, stored as 0.875, while a missing angle property loads as 0.
    m_angle = IntOrEmpty(m_angleEdit->text(), -45, m_angle, -180, 179);
}

void CDesignEditFillDlg::ShowNumbers()
{
    // The members are typed as QLineEdit; the casts hold because the constructor creates both as
    // classes derived from wcSliderButton. Another kind of edit there would make them invalid.
    static_cast<wcSliderButton*>(m_opacityEdit)->SetValue(m_opacity);
    static_cast<wcSliderButton*>(m_angleEdit)->SetValue(m_angle);
}

void CDesignEditFillDlg::UpdateType()
{
    const bool fountain = m_typeList->currentIndex() == 1;
    // Disabling does not drop the values: accept still writes the angle and the second colour for
    // a normal fill.
    for (QWidget* w : std::initializer_list<QWidget*>{m_angleLabel, m_angleEdit, m_toPicker, m_toField})
        w->setEnabled(fountain);
}

int CDesignEditFillDlg::exec()
{
    if (!m_element)
        return QDialog::Rejected;
    return QDialog::exec();
}

void CDesignEditFillDlg::accept()
{
    Exchange();
    jvxImage::IDesignElement* e = m_element.Get();
    if (e)
    {
        SetElementProperty(e, "type", QString::number(m_typeList->currentIndex() == 1 ? 1 : 0));
        SetElementProperty(e, "opacity", QString::number(m_opacity / 100.0, 'g', 15));
        SetElementProperty(e, "angle", QString::number(DegreesToFillAngle(m_angle), 'g', 15));
        SetElementProperty(e, "color1", QString::number(m_from));
        SetElementProperty(e, "color2", QString::number(m_to));
        const std::pair<const char*, QLineEdit*> fields[] = {{"color1field", m_fromField},
                                                             {"color2field", m_toField}};
        // An emptied field name removes the property, so the element holds no empty name.
        for (auto [name, edit] : fields)
        {
            if (edit->text().isEmpty())
                RemoveElementProperty(e, name);
            else
                SetElementProperty(e, name, edit->text());
        }
    }
    // The entries are rewritten from the members, so a typed 150 or an unreadable text gives way
    // to the number actually stored.
    ShowNumbers();
    QDialog::accept();
}
