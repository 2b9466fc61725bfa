// CMatchFrame: the mode frame of the Match mode: its tool bar, the find-and-match bar docked on
// the left and the match view. Commands go to the bar first, then to the view.
#pragma once

#include "plenwick/document/TheDocument.h"
#include "shared/window/ModeFrame.h"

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

protected:
    int OnCreate(const CREATESTRUCT& cs) override;

private:
    EventSource* m_application;
    CFindAndMatchDlg* m_findBar = nullptr;
    CMatchView* m_view = nullptr;
};
