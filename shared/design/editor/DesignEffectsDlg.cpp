/*
 * Shows a modal sheet of four pages that edit one caller-owned effect set in place, and passes
 * change notices on to a plain function pointer. Registering a runner lets other code open the
 * sheet through that hook without including this class.
 */
#include "shared/design/editor/DesignEffectsDlg.h"

#include "shared/foundation/ErrorReporting.h"

#include <QSignalBlocker>
#include <QTabWidget>

CDesignEffectsDlg::CDesignEffectsDlg(CDesignEffects& effects, QWidget* parent, ChangeCallback changeCallback,
                                     void* changeUserData)
    : CTreePropSheet(QStringLiteral("Effects"), parent), m_effects(effects), m_changeCallback(changeCallback),
      m_changeUserData(changeUserData)
{
    setObjectName(QStringLiteral("EffectsSheet"));
    EnableTreeNavigation(TRUE, TRUE, FALSE);
    // The order here gives the indexes that Page() takes, and the number of entries must match the
    // array size in the class.
    m_pages = {new CDesignEffectDropShadowPpg(effects.dropShadow, effects),
               new CDesignEffectOuterGlowPpg(effects.outerGlow, effects),
               new CDesignEffectInnerGlowPpg(effects.innerGlow, effects),
               new CDesignEffectOutlinePpg(effects.outline, effects)};
    for (CDesignEffectPpg* page : m_pages)
        AddPage(page);
}

CDesignEffectsDlg::~CDesignEffectsDlg()
{
    // Before the sheet was shown the pages stand in its tab control, which must not make
    // another page active while they go.
    const QSignalBlocker blockTabs(TabControl());
    for (CDesignEffectPpg*& page : m_pages)
    {
        // Deleting a child removes it from its Qt parent, so the base class does not delete the
        // page a second time.
        delete page;
        page = nullptr;
    }
}

void CDesignEffectsDlg::CallChangeCallback()
{
    if (!m_changeCallback)
        return;
    // Qt does not support exceptions passing through its event loop, so they stop here.
    try
    {
        m_changeCallback(m_changeUserData);
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

void InstallDesignEffectsDialog()
{
    SetEffectsDialogRunner(
        [](CDesignEffects& effects, void* parent, void (*changed)(void*), void* context)
        {
            CDesignEffectsDlg sheet(effects, static_cast<QWidget*>(parent), changed, context);
            return sheet.exec() == QDialog::Accepted;
        });
}
