// The mode-frame base: creation hidden, and the show and hide protocol with its hooks.
#include "shared/window/ChildFrame.h"

#include <QToolBar>

#include <map>

namespace
{
std::map<QString, CChildFrame::Factory>& Factories()
{
    // Built on first use, so a frame class registered during static initialisation of another
    // source file finds the map ready.
    static std::map<QString, CChildFrame::Factory> factories;
    return factories;
}
} // namespace

CChildFrame::CChildFrame() : QMainWindow(nullptr, Qt::Widget), m_toolBar(new QToolBar(this))
{
    m_toolBar->hide();
}

CChildFrame::~CChildFrame() = default;

BOOL CChildFrame::Create(QWidget* mainFrame, const RECT& rect, UINT id)
{
    CREATESTRUCT cs;
    cs.style = WS_CHILD | WS_VISIBLE;
    cs.rect = rect;
    cs.parent = mainFrame;
    cs.id = id;
    // The hook edits cs in place, and the parent, rectangle, id and style below are read from it
    // afterwards.
    if (!PreCreateWindow(cs))
        return FALSE;
    setParent(cs.parent, Qt::Widget);
    setGeometry(QRectOf(NormalizedRect(cs.rect)));
    m_id = int(cs.id);
    if (OnCreate(cs) == -1)
        return FALSE;
    // The base PreCreateWindow cleared WS_VISIBLE, so this hides the frame; an override that keeps
    // the bit shows it without setting m_active.
    setVisible((cs.style & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~WS_VISIBLE;
    return TRUE;
}

int CChildFrame::OnCreate(const CREATESTRUCT&)
{
    return 0;
}

void CChildFrame::Activate()
{
    if (m_active)
        return;
    // Set before the hook runs, so that a nested Activate from OnActivateMode returns at once
    // instead of recursing.
    m_active = true;
    show();
    OnActivateMode();
}

void CChildFrame::Deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    hide();
    OnDeactivateMode();
}

void CChildFrame::OnDeactivateMode() {}
void CChildFrame::OnActivateMode() {}
void CChildFrame::SetViewFocus() {}

UINT CChildFrame::GetMenuID()
{
    return 0;
}

LRESULT CChildFrame::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CChildFrame::RegisterFrameClass(const QString& name, Factory factory)
{
    Factories()[name] = std::move(factory);
}

std::unique_ptr<CChildFrame> CChildFrame::CreateObject(const QString& name)
{
    auto it = Factories().find(name);
    // A name registered with an empty factory gives null too, because calling an empty
    // std::function would throw.
    return it == Factories().end() || !it->second ? nullptr : it->second();
}
