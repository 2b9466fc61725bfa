// COtherDetailsView: the lower-left pane of the Details mode: a two-column list (field, value)
// of the key, the tags and the detail values of the object chosen in the folders tree: the job
// itself, a folder (with its "Online" exclusion row) or a family. Tags and values are edited in
// place and stored at the end of each edit; the Online row opens CFolderExcludeOnlineDlg.
// Family sets and the "Folders" node have no list: the view is then empty and disabled.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/ObjectID.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Commands.h"
#include "shared/window/Gdi.h"
#include "shared/window/Wnd.h"

#include <QDialog>

#include <functional>
#include <memory>

class CGridCtrl;
class CTheDocument;
class QCheckBox;

/// The short form of a graphic's source name: "..." for none, "...\" and the file name for a
/// name with a folder part, else the name itself.
QString ShortGraphicSourceText(const QString& source);

/// Dialog 852 "Folder exclude online": which online listings leave a folder out.
class CFolderExcludeOnlineDlg : public QDialog
{
public:
    CFolderExcludeOnlineDlg(int value, QWidget* parent);
    /// The value, changed by OK.
    int Value() const { return m_value; }
    /// The check box of a control id (4317 Everything ... 4322 sub-folders).
    QCheckBox* Check(int id) const;
    void accept() override;

private:
    void OnEverything();

    int m_value;
    QCheckBox* m_checks[6] = {};
};

class COtherDetailsView : public Wnd, public EventSink, public CommandTarget
{
public:
    enum Shown : int
    {
        Nothing = 0,
        Job = 1,
        Folder = 2,
        Family = 3,
    };
    static constexpr UINT GridId = 2710;

    explicit COtherDetailsView(CTheDocument& document, QWidget* parent = nullptr);
    ~COtherDetailsView() override;

    bool Create();

    void ShowJob();
    void ShowFolder(const ObjectID& folder);
    void ShowFamily(const ObjectID& family);
    void ClearObject();
    void Refresh();

    int GetShown() const { return m_shown; }
    const ObjectID& ShownFolder() const { return m_folder; }
    const ObjectID& ShownFamily() const { return m_family; }
    CGridCtrl& Grid() const { return *m_grid; }
    int KeyRow() const { return m_keyRow; }
    int TagsRow() const { return m_tagsRow; }
    int OnlineRow() const { return m_onlineRow; }
    int FirstFieldRow() const { return m_firstFieldRow; }

    /// Runs the exclusion dialog on a value; true with the new value on OK (tests give their own).
    using ExcludeRunner = std::function<bool(int& value, QWidget* parent)>;
    void SetExcludeRunner(ExcludeRunner runner) { m_excludeRunner = std::move(runner); }

    /// Shows the values of password fields in clear; by default a stored password shows the
    /// mask and takes no edit (an empty one takes a new password, masked once stored).
    void SetPasswordsRevealed(bool revealed);
    bool ArePasswordsRevealed() const { return m_passwordsRevealed; }

    /// The grid's begin and end of an edit of (row, column).
    void OnBeginEdit(int row, int col);
    void OnEndEdit(int row, int col);
    void CommitRow(int row);

    bool OnCmdMsg(UINT, CCmdUI*) override { return false; }

protected:
    int OnEvent(EventSource* source, const Event* event) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    DetailsValues ShownDetails() const;
    /// The field row shows the stored value again.
    void ShowStoredValue(int row);
    /// The text of a field row for its stored value: a graphic's source name, and the mask of
    /// a stored password unless passwords are revealed.
    void ShowFieldText(int row, const DetailsField& field, const VARIANT& value);
    /// The value to store for a field row: the typed text converted to the field's type;
    /// throws _com_error (DISP_E_TYPEMISMATCH) for a text that is no value of the type.
    Variant TypedValue(int row, const DetailsField& field) const;
    void Fill(const QString& key, const DetailsFields& fields, const DetailsValues& values,
              const QString& tags, bool online, const QString& onlineText);
    void AddLabelRow(int& row, const QString& label);

    CTheDocument& m_document;
    CFont m_font;
    std::unique_ptr<CGridCtrl> m_grid;
    int m_keyRow = -1, m_tagsRow = -1, m_onlineRow = -1, m_firstFieldRow = -1;
    int m_shown = Nothing;
    ObjectID m_folder;
    ObjectID m_family;
    DetailsFields m_fields;
    ExcludeRunner m_excludeRunner;
    bool m_passwordsRevealed = false;
};
