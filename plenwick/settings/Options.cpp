// Options: defaults, the "Settings" section's load and save, and the image-size budgets.
#include "plenwick/settings/Options.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/settings/PasswordProtector.h"
#include "shared/settings/ImageEditorSetting.h"
#include "shared/settings/RegistryProfile.h"
#include "shared/settings/SettingsProfile.h"

// Moves the settings between an Options object and a profile, with the constructor supplying the
// values that apply before anything is stored. Load and Save each wrap the profile in a SectionIo,
// whose overloads pick the storage form from the member's type, so an entry must have the same
// name and type in both. The password bypasses those overloads and goes through a
// PasswordProtector. The forms without arguments open the program's registry store and pass it on
// to the forms that take a profile. Image-size budgets live in a map that neither Load nor Save
// touches.
const QString Options::Section = QStringLiteral("Settings");

namespace
{
// Reads and writes one section's values, bools as integers 0 and 1.
class SectionIo
{
public:
    explicit SectionIo(SettingsProfile& p) : m_p(p) {}

    // The value already in v is passed as the default, so a missing entry leaves the member as it
    // was before the load.
    void Read(const char* entry, QString& v) { v = m_p.GetProfileString(Options::Section, Name(entry), v); }
    void Read(const char* entry, bool& v)
    {
        v = m_p.GetProfileInt(Options::Section, Name(entry), v ? 1 : 0) != 0;
    }
    void Read(const char* entry, int32_t& v) { v = m_p.GetProfileInt(Options::Section, Name(entry), v); }
    void Read(const char* entry, uint32_t& v)
    {
        // The profile call takes and returns a signed integer, so the bits pass through int both
        // ways: 4294967295 is written as -1 and the cast here turns it back into 4294967295.
        v = static_cast<uint32_t>(m_p.GetProfileInt(Options::Section, Name(entry), static_cast<int>(v)));
    }

    void Write(const char* entry, const QString& v)
    {
        m_p.WriteProfileString(Options::Section, Name(entry), v);
    }
    void Write(const char* entry, bool v) { m_p.WriteProfileInt(Options::Section, Name(entry), v ? 1 : 0); }
    void Write(const char* entry, int32_t v) { m_p.WriteProfileInt(Options::Section, Name(entry), v); }
    void Write(const char* entry, uint32_t v)
    {
        m_p.WriteProfileInt(Options::Section, Name(entry), static_cast<int>(v));
    }
    /// An empty text deletes the value instead of storing an empty one.
    void WriteOrDelete(const char* entry, const QString& v)
    {
        // After a deletion the next load finds no entry and falls back to the member's value at
        // that time, which in a new Options object is its initial one.
        if (v.isEmpty())
            m_p.DeleteProfileValue(Options::Section, Name(entry));
        else
            Write(entry, v);
    }
    /// 0 deletes the value.
    void WriteOrDelete(const char* entry, int32_t v)
    {
        if (v == 0)
            m_p.DeleteProfileValue(Options::Section, Name(entry));
        else
            Write(entry, v);
    }

    SettingsProfile& Profile() { return m_p; }
    static QString Name(const char* entry) { return QLatin1String(entry); }

private:
    SettingsProfile& m_p;
};

const char* const PasswordEntry = "SQL\\Password";
} // namespace

// Both lists are filled here because Load passes the current detailsColumns to the parser as its
// defaults.
Options::Options() : detailsColumns(DefaultDetailsColumns()), keypadActions(DefaultKeypadActions()) {}

std::vector<DetailsColumn> Options::DefaultDetailsColumns()
{
    // The order of entries is the column order, so 20 and 19 stand before 9. Ids 14 to 18 are
    // accepted by ParseDetailsColumns but are not listed here, so with these defaults they appear
    // only when the stored text names them.
    return {{1, true},   {2, true},   {3, true},  {4, false}, {5, false}, {6, false}, {7, false}, {8, false},
            {20, false}, {19, false}, {9, false}, {10, true}, {11, true}, {12, true}, {13, true}};
}

std::array<int32_t, Options::KeypadKeyCount> Options::DefaultKeypadActions()
{
    // Keys 0-9, "/", "*", "-", "+", ".": the lower row lowers and the middle row raises red,
    // green and blue; 0 and "." lower and raise intensity, 8 and "/" contrast, 9 and "*"
    // saturation.
    return {KeypadIntensityDown, KeypadRedDown,        KeypadGreenDown,  KeypadBlueDown,
            KeypadRedUp,         KeypadGreenUp,        KeypadBlueUp,     KeypadNone,
            KeypadContrastDown,  KeypadSaturationDown, KeypadContrastUp, KeypadSaturationUp,
            KeypadNone,          KeypadNone,           KeypadIntensityUp};
}

