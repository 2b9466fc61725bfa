#include "shared/design/editor/DesignEffectPpg.h"

#include "shared/design/editor/DesignEffectsDlg.h"

#include "shared/controls/PickList.h"
#include "shared/foundation/TextFunctions.h"
#include "shared/window/DataExchange.h"

#include "platform/com/Variant.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
/// Truncation into an int: the nearest int beyond its range, 0 for a value that is no number.
int TruncToInt(double value)
{
    if (!std::isfinite(value))
        return value > 0 ? INT_MAX : (value < 0 ? INT_MIN : 0);
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

/// Truncation of a value that stands for a whole number of steps but comes from a float or a
/// unit conversion: a value a few parts in a million short of a whole number (0.53f times 100,
/// 6 inches in tenths of a millimetre) counts as that number.
int TruncSteps(double value)
{
    return TruncToInt(value + std::copysign(std::abs(value) * 1e-6, value));
}

Variant IntValue(int value)
{
    Variant v;
    v.vt = VT_INT;
    v.intVal = value;
    return v;
}
} // namespace

float EffectUnitScale(LONG unit)
{
    switch (unit)
    {
    case kUnitAbstract:
    case kUnitRelative:
    case kUnitInch:
        return 100;
    case kUnitMillimetre:
        return 10;
    default:
        return 1;
    }
}

int EffectOpacityToPercent(float opacity)
{
    return std::isfinite(opacity) ? TruncSteps(double(opacity) * 100) : 0;
}

float PercentToEffectOpacity(int percent)
{
    return float(std::clamp(percent, 0, 100)) / 100.0f;
}

int EffectAngleToDegrees(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    int degrees = TruncSteps(double(angle) * 360) % 360;
    if (degrees >= 180)
        degrees -= 360;
    if (degrees < -180)
        degrees += 360;
    return degrees;
}

float DegreesToEffectAngle(int degrees)
{
    // Reduced first, so that no typed number overflows on the way.
    return float((degrees % 360 + 360) % 360) / 360.0f;
}

bool EffectStepsConvert(LONG from, LONG to)
{
    auto absolute = [](LONG u) { return u == kUnitInch || u == kUnitMillimetre || u == kUnitTwip; };
    return from != to && absolute(from) && absolute(to);
}

int ConvertEffectSteps(int value, LONG from, LONG to)
{
    if (!EffectStepsConvert(from, to))
        return value;
    return TruncSteps(ConvertLength(double(value) / EffectUnitScale(from), from, to) * EffectUnitScale(to));
}

int EffectSliderMaximum(const LayoutSize& size, LONG u, EffectDistance kind)
{
    const double scale = EffectUnitScale(u);
    const double side =
        u == kUnitRelative ? 1.0 : ConvertLength(std::max(size.width, size.height), size.unit, u);
    const double share = kind == EffectDistance::Distance ? 1 : (kind == EffectDistance::Choke ? 20 : 10);
    return std::max(0, TruncSteps(scale * side / share));
}

