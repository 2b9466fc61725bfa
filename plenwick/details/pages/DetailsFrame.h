// CDetailsFrame: the frame of the Details mode: for now the data view with its grid pages
// (the folders tree and the other-details list join it later). It shows every subject when a
// job opens, passes the mode's activation on to the view, and selects the subject that another
// mode or a barcode selected (at once, or when the mode is shown again).
#pragma once

#include "shared/foundation/EventSink.h"
#include "plenwick/document/ObjectID.h"
#include "shared/window/ModeFrame.h"

class CDetailsDataView;
class CTheDocument;

class CDetailsFrame : public CModeFrame, public EventSink
{
public:
    CDetailsFrame(CTheDocument& document, int mode, UINT menuId);
    ~CDetailsFrame() override;

    CDetailsDataView* GetDataView() const { return m_view; }

    void SetViewFocus() override;
    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    void OnActivateMode() override;
    void OnDeactivateMode() override;

protected:
    int OnCreate(const CREATESTRUCT& cs) override;
    int OnEvent(EventSource* source, const Event* event) override;

private:
    CTheDocument& m_document;
    CDetailsDataView* m_view = nullptr;
    /// The subject another mode selected while this one was hidden.
    ObjectID m_pendingSubject;
};

/// The factory of the Details mode's frame (for RegisterModeFrame).
CModeFrame* MakeDetailsFrame(CTheDocument& document, int mode, UINT menuId);