// Works on whatever profile it is given. The protector may be null, in which case a sealed
// password cannot be read and stays empty.
void Options::Load(SettingsProfile& profile, PasswordProtector* protector)
{
    SectionIo io(profile);
    io.Read("FilesPath", filesPath);
    io.Read("FilterTemplates", filterTemplates);
    io.Read("MatchTableLocked", matchTableLocked);
    io.Read("MatchTableSlide", matchTableSlide);
    io.Read("PrimaryIsFirst", primaryIsFirst);
    io.Read("UnphotographedPath", unphotographedPath);
    io.Read("Primatte\\SpillSuppressColor", spillSuppressColor);
    io.Read("MonitorTemplatePaths", monitorTemplatePaths);
    io.Read("SQL\\Host", sqlHost);
    io.Read("SQL\\Username", sqlUsername);

    // The password: the protected (binary) form, or a plain text left by an older installation.
    sqlPassword.clear();
    QByteArray sealed;
    // The binary form is tried first. Once it is found, a failure to open it ends with an empty
    // password and the plain text is not tried; clearing again drops anything Unprotect may have
    // left behind.
    if (profile.GetProfileBinary(Section, SectionIo::Name(PasswordEntry), sealed))
    {
        if (!protector || !protector->Unprotect(sealed, sqlPassword))
            sqlPassword.clear();
    }
    else
        sqlPassword = profile.GetProfileString(Section, SectionIo::Name(PasswordEntry), QString());
    // The flag has no entry of its own: a password that could be read means it was remembered.
    // After a failed unseal it is therefore false, and the next Save deletes the stored value.
    rememberPassword = !sqlPassword.isEmpty();

    io.Read("SQL\\DbName", sqlDbName);
    io.Read("SQL\\RequireTLS", sqlRequireTls);
    io.Read("SQL\\TLSCAFile", sqlTlsCaFile);
    io.Read("SQL\\LastOpenSeason", sqlLastOpenSeason);
    io.Read("SQL\\LastOpenWorkspace", sqlLastOpenWorkspace);
    io.Read("SQL\\LastOpenAccount", sqlLastOpenAccount);
    io.Read("JobTypes", jobTypes);
    // Only 0 to 3 are accepted; a stored 7 or -1 becomes 0.
    if (jobTypes < 0 || jobTypes > 3)
        jobTypes = 0;
    io.Read("JobIndependentFromFrom", jobIndependentFromFrom);
    io.Read("JobSentToSQL", jobSentToSQL);
    io.Read("ExportToZQBIncludeImages", exportToZQBIncludeImages);
    io.Read("ExportToZQBIncludeOrders", exportToZQBIncludeOrders);
    io.Read("ExportToZQBIncludeOffer", exportToZQBIncludeOffer);
    io.Read("FaceDetectAlignOnX", faceDetectAlignOnX);
    io.Read("FaceDetectAlignDX", faceDetectAlignDX);
    io.Read("FaceDetectAlignOnY", faceDetectAlignOnY);
    io.Read("FaceDetectAlignDY", faceDetectAlignDY);
    io.Read("FaceDetectSizeOn", faceDetectSizeOn);
    io.Read("FaceDetectSizeCY", faceDetectSizeCY);
    io.Read("FaceLinesOn", faceLinesOn);
    // Kept between runs: the bars read it when they are made, so it takes effect at a restart.
    io.Read("ShowPlusMinusButtons", showPlusMinusButtons);
    io.Read("CorrectTemplateHolePlacement", correctTemplateHolePlacement);
    io.Read("DesignsReportPath", designsReportPath);
    // Missing and empty text both give the built-in list. Otherwise the list held so far fills the
    // gaps: in a new object "2,0;1,1" gives 2 hidden, 1 shown, then 3, 4 and the rest in default
    // order.
    const QString columns = profile.GetProfileString(Section, QStringLiteral("DetailsColumns"), QString());
    detailsColumns =
        columns.isEmpty() ? DefaultDetailsColumns() : ParseDetailsColumns(columns, detailsColumns);
}