QString CDesignEffectPpg::wcSliderButton_Percent::FormatValue(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

QString CDesignEffectPpg::wcSliderButton_Degrees::FormatValue(int value)
{
    return QString::number(value) + QChar(0x00B0);
}

QString CDesignEffectPpg::wcSliderButton_Dimension::FormatValue(int value)
{
    return QString::number(value);
}

CDesignEffectPpg::CDesignEffectPpg(int templateId, const QString& caption, CDesignEffects& effects,
                                   bool withAngle, std::vector<DistanceField> fields)
    : CPropertyPage(caption), m_effects(effects), m_withAngle(withAngle), m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("dialog%1").arg(templateId));
    auto* grid = new QGridLayout(this);
    // The On box is the first child: the enabling rule leaves it alone.
    m_onBox = new QCheckBox(QStringLiteral("&On"), this);
    m_onBox->setObjectName(QStringLiteral("check%1").arg(IdOn));
    grid->addWidget(m_onBox, 0, 0, 1, 3);

    auto* colourLabel = new QLabel(QStringLiteral("&Color"), this);
    m_colourButton.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 60, 22}, this,
                          IdColour);
    m_colourButton.setObjectName(QStringLiteral("colour%1").arg(IdColour));
    m_colourButton.setMinimumSize(60, 22);
    colourLabel->setBuddy(&m_colourButton);
    grid->addWidget(colourLabel, 1, 0);
    grid->addWidget(&m_colourButton, 1, 1);

    int row = 2;
    // The edits that the first exchange turns into slider buttons.
    auto edit = [&](int id, const char* label)
    {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("edit%1").arg(id));
        field->setMinimumWidth(70);
        text->setBuddy(field);
        grid->addWidget(text, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    edit(IdOpacity, "O&pacity");
    if (m_withAngle)
        edit(IdAngle, "&Angle");

    CMenuList::RegisterWindowClass();
    m_unitList.Create(QStringLiteral("hqeMenuListCtl"), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                      RECT{0, 0, 90, 20}, this, IdUnits);
    m_unitList.setObjectName(QStringLiteral("menulist%1").arg(IdUnits));
    m_unitList.setMinimumSize(90, 20);
    grid->addWidget(&m_unitList, row, 1);
    ++row;
    for (const DistanceField& field : m_fields)
        edit(field.id, field.label);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);

    QObject::connect(m_onBox, &QCheckBox::clicked, this, [this] { OnOn(); });
    auto changed = [this]
    {
        if (m_opened && !m_loading)
            OnChange();
    };
    QObject::connect(&m_opacityEdit, &QLineEdit::textChanged, this, changed);
    QObject::connect(&m_angleEdit, &QLineEdit::textChanged, this, changed);
    for (wcSliderButton_Dimension& e : m_distanceEdits)
        QObject::connect(&e, &QLineEdit::textChanged, this, changed);
}

CDesignEffectPpg::~CDesignEffectPpg() = default;

BOOL CDesignEffectPpg::OnSetActive()
{
    if (!m_opened)
        OnInitDialog();
    return CPropertyPage::OnSetActive();
}

BOOL CDesignEffectPpg::OnKillActive()
{
    if (m_opened)
        UpdateData(true);
    return CPropertyPage::OnKillActive();
}

void CDesignEffectPpg::OnInitDialog()
{
    m_opened = true;
    if (RecordUnits() == kUnitAbstract)
        SetRecordUnits(kUnitRelative);
    const LONG units = RecordUnits();

    m_unitList.ResetContent();
    if (units == kUnitRelative)
    {
        m_unitList.AddItem(IntValue(kUnitRelative), QStringLiteral("relative"), TRUE);
        m_unitList.setEnabled(false);
    }
    else
    {
        m_unitList.AddItem(IntValue(kUnitInch), QStringLiteral("inch/100"), units == kUnitInch);
        m_unitList.AddItem(IntValue(kUnitMillimetre), QStringLiteral("mm/10"), units == kUnitMillimetre);
    }

    m_opacityEdit.SetRange(0, 100, TRUE);
    if (m_withAngle)
    {
        m_angleEdit.SetRange(-180, 179, TRUE);
        m_angleEdit.SetWrap(true);
    }
    ApplyUnitRanges(units);

    const RecordValues values = ReadRecord();
    m_on = values.on ? 1 : 0;
    m_opacityPercent = EffectOpacityToPercent(values.opacity);
    m_angleDegrees = EffectAngleToDegrees(values.angle);
    m_units = int(values.units);
    m_colour = values.colour;
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_dimensions[i] =
            std::isfinite(values.distances[i]) ? TruncSteps(double(values.distances[i]) * m_unitScale) : 0;
    m_emptyOpacity = m_opacityPercent;
    m_emptyAngle = m_angleDegrees;
    m_emptyDimensions = m_dimensions;

    UpdateData(false);
    EnableControls();
}

