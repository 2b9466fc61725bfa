/*
 * Connects a control to one engine image at a time and listens for its change notifications.
 * SetImage does all the switching: it ends the old subscription, then subscribes to the new image
 * and stores it. Closing the control or losing its site goes through SetImage(nullptr), so the
 * subscription ends with the image.
 */
#include "pixomer/ImageCtrl.h"

#include "platform/com/ComError.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IComposite.h"

namespace pixomer
{
// Null for E_NOINTERFACE, a COM error for any other failure of the query.
ComPtr<IUnknown> QueryEngineImage(IUnknown* object)
{
    if (!object)
        return {};
    ComPtr<IUnknown> found;
    HRESULT hr = object->QueryInterface(jvxImage::IImage::iid, found.ReleaseAndGetVoidAddress());
    // The second interface is tried only when the first is not supported; any other failure is
    // raised below.
    if (hr == E_NOINTERFACE)
        hr = object->QueryInterface(jvxImage::IComposite::iid, found.ReleaseAndGetVoidAddress());
    if (hr == E_NOINTERFACE)
        return {};
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!found)
        return {};
    // Returns the object's IUnknown identity rather than the interface found, so the same object
    // gives the same pointer whichever query succeeded.
    ComPtr<IUnknown> identity;
    ComCheck(found->QueryInterface(IUnknown::iid, identity.ReleaseAndGetVoidAddress()));
    return identity;
}

bool IsEngineImage(IUnknown* object)
{
    return object && (ComPtr<IUnknown>(object).As<jvxImage::IImage>() ||
                      ComPtr<IUnknown>(object).As<jvxImage::IComposite>());
}

CJvxImageCtrl::~CJvxImageCtrl() = default;

void* CJvxImageCtrl::FindInterface(REFIID riid)
{
    // Lets an event source reach the notification interface from the unknown that SetImage passes
    // to Advise.
    if (riid == jvxImage::IImageEvents::iid)
        return static_cast<jvxImage::IImageEvents*>(this);
    return COleControl::FindInterface(riid);
}

void CJvxImageCtrl::SetImage(IUnknown* image)
{
    ComPtr<IUnknown> next = QueryEngineImage(image);
    // Setting the current image again, or null when there is none, keeps the subscription
    // untouched.
    if (CompareComIdentity(next.Get(), m_image.Get()) == 0 && (next == nullptr) == (m_image == nullptr))
        return;
    if (m_image)
    {
        if (auto source = m_image.As<jvxImage::IImageEventSource>())
            if (SUCCEEDED(source->Unadvise(m_cookie)))
                m_cookie = 0;
        m_image = nullptr;
    }
    if (!next)
        return;
    ComPtr<jvxImage::IImageEventSource> source;
    HRESULT hr = next.As(source);
    if (FAILED(hr))
        ThrowOleException(hr);
    DWORD cookie = 0;
    hr = source->Advise(ControllingUnknown(), &cookie);
    if (FAILED(hr))
        ThrowOleException(hr);
    // Stored only once Advise has succeeded; a failure above leaves the control with no image, as
    // the old one is already gone.
    m_cookie = cookie;
    m_image = next;
}

void CJvxImageCtrl::OnClose(DWORD saveOption)
{
    // The image is let go before the base class closes.
    if (m_image)
        SetImage(nullptr);
    COleControl::OnClose(saveOption);
}

void CJvxImageCtrl::OnSetClientSite()
{
    // A null site means the control is being detached; a new site leaves the image in place.
    if (!ClientSite() && m_image)
        SetImage(nullptr);
    COleControl::OnSetClientSite();
}

void CJvxImageCtrl::OnChanged()
{
    try
    {
        OnImageChanged();
    }
    catch (...)
    {
        // The engine's notification has no result: a failure is contained here.
        BoundaryResult();
    }
}
} // namespace pixomer
