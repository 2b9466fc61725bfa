// The selection's records, the frame's VARIANT form and the designer settings.
#include "shared/design/CompositeView.h"
#include "shared/design/FrameVariant.h"
#include "shared/design/canvas/DesignerSettings.h"

#include "shared/settings/SettingsProfile.h"

#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <map>
#include <stdexcept>

using jvxImage::TJvxFrame;

// A frame's x and y are its centre, so edges lie half a width or height away from them. The first
// frame added gives the union its units, and later ones are converted before they widen it.
TEST(SelectionFramesTest, UnionEnclosesTheFramesAndFollowsRemoval)
{
    SelectionFrames frames;
    frames.Add(TJvxFrame{kUnitInch, 1, 1, 2, 2, 0});
    // A millimetre frame joins in the union's units: 25.4 mm at (101.6, 50.8) is 1 in at (4, 2).
    frames.Add(TJvxFrame{kUnitMillimetre, 101.6, 50.8, 25.4, 25.4, 0});
    // The first frame spans 0 to 2 inches both ways. The second spans 3.5 to 4.5 across and 1.5 to
    // 2.5 down, so the union ends at 4.5 and 2.5.
    FrameBounds b = FrameEdges(frames.Union());
    EXPECT_EQ(frames.Union().units, kUnitInch);
    EXPECT_DOUBLE_EQ(b.left, 0);
    EXPECT_DOUBLE_EQ(b.right, 4.5);
    EXPECT_DOUBLE_EQ(b.bottom, 2.5);
    // Removing compares in the entries' units; an unknown frame changes nothing.
    frames.Remove(TJvxFrame{kUnitInch, 9, 9, 1, 1, 0});
    EXPECT_EQ(frames.Frames().size(), 2u);
    frames.Remove(TJvxFrame{kUnitInch, 1, 1, 2, 2, 0});
    b = FrameEdges(frames.Union());
    // These edges come from the millimetre frame alone and have passed through a unit conversion,
    // hence the tolerance.
    EXPECT_NEAR(b.left, 3.5, 1e-12);
    EXPECT_NEAR(b.right, 4.5, 1e-12);
    // Handing back the stored entry itself matches it whatever units it is kept in.
    frames.Remove(frames.Frames()[0]);
    EXPECT_TRUE(frames.Frames().empty());
    // With no frames left the union is a relative frame of width 1, not a zero-sized one in the
    // old units.
    EXPECT_EQ(frames.Union().units, kUnitRelative);
    EXPECT_EQ(frames.Union().width, 1);
}

TEST(FrameVariantTest, RoundTripWrongSizeAndNoArray)
{
    const TJvxFrame frame{kUnitInch, 1.5, 2.5, 3, 4, 0.25};
    Variant value;
    FrameToVariant(frame, value);
    EXPECT_EQ(value.vt, VT_ARRAY | VT_I1);
    TJvxFrame back;
    FrameFromVariant(back, value);
    EXPECT_EQ(back.units, kUnitInch);
    EXPECT_EQ(back.x, 1.5);
    EXPECT_EQ(back.rotation, 0.25);
    // Through a reference to the VARIANT.
    Variant reference;
    reference.vt = VT_BYREF | VT_VARIANT;
    // The reference only points at value, which must stay alive while it is read.
    reference.pvarVal = &value;
    TJvxFrame viaReference;
    FrameFromVariant(viaReference, reference);
    EXPECT_EQ(viaReference.height, 4);
    reference.vt = VT_EMPTY;

    Variant shortArray;
    shortArray.vt = VT_ARRAY | VT_I1;
    // The element type is right and only the length is wrong, which yields the default frame
    // instead of an exception.
    shortArray.parray = SafeArrayCreateVector(VT_I1, 0, 47);
    // The sevens make it visible that every field checked below is overwritten.
    TJvxFrame fallback{kUnitInch, 7, 7, 7, 7, 0};
    FrameFromVariant(fallback, shortArray);
    EXPECT_EQ(fallback.units, kUnitRelative);
    EXPECT_EQ(fallback.x, 0);
    EXPECT_EQ(fallback.width, 1);

    // A plain number holds no array at all; unlike a wrong length, that throws.
    Variant number(LONG(5));
    EXPECT_THROW(FrameFromVariant(back, number), std::invalid_argument);
}

