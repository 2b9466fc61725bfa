// CPosesFrame: the mode frame of the Poses mode: the folders tree above the items view on the
// left, the images view on the right, a tool bar and the poses tools bar. The three views call
// the frame through their owner interfaces; selections made elsewhere in the program while the
// mode is hidden wait as the pending object and image.
#pragma once

#include "plenwick/document/TheDocument.h"
#include "plenwick/match/poses/PosesOwners.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/ModeFrame.h"

#include <functional>

class CMySplitterWnd;
class CPosesFoldersView;
class CPosesImagesView;
class CPosesItemsView;
class CPosesToolsDlg;
class EventSource;

class CPosesFrame : public CModeFrame,
                    public CTheDocumentUser,
                    public CPosesFoldersViewOwner,
                    public CPosesItemsViewOwner,
                    public CPosesImagesViewOwner
{
public:
    /// `application` is the program's event source (barcodes); it may be null.
    CPosesFrame(CTheDocument& document, EventSource* application, int mode = 3, UINT menuId = 720);
    ~CPosesFrame() override;

    void OnActivateMode() override;
    void OnDeactivateMode() override;
    void SetViewFocus() override;
    bool OnCmdMsg(UINT id, CCmdUI* update) override;

    void SelectObject(const ObjectRef& object);
    void SelectImage(const ObjectID& image);

    // The owner interfaces.
    void OnAllFoldersChosen() override;
    void OnFoldersChosen(const FolderIdSet& folders) override;
    void OnNoObjectChosen() override;
    void OnObjectChosen(const ObjectRef& object) override;
    void OnObjectShown(const ObjectRef& object) override;

    int OnEvent(EventSource* source, const Event* event) override;

    /// The pose-sets dialog; by default run modally (tests replace it).
    void SetPoseSetsRunner(std::function<void(QWidget*)> runner) { m_runPoseSets = std::move(runner); }
    /// The delayed beep of a barcode that finds no subject or several.
    void SetDelayedBeep(std::function<void()> beep) { m_delayedBeep = std::move(beep); }

    CPosesFoldersView* FoldersView() const { return m_folders; }
    CPosesItemsView* ItemsView() const { return m_items; }
    CPosesImagesView* ImagesView() const { return m_images; }
    CPosesToolsDlg* ToolsBar() const { return m_tools; }
    const ObjectRef& ShownObject() const { return m_shown; }
    const ObjectRef& PendingObject() const { return m_pending; }
    const ObjectID& PendingImage() const { return m_pendingImage; }

protected:
    int OnCreate(const CREATESTRUCT& cs) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaveLayout();
    void ApplyInitialSizes();
    bool IsShownMode() const { return IsActive(); }

    EventSource* m_application;
    CMySplitterWnd* m_outer = nullptr;
    CMySplitterWnd* m_inner = nullptr;
    CPosesFoldersView* m_folders = nullptr;
    CPosesItemsView* m_items = nullptr;
    CPosesImagesView* m_images = nullptr;
    CPosesToolsDlg* m_tools = nullptr;
    ObjectRef m_shown;
    ObjectRef m_pending;
    ObjectID m_pendingImage;
    bool m_layoutSaved = false;
    bool m_outerLoaded = false;
    bool m_innerLoaded = false;
    bool m_userMoved = false;
    std::function<void(QWidget*)> m_runPoseSets;
    std::function<void()> m_delayedBeep;
};