void Options::Save(SettingsProfile& profile, PasswordProtector* protector) const
{
    SectionIo io(profile);
    io.Write("FilesPath", filesPath);
    io.Write("FilterTemplates", filterTemplates);
    io.Write("MatchTableLocked", matchTableLocked);
    io.Write("MatchTableSlide", matchTableSlide);
    io.Write("PrimaryIsFirst", primaryIsFirst);
    io.Write("UnphotographedPath", unphotographedPath);
    io.Write("Primatte\\SpillSuppressColor", spillSuppressColor);
    io.WriteOrDelete("SQL\\Host", sqlHost);
    io.WriteOrDelete("SQL\\Username", sqlUsername);

    // Never in plain text: sealed while remembered, else (or when it cannot be sealed) deleted.
    QByteArray sealed;
    // The order of the tests matters: the null check comes before Protect is called, and sealed is
    // written only after Protect succeeded. If any test fails, the entry is deleted, which also
    // removes a password stored earlier.
    if (rememberPassword && !sqlPassword.isEmpty() && protector && protector->Protect(sqlPassword, sealed))
        profile.WriteProfileBinary(Section, SectionIo::Name(PasswordEntry), sealed);
    else
        profile.DeleteProfileValue(Section, SectionIo::Name(PasswordEntry));

    io.WriteOrDelete("SQL\\DbName", sqlDbName);
    io.WriteOrDelete("SQL\\RequireTLS", sqlRequireTls);
    io.WriteOrDelete("SQL\\TLSCAFile", sqlTlsCaFile);
    io.WriteOrDelete("SQL\\LastOpenSeason", sqlLastOpenSeason);
    io.WriteOrDelete("SQL\\LastOpenWorkspace", sqlLastOpenWorkspace);
    io.WriteOrDelete("SQL\\LastOpenAccount", sqlLastOpenAccount);
    io.Write("JobTypes", jobTypes);
    io.Write("JobIndependentFromFrom", jobIndependentFromFrom);
    io.Write("JobSentToSQL", jobSentToSQL);
    io.Write("ExportToZQBIncludeImages", exportToZQBIncludeImages);
    io.Write("ExportToZQBIncludeOrders", exportToZQBIncludeOrders);
    io.Write("ExportToZQBIncludeOffer", exportToZQBIncludeOffer);
    io.Write("FaceDetectAlignOnX", faceDetectAlignOnX);
    io.Write("FaceDetectAlignDX", faceDetectAlignDX);
    io.Write("FaceDetectAlignOnY", faceDetectAlignOnY);
    io.Write("FaceDetectAlignDY", faceDetectAlignDY);
    io.Write("FaceDetectSizeOn", faceDetectSizeOn);
    io.Write("FaceDetectSizeCY", faceDetectSizeCY);
    io.Write("FaceLinesOn", faceLinesOn);
    io.Write("ShowPlusMinusButtons", showPlusMinusButtons);
    io.Write("CorrectTemplateHolePlacement", correctTemplateHolePlacement);
    io.Write("DesignsReportPath", designsReportPath);
    io.Write("DetailsColumns", FormatDetailsColumns(detailsColumns));
}

namespace
{
PasswordProtector& ProgramProtector()
{
    // Built on the first call and then shared by Load and Save, so a password is opened with the
    // same key file and the same second argument it was sealed with.
    static PasswordProtector protector(PasswordProtector::DefaultKeyFile(QStringLiteral("Plenwick")),
                                       QByteArrayLiteral("Settings\\SQL\\Password"));
    return protector;
}
} // namespace

void Options::Load()
{
    RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
    Load(profile, &ProgramProtector());
}

void Options::Save() const
{
    RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
    Save(profile, &ProgramProtector());
}

void Options::SetImageSizeBudget(int32_t imageType, int32_t kib)
{
    // Setting a type again replaces its earlier budget, and a budget of 0 is still stored as an
    // entry.
    m_imageSizeBudgets[imageType] = kib;
}

int32_t Options::GetImageSizeBudget(int32_t imageType) const
{
    // Uses find because operator[] would insert an entry and cannot be called on a const map. The
    // result 0 means either no budget or a budget of 0; HasImageSizeBudget tells them apart.
    const auto it = m_imageSizeBudgets.find(imageType);
    return it == m_imageSizeBudgets.end() ? 0 : it->second;
}

bool Options::HasImageSizeBudget(int32_t imageType) const
{
    return m_imageSizeBudgets.count(imageType) != 0;
}

Options& GetOptions()
{
    // Created with the constructor's defaults on the first call. It does not load anything itself,
    // so stored values appear only after Load has been called on it.
    static Options options;
    return options;
}

namespace
{
// The shared controls and the external-editor launcher read the image editor from the options
// of any program that links them.
[[maybe_unused]] const bool imageEditorSourceSet = []
{
    // Registered during static initialisation, but the inner function asks for the options only
    // when it is called, so it returns a copy of the imageEditor value current at that moment.
    SetImageEditorSource([] { return GetOptions().imageEditor; });
    return true;
}();
} // namespace
