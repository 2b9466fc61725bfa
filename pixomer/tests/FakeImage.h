// A fake engine image for the tests: it records the subscriptions made at its event source, can
// refuse them or fail its calls, and fires its change notifications on request.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IGraphic.h"
#include "platform/engine/ITextImage.h"

#include <functional>
#include <vector>

namespace pixomer::test
{
class FakeImage final : public ComObject<jvxImage::IImage, jvxImage::IImageEventSource>
{
public:
    HRESULT SetFlags(LONG) override { return S_OK; }
    HRESULT GetFlags(LONG* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT SetContent(IUnknown*) override { return S_OK; }
    HRESULT GetContent(IUnknown** content) override
    {
        *content = nullptr;
        return S_FALSE;
    }
    HRESULT GetPixelSize(LONG* width, LONG* height) override
    {
        if (onSize)
            onSize();
        *width = 100;
        *height = 50;
        return sizeResult;
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (FAILED(adviseResult))
            return adviseResult;
        *cookie = nextCookie++;
        ComPtr<jvxImage::IImageEvents> events;
        sink->QueryInterface(jvxImage::IImageEvents::iid, events.ReleaseAndGetVoidAddress());
        sinks.push_back({*cookie, events});
        advised.push_back(*cookie);
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        unadvised.push_back(cookie);
        for (auto it = sinks.begin(); it != sinks.end(); ++it)
            if (it->first == cookie)
            {
                sinks.erase(it);
                return S_OK;
            }
        return E_INVALIDARG;
    }
    /// Notification 1, 2 or 3 to every sink.
    void Fire(int which)
    {
        auto copy = sinks;
        for (auto& [cookie, sink] : copy)
        {
            if (which == 1)
                sink->OnChanged();
            else if (which == 2)
                sink->OnFrameChanged();
            else
                sink->OnClosing();
        }
    }

    std::vector<DWORD> advised;
    std::vector<DWORD> unadvised;
    std::vector<std::pair<DWORD, ComPtr<jvxImage::IImageEvents>>> sinks;
    DWORD nextCookie = 41;
    HRESULT adviseResult = S_OK;
    HRESULT sizeResult = S_OK;
    /// Run when the control asks for the size (a test may throw from it).
    std::function<void()> onSize;
};
} // namespace pixomer::test