void CDesignEffectPpg::ExchangeNumber(bool saving, wcSliderButton& edit, int id, int& value, int emptyValue)
{
    DDX_SliderButton(saving, this, id, edit, 0);
    QString text = edit.text();
    DDX_IntOrEmpty(saving, text, value, emptyValue, false);
    if (!saving)
        edit.SetWindowText(text);
}

void CDesignEffectPpg::DoDataExchange(CDataExchange* dx)
{
    const bool saving = dx->m_bSaveAndValidate;
    DDX_Check(dx, IdOn, m_on);
    ExchangeNumber(saving, m_opacityEdit, IdOpacity, m_opacityPercent, m_emptyOpacity);
    if (m_withAngle)
        ExchangeNumber(saving, m_angleEdit, IdAngle, m_angleDegrees, m_emptyAngle);
    DDX_ColourPicker(dx, IdColour, m_colour);
    // A list without a current entry (a unit it does not offer) keeps the unit.
    int units = m_units;
    DDX_PickList(saving, this, IdUnits, units);
    if (!saving || m_unitList.HasCurValue())
        m_units = units;
    for (size_t i = 0; i < m_fields.size(); ++i)
        ExchangeNumber(saving, m_distanceEdits[i], m_fields[i].id, m_dimensions[i], m_emptyDimensions[i]);
}

bool CDesignEffectPpg::UpdateData(bool saving)
{
    const bool wasLoading = m_loading;
    if (!saving)
        m_loading = true;
    const bool ok = ::UpdateData(this, saving, [this](CDataExchange* dx) { DoDataExchange(dx); });
    m_loading = wasLoading;
    return ok;
}

void CDesignEffectPpg::ApplyUnitRanges(LONG u)
{
    m_unitScale = EffectUnitScale(u);
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        m_maxima[i] = EffectSliderMaximum(m_effects.Size(), u, m_fields[i].kind);
        m_distanceEdits[i].SetRange(0, m_maxima[i], FALSE);
    }
    m_pageUnits = u;
}

void CDesignEffectPpg::EnableControls()
{
    const bool on = m_on != 0;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_onBox)
            child->setEnabled(on);
}

void CDesignEffectPpg::OnOn()
{
    if (!m_opened)
        return;
    UpdateData(true);
    EnableControls();
    OnChange();
}

void CDesignEffectPpg::OnChange()
{
    if (!m_opened || m_loading)
        return;
    UpdateData(true);
    RecordValues values;
    values.on = m_on != 0;
    values.opacity = PercentToEffectOpacity(m_opacityPercent);
    values.angle = DegreesToEffectAngle(m_angleDegrees);
    values.units = m_units;
    values.colour = m_colour;
    const float scale = EffectUnitScale(m_units);
    // Distances are never negative (the sliders start at 0).
    for (size_t i = 0; i < m_fields.size(); ++i)
        values.distances[i] = float(std::max(m_dimensions[i], 0)) / scale;
    WriteRecord(values);
    if (auto* sheet = dynamic_cast<CDesignEffectsDlg*>(GetParentSheet()))
        sheet->CallChangeCallback();
}

void CDesignEffectPpg::OnUnits()
{
    if (!m_opened)
        return;
    UpdateData(true);
    if (m_units != m_pageUnits)
        ConvertUnits(m_units);
    OnChange();
}

void CDesignEffectPpg::ConvertUnits(LONG units)
{
    if (!EffectStepsConvert(m_pageUnits, units))
        return;
    UpdateData(true);
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        m_dimensions[i] = ConvertEffectSteps(m_dimensions[i], m_pageUnits, units);
        m_emptyDimensions[i] = ConvertEffectSteps(m_emptyDimensions[i], m_pageUnits, units);
    }
    ApplyUnitRanges(units);
    UpdateData(false);
}

LRESULT CDesignEffectPpg::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->code != 1)
        return 0;
    if (header->hwndFrom == static_cast<QWidget*>(&m_unitList))
        OnUnits();
    else if (header->hwndFrom == static_cast<QWidget*>(&m_colourButton))
        OnChange();
    return 0;
}

// ---- the four pages

