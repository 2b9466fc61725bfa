// DesignerSettings: the values of "Designer Settings" that the composite canvas follows (rulers,
// cut marks, grid and snapping, nudge steps), with their defaults and their stored form.
#pragma once

class SettingsProfile;

struct DesignerSettings
{
    bool showRulers = true;
    bool showCutMarks = true;
    bool showGrid = false;
    bool snapToGrid = true;

    /// Grid of layouts in abstract units: automatic, or `gridAbstractSpacing` in layout units
    /// (stored units 1) or in percent of the layout size (any other stored value).
    bool gridAbstractAuto = true;
    int gridAbstractUnits = 1;
    float gridAbstractSpacing = 1;
    int gridAbstractSubdivisions = 2;

    /// Grid of inch and millimetre layouts: automatic, or the spacing in centimetres (stored 2),
    /// percent (3) or inches (any other value).
    bool gridAbsoluteAuto = true;
    int gridAbsoluteUnits = 1;
    float gridAbsoluteSpacing = 1;
    int gridAbsoluteSubdivisions = 4;

    double nudgeAbstractX = 0.1;
    double nudgeAbstractY = 0.1;
    /// Non-zero: the absolute nudge steps are millimetres; 0: inches.
    int nudgeAbsoluteUnits = 0;
    double nudgeAbsoluteX = 0.1;
    double nudgeAbsoluteY = 0.1;

    bool GridAbstractInLayoutUnits() const { return gridAbstractUnits == 1; }
    bool GridAbsoluteInCentimetres() const { return gridAbsoluteUnits == 2; }
    bool GridAbsoluteInPercent() const { return gridAbsoluteUnits == 3; }
};

/// The program's designer settings (the defaults until LoadDesignerSettings).
DesignerSettings& TheDesignerSettings();

/// Reads the section "Designer Settings"; a missing value, or a text that is no number, keeps the
/// default.
void LoadDesignerSettings(SettingsProfile& profile, DesignerSettings& settings);
void SaveDesignerSettings(SettingsProfile& profile, const DesignerSettings& settings);
