// CJvxImageCtrl: the base of the module's two controls. It holds the one engine image the
// control shows and stays subscribed to the image's change notifications, so that a derived
// control rebuilds what it derived from the image after every change; the subscription ends when
// the host closes the control or takes its site away, which breaks the reference cycle between
// the image and the control.
#pragma once

#include "pixomer/ControlFramework.h"
#include "platform/engine/ITextImage.h"

namespace pixomer
{
class CJvxImageCtrl : public COleControl, public jvxImage::IImageEvents
{
public:
    using COleControl::COleControl;

    // IUnknown, through the control's own (the engine holding the sink keeps the control alive).
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return COleControl::QueryInterface(riid, object);
    }
    ULONG AddRef() override { return COleControl::AddRef(); }
    ULONG Release() override { return COleControl::Release(); }

    /// Replaces the shown image: the argument queried for the engine's image (an object that is
    /// none counts as null); the same object changes nothing; the old image is unsubscribed (its
    /// failures ignored) and released; the new one is subscribed through its event source and
    /// taken over only when that succeeds (else the framework's OLE exception, no image kept).
    void SetImage(IUnknown* image);
    /// The shown image (its identity) or null.
    IUnknown* Image() const { return m_image.Get(); }
    DWORD ConnectionCookie() const { return m_cookie; }

protected:
    ~CJvxImageCtrl() override;
    void* FindInterface(REFIID riid) override;
    /// The engine reported a change of the image.
    virtual void OnImageChanged() {}
    void OnClose(DWORD saveOption) override;
    void OnSetClientSite() override;

private:
    // IImageEvents: the first notification reaches OnImageChanged, the other two do nothing.
    void OnChanged() override;
    void OnFrameChanged() override {}
    void OnClosing() override {}

    ComPtr<IUnknown> m_image;
    DWORD m_cookie = 0;
};

/// True when the object is an engine image the controls show: a layout or a display element.
bool IsEngineImage(IUnknown* object);
/// The identity of the object when it is an engine image (a bitmap, graphic or text offering
/// `jvxImage::IImage`, or a layout offering `jvxImage::IComposite`); null otherwise.
ComPtr<IUnknown> QueryEngineImage(IUnknown* object);
} // namespace pixomer