namespace
{
// Keeps settings in a map keyed by section, backslash and entry. Each value remembers its type, so
// an entry read as the wrong type gives the caller's default, just as a missing one does.
class MemoryProfile : public SettingsProfile
{
public:
    int GetProfileInt(const QString& s, const QString& e, int def) override
    {
        const auto it = values.find(s + "\\" + e);
        return it != values.end() && it->second.type() == QVariant::Int ? it->second.toInt() : def;
    }
    QString GetProfileString(const QString& s, const QString& e, const QString& def) override
    {
        const auto it = values.find(s + "\\" + e);
        return it != values.end() && it->second.type() == QVariant::String ? it->second.toString() : def;
    }
    // Binary values are not supported: reads and writes report failure and leave the output array
    // untouched.
    bool GetProfileBinary(const QString&, const QString&, QByteArray&) override { return false; }
    bool WriteProfileInt(const QString& s, const QString& e, int value) override
    {
        values[s + "\\" + e] = value;
        return true;
    }
    bool WriteProfileString(const QString& s, const QString& e, const QString& value) override
    {
        values[s + "\\" + e] = value;
        return true;
    }
    bool WriteProfileBinary(const QString&, const QString&, const QByteArray&) override { return false; }
    bool DeleteProfileValue(const QString& s, const QString& e) override
    {
        // True only if the entry existed, since erase returns the number of entries removed.
        return values.erase(s + "\\" + e) > 0;
    }
    // Public so that a test can plant raw stored values and inspect the form in which they are
    // written.
    std::map<QString, QVariant> values;
};
} // namespace

TEST(DesignerSettingsTest, DefaultsStoredFormAndRoundTrip)
{
    MemoryProfile profile;
    DesignerSettings loaded;
    // Set against the default, so the check below proves that loading from an empty profile resets
    // the field.
    loaded.showGrid = true;
    LoadDesignerSettings(profile, loaded);
    EXPECT_TRUE(loaded.showRulers);
    EXPECT_FALSE(loaded.showGrid);
    EXPECT_TRUE(loaded.snapToGrid);
    EXPECT_EQ(loaded.gridAbsoluteSubdivisions, 4);
    EXPECT_EQ(loaded.nudgeAbstractX, 0.1);

    // The stored codes: grid units 2 are centimetres, 3 percent; spacings are texts.
    profile.values["Designer Settings\\GridAbsoluteUnits"] = 2;
    profile.values["Designer Settings\\GridAbsoluteSpacing"] = QStringLiteral("2.5");
    profile.values["Designer Settings\\GridAbstractUnits"] = 0;
    // Text that does not parse as a number falls back to the default step, 0.1.
    profile.values["Designer Settings\\NudgeAbsoluteY"] = QStringLiteral("not a number");
    profile.values["Designer Settings\\ShowCutMarks"] = 0;
    LoadDesignerSettings(profile, loaded);
    EXPECT_TRUE(loaded.GridAbsoluteInCentimetres());
    EXPECT_FLOAT_EQ(loaded.gridAbsoluteSpacing, 2.5f);
    EXPECT_FALSE(loaded.GridAbstractInLayoutUnits());
    EXPECT_EQ(loaded.nudgeAbsoluteY, 0.1);
    EXPECT_FALSE(loaded.showCutMarks);

    loaded.nudgeAbstractX = 0.25;
    loaded.gridAbstractSubdivisions = 6;
    // A fresh profile, so whatever is loaded from it can only have come from the save.
    MemoryProfile saved;
    SaveDesignerSettings(saved, loaded);
    // Fractions are saved as text, the same form the loader reads.
    EXPECT_EQ(saved.values["Designer Settings\\NudgeAbstractX"].toString(), QStringLiteral("0.25"));
    DesignerSettings again;
    LoadDesignerSettings(saved, again);
    EXPECT_EQ(again.nudgeAbstractX, 0.25);
    EXPECT_EQ(again.gridAbstractSubdivisions, 6);
    EXPECT_FALSE(again.showCutMarks);
    EXPECT_TRUE(again.GridAbsoluteInCentimetres());

    // The unit of the absolute nudge steps is 0 (inch) or 1 (millimetre) whatever was stored.
    for (auto [stored, unit] : {std::pair{0, 0}, {1, 1}, {7, 1}, {-2, 1}})
    {
        profile.values["Designer Settings\\NudgeAbsoluteUnits"] = stored;
        // Only this one entry changes between passes; 7 and -2 both load as 1, and 0 alone stays
        // inches.
        LoadDesignerSettings(profile, loaded);
        EXPECT_EQ(loaded.nudgeAbsoluteUnits, unit) << stored;
    }
}
