#include "plenwick/details/pages/DetailsFrame.h"

#include "plenwick/details/pages/DetailsDataView.h"
#include "plenwick/details/pages/DetailsGridPage.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"

CDetailsFrame::CDetailsFrame(CTheDocument& document, int mode, UINT menuId)
    : CModeFrame(mode, menuId), m_document(document)
{
}

CDetailsFrame::~CDetailsFrame()
{
    // The view's pages listen to the document: they go before the document may.
    delete m_view;
}

int CDetailsFrame::OnCreate(const CREATESTRUCT&)
{
    m_view = new CDetailsDataView(m_document, this);
    if (!m_view->Create())
        return -1;
    setCentralWidget(m_view);
    // After the pages, so that a job's pages are set up before they are filled.
    m_document.Connect(this);
    if (m_document.IsOpen())
        for (CDetailsDataView::CPage* page : m_view->Pages())
            page->ShowAll();
    return 0;
}

int CDetailsFrame::OnEvent(EventSource*, const Event* event)
{
    if (!m_view)
        return 0;
    if (dynamic_cast<const FileOpenEvent*>(event) || dynamic_cast<const FileNewEvent*>(event))
    {
        m_pendingSubject = ObjectID();
        for (CDetailsDataView::CPage* page : m_view->Pages())
            page->ShowAll();
    }
    else if (dynamic_cast<const FileClosingEvent*>(event))
        m_pendingSubject = ObjectID();
    else if (const auto* select = dynamic_cast<const ItemSelectEvent*>(event);
             select && select->flag == 0 && select->mode != 0)
    {
        // The pages' own selections (mode 0) need nothing.
        if (IsActive())
            for (CDetailsDataView::CPage* page : m_view->Pages())
                page->SelectObject(select->id);
        else
            m_pendingSubject = select->id;
    }
    return 0;
}

void CDetailsFrame::SetViewFocus()
{
    if (m_view && m_view->CurrentPage())
        if (auto* page = dynamic_cast<CDetailsGridPage*>(m_view->CurrentPage()))
        {
            page->Grid().setFocus(Qt::OtherFocusReason);
            return;
        }
    CModeFrame::SetViewFocus();
}

bool CDetailsFrame::OnCmdMsg(UINT id, CCmdUI* update)
{
    return m_view && m_view->OnCmdMsg(id, update);
}

void CDetailsFrame::OnActivateMode()
{
    if (!m_view)
        return;
    m_view->SetActive(true);
    if (!m_pendingSubject.IsEmpty())
    {
        for (CDetailsDataView::CPage* page : m_view->Pages())
            page->SelectObject(m_pendingSubject);
        m_pendingSubject = ObjectID();
    }
}

void CDetailsFrame::OnDeactivateMode()
{
    if (m_view)
        m_view->SetActive(false);
}

CModeFrame* MakeDetailsFrame(CTheDocument& document, int mode, UINT menuId)
{
    return new CDetailsFrame(document, mode, menuId);
}
