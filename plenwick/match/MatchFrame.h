// CMatchFrame: the mode frame of the Match mode: its tool bar, the find-and-match bar docked on
// the left and the match view. Commands go to the bar first, then to the view.
#pragma once

#include "plenwick/document/TheDocument.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/ModeFrame.h"

#include <memory>
#include <utility>
#include <vector>

class QAction;

class CFindAndMatchDlg;
class CMatchView;
class EventSource;

class CMatchFrame : public CModeFrame, public CTheDocumentUser
{
public:
    /// `application` is the program's event source (barcodes); it may be null.
    CMatchFrame(CTheDocument& document, EventSource* application, int mode = 4, UINT menuId = 537);
    ~CMatchFrame() override;

    void OnActivateMode() override;
    void OnDeactivateMode() override;
    void SetViewFocus() override;
    bool OnCmdMsg(UINT id, CCmdUI* update) override;

    CMatchView* View() const { return m_view; }
    CFindAndMatchDlg* FindBar() const { return m_findBar; }
    /// The tool bar's buttons follow the update rules of the bar and the view (the file
    /// commands, which are the main window's, stay as they are); the move and slide buttons
    /// tell in their tips why they are off under a filter. Runs when the program is idle.
    void UpdateToolBar();

protected:
    int OnCreate(const CREATESTRUCT& cs) override;

private:
    class IdleUpdater : public EventSink
    {
    public:
        explicit IdleUpdater(CMatchFrame& frame) : m_frame(frame) {}
        int OnEvent(EventSource* source, const Event* event) override;

    private:
        CMatchFrame& m_frame;
    };

    EventSource* m_application;
    std::vector<std::pair<UINT, QAction*>> m_barActions;
    std::unique_ptr<IdleUpdater> m_idle;
    CFindAndMatchDlg* m_findBar = nullptr;
    CMatchView* m_view = nullptr;
};
