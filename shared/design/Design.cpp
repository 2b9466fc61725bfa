// The design interface's base behaviour, the template kinds, the default sizes, the editor's
// holder and the file dialog's filters.
#include "shared/design/Design.h"

#include "platform/com/ComError.h"
#include "platform/win/RegistryStore.h"

#include <cstdio>

namespace
{
// A static inside the function exists from the first call on, so the source can be set even while
// other globals are still being initialised.
std::function<bool()>& MetricSource()
{
    static std::function<bool()> source;
    return source;
}
} // namespace

void SetMetricOptionSource(std::function<bool()> metric)
{
    MetricSource() = std::move(metric);
}

// The first call only tests whether a source is set, and the second fetches it to run it. Without
// a source the unit is inches. The source is asked each time, so a changed option takes effect at
// the next call.
LONG CurrentLengthUnit()
{
    return MetricSource() && MetricSource()() ? kUnitMillimetre : kUnitInch;
}

// ---- CDesign

CDesign::~CDesign() = default;

// The base ignores the version number and forwards to the overload without one; a design with
// several versions has to override this form.
ComPtr<jvxImage::IComposite> CDesign::GetVersionImage(int, bool fresh)
{
    return GetVersionImage(fresh);
}

ComPtr<jvxImage::IComposite> CDesign::GetHorizontalImage(int, bool fresh)
{
    return GetHorizontalImage(fresh);
}

// A design that overrides neither horizontal form ends here, and the caller gets a _com_error
// exception with E_FAIL rather than a null image.
ComPtr<jvxImage::IComposite> CDesign::GetHorizontalImage(bool)
{
    _com_issue_error(E_FAIL);
}

ComPtr<jvxImage::IComposite> CDesign::GetVerticalImage(int, bool fresh)
{
    return GetVerticalImage(fresh);
}

ComPtr<jvxImage::IComposite> CDesign::GetVerticalImage(bool)
{
    _com_issue_error(E_FAIL);
}

// ---- kinds

const char16_t* CDesignCompositePage::GetVersionName(int version) const
{
    return version == kVersionDefault ? u"Default" : nullptr;
}

const char16_t* CDesignCompositePage::GetHorizontalVersionName(int version) const
{
    return version == kVersionDefault ? u"Rotated" : nullptr;
}

const char16_t* CDesignCompositePage::GetVerticalVersionName(int version) const
{
    return version == kVersionDefault ? u"NonRotated" : nullptr;
}

// Kind 3 has no class and gives null like any unknown number, so callers must check the result.
std::unique_ptr<CDesignTemplate> CreateDesignTemplate(int kind)
{
    switch (kind)
    {
    case 0:
        return std::make_unique<CDesignPackLayout>();
    case 1:
        return std::make_unique<CDesignPackPlate>();
    case 2:
        return std::make_unique<CDesignPackPlateSized>();
    case 4:
        return std::make_unique<CDesignGroup>();
    case 5:
        return std::make_unique<CDesignCompositePage>();
    case 6:
        return std::make_unique<CDesignCompositeBlock>();
    case 7:
        return std::make_unique<CDesignCompositeBoard>();
    case 8:
        return std::make_unique<CDesignSubjectStrip>();
    case 9:
        return std::make_unique<CDesignFolderHeader>();
    case 10:
        return std::make_unique<CDesignSheetLayout>();
    case 11:
        return std::make_unique<CDesignOrderItemStrip>();
    case 12:
        return std::make_unique<CDesignOrderHeader>();
    case 13:
        return std::make_unique<CDesignPackage>();
    default:
        return nullptr;
    }
}

std::unique_ptr<CDesignTemplate> NewDesignTemplate(int kind, void*)
{
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(kind);
    if (design)
        design->New(); // a failure deletes the object again
    return design;
}

CDesignProxy::CDesignProxy(std::unique_ptr<CDesign> edited) : design(std::move(edited))
{
    // Tests the member, because the parameter is empty after the move. A null design gives 0.
    shown = design && design->HasOrientationVersions(kVersionDefault) ? 1 : 0;
}

// ---- default sizes

std::map<int, LayoutSize>& DesignSizeTable()
{
    static std::map<int, LayoutSize> table;
    return table;
}

// Converts on reading and leaves the table in its stored unit, so repeated switches of the option
// add no rounding. A stored 6 x 4 inches comes back as 152.4 x 101.6 in millimetres; abstract
// sizes and the fourth value pass unchanged.
LayoutSize GetDesignSize(int kind)
{
    const LayoutSize stored = DesignSizeTable()[kind]; // an absent kind gets an all-zero entry
    if (stored.unit == kUnitAbstract)
        return stored;
    const LONG unit = CurrentLengthUnit();
    return {unit, ConvertLength(stored.width, stored.unit, unit),
            ConvertLength(stored.height, stored.unit, unit), stored.fourth};
}

void SetDesignSize(int kind, const LayoutSize& size)
{
    DesignSizeTable()[kind] = size;
}

// Reads kind 2 only; other entries of the table stay as they are. The built-in 6 x 4 inches holds
// unless the stored text passes every check.
void LoadDesignSizes(const RegistryStore& profile)
{
    const int kind = 2;
    const LayoutSize builtIn{kUnitInch, 6, 4, 0};
    LayoutSize size = builtIn;
    const QString text = QString::fromStdU16String(
        profile.GetProfileString(u"Design", QStringLiteral("Size%1").arg(kind).toStdU16String()));
    if (!text.isEmpty())
    {
        int unit = 0;
        double width = 0;
        double height = 0;
        const QByteArray bytes = text.toLatin1();
        // All three numbers must parse, so "1 6" is refused. So is unit 0, which covers the "0 0
        // 0" saved when GetDesignSize created an empty entry. An abstract unit is taken only where
        // the built-in one is abstract too.
        if (std::sscanf(bytes.constData(), " %d %lf %lf", &unit, &width, &height) == 3 && unit != 0 &&
            (unit == kUnitAbstract) == (builtIn.unit == kUnitAbstract))
            size = {unit, width, height, 0};
    }
    DesignSizeTable()[kind] = size;
}

void SaveDesignSizes(RegistryStore& profile)
{
    for (const auto& [kind, size] : DesignSizeTable())
    {
        char text[128];
        // %g keeps six significant digits, so 8.267717 is stored as 8.26772. The fourth value is
        // not written, and loading sets it to 0.
        std::snprintf(text, sizeof text, "%d %g %g", static_cast<int>(size.unit), size.width, size.height);
        profile.WriteProfileString(u"Design", QStringLiteral("Size%1").arg(kind).toStdU16String(),
                                   QString::fromLatin1(text).toStdU16String());
    }
}
