// CDesignEffectPpg: the base of the pages of the "Effects" sheet, one page per effect record of
// a CDesignEffects set: the On box, the colour button, opacity (and the drop shadow's angle) and
// up to three distances in display steps of the chosen unit ("inch/100", "mm/10" or "relative").
// Every change is written into the record at once and announced through the sheet's change
// callback; the pages never restore earlier values themselves.
#pragma once

#include "shared/design/DesignEffects.h"

#include "shared/controls/ColourPicker.h"
#include "shared/controls/ColourPopup.h"
#include "shared/controls/MenuList.h"
#include "shared/controls/SliderEdit.h"
#include "shared/window/PropertySheet.h"
#include "shared/window/Wnd.h"

#include <QString>

#include <array>
#include <vector>

class CDataExchange;
class QCheckBox;

/// Display steps per unit of an effect distance: 100 for abstract, relative and inch, 10 for
/// millimetre, 1 for any other code.
float EffectUnitScale(LONG unit);
/// The record's opacity (0 to 1) in whole percent, truncated.
int EffectOpacityToPercent(float opacity);
/// A percentage as the record's opacity, brought into 0 to 100 first.
float PercentToEffectOpacity(int percent);
/// The record's angle (a fraction of a turn) in whole degrees -180..179.
int EffectAngleToDegrees(float angle);
/// Whole degrees as a fraction of a turn in 0 to 1 (-90 is 0.75).
float DegreesToEffectAngle(int degrees);
/// Whether distances convert from unit `from` to `to`: inch, millimetre and twip into each
/// other (a twip effect switched to "inch/100" keeps its length).
bool EffectStepsConvert(LONG from, LONG to);
/// A distance in display steps of unit `from` in those of `to`, truncated; a pair that does not
/// convert gives `value` unchanged.
int ConvertEffectSteps(int value, LONG from, LONG to);

/// The distance fields of the pages; each kind has its own slider top.
enum class EffectDistance
{
    Distance, ///< the drop shadow's offset: the element's larger side
    Size,     ///< a tenth of it
    Spread,   ///< a tenth of it
    Choke,    ///< a twentieth of it
};
/// The slider top of a distance field in unit `u` for the element size `size` (its unit code,
/// width and height): steps per unit times the larger side converted into `u` (1 for
/// relative), divided by the kind's share, truncated.
int EffectSliderMaximum(const LayoutSize& size, LONG u, EffectDistance kind);

class CDesignEffectPpg : public CPropertyPage, public MessageTarget
{
public:
    /// Slider buttons that show their number followed by "%", by the degree sign, or alone.
    class wcSliderButton_Percent : public wcSliderButton
    {
    public:
        QString FormatValue(int value) override;
    };
    class wcSliderButton_Degrees : public wcSliderButton
    {
    public:
        QString FormatValue(int value) override;
    };
    class wcSliderButton_Dimension : public wcSliderButton
    {
    public:
        QString FormatValue(int value) override;
    };

    static constexpr int IdOn = 3771;
    static constexpr int IdColour = 3772;
    static constexpr int IdUnits = 3774;
    static constexpr int IdOpacity = 3775;
    static constexpr int IdAngle = 3776;

    ~CDesignEffectPpg() override;

    /// The first activation opens the page (its initialisation), as the sheet shows it.
    BOOL OnSetActive() override;
    /// Exchanges the controls into the members when the page is left.
    BOOL OnKillActive() override;
    /// WM_NOTIFY code 1 of the unit list (OnUnits) and of the colour button (OnChange).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The On box was clicked: the enabling rule, then OnChange.
    void OnOn();
    /// Exchanges the controls into the members, writes them into the record and calls the
    /// sheet's change callback.
    void OnChange();
    /// The unit list changed: converts the distances when the unit differs, then OnChange.
    void OnUnits();

    bool IsOpened() const { return m_opened; }
    QCheckBox* OnBox() const { return m_onBox; }
    CColourPicker& ColourButton() { return m_colourButton; }
    CMenuList& UnitList() { return m_unitList; }
    wcSliderButton& OpacityEdit() { return m_opacityEdit; }
    /// The drop shadow's angle edit; null on the other pages.
    wcSliderButton* AngleEdit() { return m_withAngle ? &m_angleEdit : nullptr; }
    int DistanceCount() const { return int(m_fields.size()); }
    wcSliderButton& DistanceEdit(int index) { return m_distanceEdits[size_t(index)]; }
    /// The slider top of distance field `index` for the current unit.
    int DistanceMaximum(int index) const { return m_maxima[size_t(index)]; }
    int PageUnits() const { return m_pageUnits; }

protected:
    /// A distance field of a page: its edit id, label and kind.
    struct DistanceField
    {
        int id;
        const char* label;
        EffectDistance kind;
    };
    /// What a page shows of its record (distances in the record's units, in field order).
    struct RecordValues
    {
        bool on = false;
        float opacity = 0;
        float angle = 0;
        COLORREF colour = 0;
        LONG units = 0;
        std::array<float, 3> distances{};
    };

