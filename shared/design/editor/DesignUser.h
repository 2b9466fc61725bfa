// CDesignUser: what the design frame, its view and its tools bar share: one holder of the open
// design with the version and orientation being edited, and a connection to the design's event
// source, so that every user hears the design's events. The version and orientation operations
// change the holder and fire DesignEditVersionChanged on the design, so that every user redraws.
#pragma once

#include "shared/design/Design.h"
#include "shared/foundation/EventSink.h"

#include <memory>

/// The version or orientation being edited changed; no payload.
class DesignEditVersionChanged : public Event
{
};

/// Sets the version being edited: a version the design lacks becomes 0; an orientation variant
/// being edited stays when the new version has variants, else 0; without one the horizontal
/// variant when the version has them.
void SetProxyVersion(CDesignProxy& proxy, int version);

class CDesignUser : public EventSink
{
public:
    explicit CDesignUser(std::shared_ptr<CDesignProxy> proxy = {});
    ~CDesignUser() override;

    /// Disconnects from the old design (OnDisconnect runs while it still exists), replaces the
    /// holder (the last holder deletes its design) and connects to the new design.
    void SetDesignProxy(std::shared_ptr<CDesignProxy> proxy);
    const std::shared_ptr<CDesignProxy>& GetDesignProxy() const { return m_proxy; }
    CDesign* GetDesign() const { return m_proxy ? m_proxy->design.get() : nullptr; }
    /// The open design as an event source (every design here is an instance), or null.
    CDesignInstance* GetDesignInstance() const;

    // These require a design.
    int GetVersion() const { return m_proxy->version; }
    int GetOrientation() const { return m_proxy->shown; }
    /// The layout of the shown version and orientation; null for an unknown orientation.
    ComPtr<jvxImage::IComposite> GetLayout(bool fresh) const;
    bool HasOrientationVersions() const;
    bool AllowsOrientationVersions() const;
    void SelectVersion(int version);
    void ShowDefaultVersion() { SelectVersion(kVersionDefault); }
    void ShowPreviewVersion() { SelectVersion(kVersionPreview); }
    void ShowCustomerVersion() { SelectVersion(kVersionCustomer); }
    void SelectOrientation(int orientation);
    void MakeOrientationVersions();
    void KeepHorizontalVersion();
    void KeepVerticalVersion();
    void MakePreviewVersion();
    void DiscardPreviewVersion();
    void MakeCustomerVersion();
    void DiscardCustomerVersion();

    /// Fires the event on the open design (nothing without one).
    void FireDesignEvent(const Event& event) const;

private:
    void FireVersionChanged() const;
    std::shared_ptr<CDesignProxy> m_proxy;
};
