// Options: the process-wide options of the program: the "Settings" profile values, the working
// options of the options dialog, the image-size budgets, the details column list and the folder
// lists of the "Paths" section.
#pragma once

#include "plenwick/settings/DetailsColumn.h"
#include "plenwick/settings/PathLists.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class SettingsProfile;
class PasswordProtector;

/// Keypad correction action codes: 0 "--" (none), 1 "+R", 2 "-R", 3 "+G", 4 "-G", 5 "+B",
/// 6 "-B", 7 "+Int.", 8 "-Int.", 9 "+Con.", 10 "-Con.", 11 "+Sat.", 12 "-Sat.".
enum KeypadAction : int32_t
{
    KeypadNone = 0,
    KeypadRedUp,
    KeypadRedDown,
    KeypadGreenUp,
    KeypadGreenDown,
    KeypadBlueUp,
    KeypadBlueDown,
    KeypadIntensityUp,
    KeypadIntensityDown,
    KeypadContrastUp,
    KeypadContrastDown,
    KeypadSaturationUp,
    KeypadSaturationDown,
};

class Options
{
public:
    /// The section of the profile values.
    static const QString Section; // "Settings"

    /// Keypad keys in the order of `keypadActions`: 0-9, then "/", "*", "-", "+", ".".
    static constexpr int KeypadKeyCount = 15;

    Options();
    Options(const Options&) = default;
    Options& operator=(const Options&) = default;

    // 1. Profile values of the section "Settings", with the defaults of a fresh profile.
    QString filesPath;                             // "FilesPath": folder of the job-file dialogs
    bool filterTemplates = false;                  // "FilterTemplates"
    bool matchTableLocked = false;                 // "MatchTableLocked"
    bool matchTableSlide = false;                  // "MatchTableSlide"
    bool primaryIsFirst = false;                   // "PrimaryIsFirst"
    QString unphotographedPath;                    // "UnphotographedPath"
    uint32_t spillSuppressColor = 0x007F7F7F;      // "Primatte\SpillSuppressColor", a COLORREF
    bool monitorTemplatePaths = true;              // "MonitorTemplatePaths": read, never written
    QString sqlHost;                               // "SQL\Host": host, or host:port
    QString sqlUsername;                           // "SQL\Username"
    QString sqlPassword;                           // "SQL\Password", stored only in protected form
    QString sqlDbName = QStringLiteral("corvane"); // "SQL\DbName"
    bool sqlRequireTls = false;                    // "SQL\RequireTLS": refuse a clear-text connection
    QString sqlTlsCaFile;                          // "SQL\TLSCAFile": verify the server against this CA
    int32_t sqlLastOpenSeason = 0;                 // "SQL\LastOpenSeason"
    int32_t sqlLastOpenWorkspace = 0;              // "SQL\LastOpenWorkspace"
    int32_t sqlLastOpenAccount = 0;                // "SQL\LastOpenAccount"
    int32_t jobTypes = 0;                          // "JobTypes" 0-3: 0 both, mainly database; 1 both,
                                                   // mainly files; 2 database only; 3 files only
    bool jobIndependentFromFrom = false;           // "JobIndependentFromFrom"
    bool jobSentToSQL = false;                     // "JobSentToSQL"
    bool exportToZQBIncludeImages = true;          // "ExportToZQBIncludeImages"
    bool exportToZQBIncludeOrders = true;          // "ExportToZQBIncludeOrders"
    bool exportToZQBIncludeOffer = false;          // "ExportToZQBIncludeOffer"
    bool faceDetectAlignOnX = true;                // "FaceDetectAlignOnX"
    int32_t faceDetectAlignDX = 50;                // "FaceDetectAlignDX"
    bool faceDetectAlignOnY = true;                // "FaceDetectAlignOnY"
    int32_t faceDetectAlignDY = 42;                // "FaceDetectAlignDY"
    bool faceDetectSizeOn = false;                 // "FaceDetectSizeOn"
    int32_t faceDetectSizeCY = 35;                 // "FaceDetectSizeCY"
    bool faceLinesOn = true;                       // "FaceLinesOn"
    bool correctTemplateHolePlacement = false;     // "CorrectTemplateHolePlacement"
    QString designsReportPath;                     // "DesignsReportPath"
    std::vector<DetailsColumn> detailsColumns;     // "DetailsColumns"

    /// True after loading when a password was stored; the connect dialog sets and clears it.
    /// Not stored itself: a password is saved only while it is set.
    bool rememberPassword = false;

    // 2. Working options (the options dialog's), from their defaults at every start.
    bool units = false;     // false inches, true millimetres
    float viewWidth = 0.0f; // page view size in inches
    float viewHeight = 0.0f;
    QString imageEditor;        // path of the external image-editing program
    bool showFileNames = false; // the images view's "Show filenames"
    bool showFileExtensions =
        false;                    // image names in the images, match and poses cells end in their extension
    bool solidCropFrames = false; // the crop tool's frames in solid lines (else dotted over black)
    bool showMatches = false;     // read by the match and poses views
    bool showTagged = false;      // the images view's show-tagged command
    bool keepAspectRatio = false; // set by the aspect-ratio dialog
    bool showPlusMinusButtons = false;
    bool arrowKeysSelectImages = false;
    bool numericKeyboardCorrects = false;
    std::array<int32_t, KeypadKeyCount> keypadActions;
    bool useDigitalInputModule = false;
    bool useFaceDetection = true;

    // Process-wide values of the dialogs, from their defaults at every start, never stored.
    int32_t defaultPreviewSize = 524288; // bytes: the preview budget of new job files

    // 4. The "Paths" folder lists.
    PathLists paths;

    /// Reads the "Settings" values in table order, each with its default; a "JobTypes" outside
    /// 0-3 becomes 0; a malformed "DetailsColumns" keeps what it can. The password is read from
    /// its protected form (a legacy plain-text value is still read); `protector` may be null,
    /// which reads no protected password. Never fails.
    void Load(SettingsProfile& profile, PasswordProtector* protector);
    /// Writes the values in table order except "MonitorTemplatePaths". Empty "SQL\Host",
    /// "SQL\Username", "SQL\DbName" and LastOpen values of 0 are deleted; the password is written
    /// protected only while remembered and not empty (and when `protector` can protect it),
    /// otherwise deleted. Write failures are silent.
    void Save(SettingsProfile& profile, PasswordProtector* protector) const;

    /// Load and Save on the program's own profile (the registry store of "Plenwick") with the
    /// password sealed under the user's key file (PasswordProtector::DefaultKeyFile).
    void Load();
    void Save() const;

    /// The budget of an image type (-2 individual, -1 group, or a job's own type) in KiB.
    void SetImageSizeBudget(int32_t imageType, int32_t kib);
    /// 0 (no budget) for a type without one.
    int32_t GetImageSizeBudget(int32_t imageType) const;
    /// Whether the type's budget was set in this run (0 included).
    bool HasImageSizeBudget(int32_t imageType) const;

    /// The default details column list.
    static std::vector<DetailsColumn> DefaultDetailsColumns();
    /// The default keypad actions.
    static std::array<int32_t, KeypadKeyCount> DefaultKeypadActions();

private:
    std::map<int32_t, int32_t> m_imageSizeBudgets;
};

/// The one process-wide object.
Options& GetOptions();