    CDesignEffectPpg(int templateId, const QString& caption, CDesignEffects& effects, bool withAngle,
                     std::vector<DistanceField> fields);

    virtual RecordValues ReadRecord() const = 0;
    /// Writes the values into the record; the fields the page does not show stay.
    virtual void WriteRecord(const RecordValues& values) = 0;
    /// The unit code of the record, and changing it alone.
    virtual LONG RecordUnits() const = 0;
    virtual void SetRecordUnits(LONG units) = 0;

private:
    void OnInitDialog();
    void DoDataExchange(CDataExchange* dx);
    /// Runs the exchange; loading into the controls does not count as a change of the user.
    bool UpdateData(bool saving);
    void ExchangeNumber(bool saving, wcSliderButton& edit, int id, int& value, int emptyValue);
    void ApplyUnitRanges(LONG u);
    void ConvertUnits(LONG units);
    void EnableControls();

    CDesignEffects& m_effects;
    bool m_withAngle;
    std::vector<DistanceField> m_fields;
    bool m_opened = false;
    bool m_loading = false;

    // The values the controls exchange.
    int m_on = 0;
    int m_opacityPercent = 0;
    int m_angleDegrees = 0;
    int m_units = 0;
    COLORREF m_colour = 0;
    std::array<int, 3> m_dimensions{};
    int m_emptyOpacity = 0;
    int m_emptyAngle = 0;
    std::array<int, 3> m_emptyDimensions{};
    LONG m_pageUnits = 2;
    float m_unitScale = 100;
    std::array<int, 3> m_maxima{};

    QCheckBox* m_onBox = nullptr;
    CColourPicker m_colourButton;
    CMenuList m_unitList;
    wcSliderButton_Percent m_opacityEdit;
    wcSliderButton_Degrees m_angleEdit;
    std::array<wcSliderButton_Dimension, 3> m_distanceEdits;
};

/// "Drop shadow" (765): opacity, angle, distance, size and spread.
class CDesignEffectDropShadowPpg : public CDesignEffectPpg
{
public:
    CDesignEffectDropShadowPpg(CDesignEffects::DropShadow& record, CDesignEffects& effects);

protected:
    RecordValues ReadRecord() const override;
    void WriteRecord(const RecordValues& values) override;
    LONG RecordUnits() const override { return m_record.params.unit; }
    void SetRecordUnits(LONG units) override { m_record.params.unit = units; }

private:
    CDesignEffects::DropShadow& m_record;
};

/// "Outer glow" (766): opacity, size and spread.
class CDesignEffectOuterGlowPpg : public CDesignEffectPpg
{
public:
    CDesignEffectOuterGlowPpg(CDesignEffects::OuterGlow& record, CDesignEffects& effects);

protected:
    RecordValues ReadRecord() const override;
    void WriteRecord(const RecordValues& values) override;
    LONG RecordUnits() const override { return m_record.params.unit; }
    void SetRecordUnits(LONG units) override { m_record.params.unit = units; }

private:
    CDesignEffects::OuterGlow& m_record;
};

/// "Inner glow" (767): opacity, size and choke.
class CDesignEffectInnerGlowPpg : public CDesignEffectPpg
{
public:
    CDesignEffectInnerGlowPpg(CDesignEffects::InnerGlow& record, CDesignEffects& effects);

protected:
    RecordValues ReadRecord() const override;
    void WriteRecord(const RecordValues& values) override;
    LONG RecordUnits() const override { return m_record.params.unit; }
    void SetRecordUnits(LONG units) override { m_record.params.unit = units; }

private:
    CDesignEffects::InnerGlow& m_record;
};

/// "Outine" (769): opacity and size.
class CDesignEffectOutlinePpg : public CDesignEffectPpg
{
public:
    CDesignEffectOutlinePpg(CDesignEffects::Outline& record, CDesignEffects& effects);

protected:
    RecordValues ReadRecord() const override;
    void WriteRecord(const RecordValues& values) override;
    LONG RecordUnits() const override { return m_record.params.unit; }
    void SetRecordUnits(LONG units) override { m_record.params.unit = units; }

private:
    CDesignEffects::Outline& m_record;
};
