// COptionsDlg: the "Options" sheet of the File command "Options ...": five pages edit a copy of
// the working options, a few process-wide values, the defaults of new job files and the user's
// folder lists. After OK the working options are copied back, a changed template folder list
// rescans the user's design catalogues, a change that needs a restart says so, and
// OptionsChange tells the whole program.
//
// Entry points for the program: SetOptionsDialogHooks once at start-up (the application's
// FireEvent, the rescan of the user's design catalogues, the default detail-field editor), and
// EditOptions(mainWindow) for the command.
#pragma once

#include "plenwick/app/dialogs/OptionsPages.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Event.h"
#include "shared/window/PropertySheet.h"

#include <functional>
#include <memory>

/// Fired through the application after the options were changed with OK; no payload.
class OptionsChange : public Event
{
};

struct OptionsDialogHooks
{
    /// Fires an event through the application's event source.
    std::function<void(const Event&)> fire;
    /// Rescans the catalogues of the user's template folders (firing DesignsChange when one
    /// changed).
    std::function<void()> rescanUserDesignCatalogues;
    /// Edits the default detail fields of new job files; none disables the page's "Edit".
    std::function<bool(QWidget* parent)> editDefaultDetailFields;
};
void SetOptionsDialogHooks(OptionsDialogHooks hooks);
const OptionsDialogHooks& GetOptionsDialogHooks();

class COptionsDlg : public CPropertySheet
{
public:
    /// The sheet over a copy of `options`.
    COptionsDlg(const Options& options, QWidget* parent);

    /// The copy the pages edit.
    Options& Copy() { return m_copy; }

    COptionsGeneralPpg& GeneralPage() { return m_general; }
    COptionsDefaultPpg& DefaultPage() { return m_default; }
    COptionsPathsPpg& PathsPage() { return m_paths; }
    COptionsImageCorrectPpg& ImageCorrectPage() { return m_imageCorrect; }
    COptionsDocumentTypesPpg& DocumentTypesPage() { return m_documentTypes; }

protected:
    void OnInitDialog() override;

private:
    Options m_copy;
    COptionsGeneralPpg m_general;
    COptionsDefaultPpg m_default;
    COptionsPathsPpg m_paths;
    COptionsImageCorrectPpg m_imageCorrect;
    COptionsDocumentTypesPpg m_documentTypes;
};

/// Copies the working options (those of the options dialog) from `from` into `to`.
void CopyWorkingOptions(const Options& from, Options& to);

/// The command: runs the sheet modally over the program's options; true when closed with OK.
bool EditOptions(QWidget* parent);