CDesignEffectDropShadowPpg::CDesignEffectDropShadowPpg(CDesignEffects::DropShadow& record,
                                                       CDesignEffects& effects)
    : CDesignEffectPpg(765, QStringLiteral("Drop shadow"), effects, true,
                       {{3777, "&Distance", EffectDistance::Distance},
                        {3778, "&Size", EffectDistance::Size},
                        {3779, "Sp&read", EffectDistance::Spread}}),
      m_record(record)
{
}

CDesignEffectPpg::RecordValues CDesignEffectDropShadowPpg::ReadRecord() const
{
    const auto& p = m_record.params;
    return {m_record.on, p.opacity, p.angle, p.colour, p.unit, {p.distance, p.size, p.spread}};
}

void CDesignEffectDropShadowPpg::WriteRecord(const RecordValues& v)
{
    auto& p = m_record.params;
    m_record.on = v.on;
    p.opacity = v.opacity;
    p.angle = v.angle;
    p.colour = v.colour;
    p.unit = v.units;
    p.distance = v.distances[0];
    p.size = v.distances[1];
    p.spread = v.distances[2];
}

CDesignEffectOuterGlowPpg::CDesignEffectOuterGlowPpg(CDesignEffects::OuterGlow& record,
                                                     CDesignEffects& effects)
    : CDesignEffectPpg(766, QStringLiteral("Outer glow"), effects, false,
                       {{3778, "&Size", EffectDistance::Size}, {3779, "Sp&read", EffectDistance::Spread}}),
      m_record(record)
{
}

CDesignEffectPpg::RecordValues CDesignEffectOuterGlowPpg::ReadRecord() const
{
    const auto& p = m_record.params;
    return {m_record.on, p.opacity, 0, p.colour, p.unit, {p.size, p.spread, 0}};
}

void CDesignEffectOuterGlowPpg::WriteRecord(const RecordValues& v)
{
    auto& p = m_record.params;
    m_record.on = v.on;
    p.opacity = v.opacity;
    p.colour = v.colour;
    p.unit = v.units;
    p.size = v.distances[0];
    p.spread = v.distances[1];
}

CDesignEffectInnerGlowPpg::CDesignEffectInnerGlowPpg(CDesignEffects::InnerGlow& record,
                                                     CDesignEffects& effects)
    : CDesignEffectPpg(767, QStringLiteral("Inner glow"), effects, false,
                       {{3778, "&Size", EffectDistance::Size}, {3780, "&Choke", EffectDistance::Choke}}),
      m_record(record)
{
}

CDesignEffectPpg::RecordValues CDesignEffectInnerGlowPpg::ReadRecord() const
{
    const auto& p = m_record.params;
    return {m_record.on, p.opacity, 0, p.colour, p.unit, {p.size, p.choke, 0}};
}

void CDesignEffectInnerGlowPpg::WriteRecord(const RecordValues& v)
{
    auto& p = m_record.params; // the selector stays as it is
    m_record.on = v.on;
    p.opacity = v.opacity;
    p.colour = v.colour;
    p.unit = v.units;
    p.size = v.distances[0];
    p.choke = v.distances[1];
}

CDesignEffectOutlinePpg::CDesignEffectOutlinePpg(CDesignEffects::Outline& record, CDesignEffects& effects)
    : CDesignEffectPpg(769, QStringLiteral("Outine"), effects, false,
                       {{3778, "&Size", EffectDistance::Size}}),
      m_record(record)
{
}

CDesignEffectPpg::RecordValues CDesignEffectOutlinePpg::ReadRecord() const
{
    const auto& p = m_record.params;
    return {m_record.on, p.opacity, 0, p.colour, p.unit, {p.size, 0, 0}};
}

void CDesignEffectOutlinePpg::WriteRecord(const RecordValues& v)
{
    auto& p = m_record.params; // the engine's own first word stays as it is
    m_record.on = v.on;
    p.opacity = v.opacity;
    p.colour = v.colour;
    p.unit = v.units;
    p.size = v.distances[0];
}
