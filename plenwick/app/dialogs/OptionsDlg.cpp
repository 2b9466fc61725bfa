/*
 * Runs the options sheet modally and applies its result. Some pages edit the sheet's copy and
 * others write straight to the program's options, so EditOptions takes its snapshots before the
 * sheet opens and compares them after OK. The hooks sit in one function-local static and may be
 * empty, so EditOptions tests each before calling it.
 */
#include "plenwick/app/dialogs/OptionsDlg.h"

#include "plenwick/settings/PathLists.h"
#include "shared/foundation/UiServices.h"

namespace
{
OptionsDialogHooks& Hooks()
{
    static OptionsDialogHooks hooks;
    return hooks;
}
} // namespace

void SetOptionsDialogHooks(OptionsDialogHooks hooks)
{
    Hooks() = std::move(hooks);
}

const OptionsDialogHooks& GetOptionsDialogHooks()
{
    return Hooks();
}

// The folder lists, jobTypes and jobSentToSQL are not copied: their pages write them to the
// program's options directly, while the sheet's copy still holds the values from opening, which
// would undo the edit.
void CopyWorkingOptions(const Options& from, Options& to)
{
    to.units = from.units;
    to.viewWidth = from.viewWidth;
    to.viewHeight = from.viewHeight;
    to.imageEditor = from.imageEditor;
    to.showFileNames = from.showFileNames;
    to.showMatches = from.showMatches;
    to.showTagged = from.showTagged;
    to.keepAspectRatio = from.keepAspectRatio;
    to.showPlusMinusButtons = from.showPlusMinusButtons;
    to.arrowKeysSelectImages = from.arrowKeysSelectImages;
    to.numericKeyboardCorrects = from.numericKeyboardCorrects;
    to.keypadActions = from.keypadActions;
    to.useDigitalInputModule = from.useDigitalInputModule;
    to.useFaceDetection = from.useFaceDetection;
    to.showFileExtensions = from.showFileExtensions;
    to.solidCropFrames = from.solidCropFrames;
}

COptionsDlg::COptionsDlg(const Options& options, QWidget* parent)
    : CPropertySheet(QStringLiteral("Options"), parent, false), m_copy(options), m_general(*this),
      m_default(*this), m_paths(*this), m_imageCorrect(*this), m_documentTypes(*this)
{
    setObjectName(QStringLiteral("sheet1394"));
    AddPage(&m_general);
    AddPage(&m_default);
    AddPage(&m_paths);
    AddPage(&m_imageCorrect);
    AddPage(&m_documentTypes);
}

void COptionsDlg::OnInitDialog()
{
    // The default page has no call here because it shows no stored values; its buttons fetch the
    // defaults when clicked.
    m_general.OnInitPage();
    m_paths.OnInitPage();
    m_imageCorrect.OnInitPage();
    m_documentTypes.OnInitPage();
}

bool EditOptions(QWidget* parent)
{
    Options& options = GetOptions();
    const QStringList designPaths = options.paths.DesignPaths(false);
    const bool showPlusMinus = options.showPlusMinusButtons;
    const int jobTypes = options.jobTypes;

    COptionsDlg sheet(options, parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;

    CopyWorkingOptions(sheet.Copy(), options);
    const OptionsDialogHooks& hooks = GetOptionsDialogHooks();
    if (!PathListsEqual(options.paths.DesignPaths(false), designPaths) && hooks.rescanUserDesignCatalogues)
        hooks.rescanUserDesignCatalogues();
    if (options.showPlusMinusButtons != showPlusMinus || options.jobTypes != jobTypes)
        GetUiServices().MessageBox(
            QStringLiteral("You must restart the application for this to take effect."), ApplicationName(),
            MB_OK | MB_ICONINFORMATION);
    // Fired after every OK, even when no value differs, and after the copy so that listeners read
    // the new options.
    if (hooks.fire)
        hooks.fire(OptionsChange());
    return true;
}
