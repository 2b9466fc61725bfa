/*
 * Connects an object to the open design's events and carries out version and orientation changes
 * on the holder it shares with other users. Each such change updates the design where needed, then
 * corrects the holder's version and shown orientation to what the design really has, and last
 * fires the change event, so listeners read settled values. In the shown orientation 0 means the
 * version's single layout, 1 the horizontal variant and 2 the vertical one.
 */
#include "shared/design/editor/DesignUser.h"

void SetProxyVersion(CDesignProxy& proxy, int version)
{
    CDesign& design = *proxy.design;
    // Only these two versions are checked for existence; any other number is stored as given.
    if ((version == kVersionPreview || version == kVersionCustomer) && !design.HasVersion(version))
        version = kVersionDefault;
    proxy.version = version;
    const bool variants = design.HasOrientationVersions(version);
    // Moving from a vertical variant (2) to a version with variants keeps 2; coming from 0 gives
    // 1.
    if (proxy.shown != 0)
        proxy.shown = variants ? proxy.shown : 0;
    else
        proxy.shown = variants ? 1 : 0;
}

CDesignUser::CDesignUser(std::shared_ptr<CDesignProxy> proxy)
{
    SetDesignProxy(std::move(proxy));
}

CDesignUser::~CDesignUser()
{
    // Disconnecting comes before the holder is released, which may delete the design. The derived
    // part of this object is already destroyed here, so virtual calls back into it no longer reach
    // derived overrides.
    if (CDesignInstance* instance = GetDesignInstance())
        instance->Disconnect(this);
    m_proxy.reset();
}

CDesignInstance* CDesignUser::GetDesignInstance() const
{
    // The cast of a null design gives null, so callers need only one test for both cases.
    return dynamic_cast<CDesignInstance*>(GetDesign());
}

void CDesignUser::SetDesignProxy(std::shared_ptr<CDesignProxy> proxy)
{
    // The old design is looked up through m_proxy, so this must precede the assignment. Passing
    // the same holder again disconnects and reconnects.
    if (CDesignInstance* old = GetDesignInstance())
        old->Disconnect(this);
    m_proxy = std::move(proxy);
    if (CDesignInstance* now = GetDesignInstance())
        now->Connect(this);
}

ComPtr<jvxImage::IComposite> CDesignUser::GetLayout(bool fresh) const
{
    CDesign* design = GetDesign();
    switch (m_proxy->shown)
    {
    case 0:
        return design->GetVersionImage(m_proxy->version, fresh);
    case 1:
        return design->GetHorizontalImage(m_proxy->version, fresh);
    case 2:
        return design->GetVerticalImage(m_proxy->version, fresh);
    default:
        return {};
    }
}

bool CDesignUser::HasOrientationVersions() const
{
    return GetDesign()->HasOrientationVersions(m_proxy->version);
}

bool CDesignUser::AllowsOrientationVersions() const
{
    // These two versions may have variants whatever the design answers for itself.
    if (m_proxy->version == kVersionPreview || m_proxy->version == kVersionCustomer)
        return true;
    return GetDesign()->AllowsOrientationVersions();
}

void CDesignUser::SelectVersion(int version)
{
    SetProxyVersion(*m_proxy, version);
    FireVersionChanged();
}

void CDesignUser::SelectOrientation(int orientation)
{
    const bool variants = HasOrientationVersions();
    // Asking for 2 on a version without variants gives 0, and asking for 0 on one with variants
    // gives 1.
    if (orientation == 1 || orientation == 2)
        m_proxy->shown = variants ? orientation : 0;
    else
        m_proxy->shown = variants ? 1 : 0;
    FireVersionChanged();
}

void CDesignUser::MakeOrientationVersions()
{
    GetDesign()->MakeOrientationVersions(m_proxy->version);
    // The result is read back from the design, so shown stays 0 if no variants came about.
    m_proxy->shown = HasOrientationVersions() ? 1 : 0;
    FireVersionChanged();
}

void CDesignUser::KeepHorizontalVersion()
{
    GetDesign()->KeepHorizontalVersion(m_proxy->version);
    m_proxy->shown = HasOrientationVersions() ? 1 : 0;
    FireVersionChanged();
}

void CDesignUser::KeepVerticalVersion()
{
    GetDesign()->KeepVerticalVersion(m_proxy->version);
    m_proxy->shown = HasOrientationVersions() ? 1 : 0;
    FireVersionChanged();
}

void CDesignUser::MakePreviewVersion()
{
    GetDesign()->MakePreviewVersion();
    // Selecting checks that the version exists and falls back to the default one if it was not
    // made.
    ShowPreviewVersion();
}

void CDesignUser::DiscardPreviewVersion()
{
    GetDesign()->DiscardPreviewVersion();
    // Editing returns to the default version even if another version was being edited.
    ShowDefaultVersion();
}

void CDesignUser::MakeCustomerVersion()
{
    GetDesign()->MakeCustomerVersion();
    ShowCustomerVersion();
}

void CDesignUser::DiscardCustomerVersion()
{
    GetDesign()->DiscardCustomerVersion();
    ShowDefaultVersion();
}

void CDesignUser::FireDesignEvent(const Event& event) const
{
    if (CDesignInstance* instance = GetDesignInstance())
        instance->Notify(&event);
}

void CDesignUser::FireVersionChanged() const
{
    FireDesignEvent(DesignEditVersionChanged());
}
