// CDetailsFrame: the frame of the Details mode: the folders tree over the other-details list in
// the left column, the data view with its grid pages on the right, in two splitters whose sizes
// are kept in the profile; the mode's tool bar; the commands routed to the three views. A choice
// in the tree decides what the pages and the list show; barcodes and the subject selections of
// other modes select a subject here (at once, or when the mode is shown again).
#pragma once

#include "plenwick/details/pages/DetailsFoldersViewOwner.h"
#include "plenwick/document/ObjectID.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/ModeFrame.h"

#include <functional>

class CAlphaToolBar;
class CDetailsDataView;
class CDetailsFoldersView;
class CMySplitterWnd;
class COtherDetailsView;
class CTheDocument;

class CDetailsFrame : public CModeFrame, public EventSink, public CDetailsFoldersViewOwner
{
public:
    /// The profile sections of the two splitters.
    static const QString& OuterSection(); // "Details Frame\Split 1\"
    static const QString& InnerSection(); // "Details Frame\Split 2\"

    CDetailsFrame(CTheDocument& document, int mode, UINT menuId);
    ~CDetailsFrame() override;

    CDetailsDataView* GetDataView() const { return m_view; }
    CDetailsFoldersView* GetFoldersView() const { return m_tree; }
    COtherDetailsView* GetOtherDetailsView() const { return m_list; }
    CMySplitterWnd* OuterSplitter() const { return m_outer; }
    CMySplitterWnd* InnerSplitter() const { return m_inner; }
    const ObjectID& PendingSubject() const { return m_pendingSubject; }

    /// Makes the subject visible: the tree selects its home folder (or "All"), and every page
    /// selects it.
    void SelectSubject(const ObjectID& subject);
    /// Saves both splitters' sizes (also done when the frame goes).
    void SaveSplitterSizes() const;

    /// The pause before the beep of a code that names no subject (tests give their own).
    using Delay = std::function<void(int milliseconds)>;
    static void SetDelay(Delay delay);

    /// Edit > "Show pass&words": the pages and the list show password fields in clear, or
    /// masked again.
    void SetPasswordsRevealed(bool revealed);

    void SetViewFocus() override;
    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    void OnActivateMode() override;
    void OnDeactivateMode() override;

    // The tree's owner.
    void OnAllSelected() override;
    void OnFoldersSelected() override;
    void OnFolderSelected(const ObjectID& folder) override;
    void OnFamilySetSelected(const ObjectID& set) override;
    void OnFamilySelected(const ObjectID& family) override;

protected:
    int OnCreate(const CREATESTRUCT& cs) override;
    int OnEvent(EventSource* source, const Event* event) override;

private:
    bool CreateClient();
    /// Restores the splitters' sizes, or gives them their first sizes in the frame's client area.
    void PlaceSplitters();
    void OnKeyScanned(const QString& text);
    void OnSubjectScanned(const QString& text);
    /// Selects a scanned subject and tells the other modes.
    void SelectScanned(const ObjectID& subject);
    void Refuse();
    /// Chooses the tree's "All" node: the pages and the list show the job.
    void ShowAllNode();

    CTheDocument& m_document;
    CMySplitterWnd* m_outer = nullptr;
    CMySplitterWnd* m_inner = nullptr;
    CAlphaToolBar* m_toolBar = nullptr;
    CDetailsFoldersView* m_tree = nullptr;
    COtherDetailsView* m_list = nullptr;
    CDetailsDataView* m_view = nullptr;
    /// The subject another mode selected while this one was hidden.
    ObjectID m_pendingSubject;
    bool m_splittersPlaced = false;
};

/// The factory of the Details mode's frame (for RegisterModeFrame).
CModeFrame* MakeDetailsFrame(CTheDocument& document, int mode, UINT menuId);
