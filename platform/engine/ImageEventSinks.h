// ImageEventSinks: the observer list behind an element's IImageEventSource, with cookies and a
// change announcement that a sink's own change does not repeat.
#pragma once

#include "platform/engine/ITextImage.h"

#include <utility>
#include <vector>

namespace jvxImage
{
class ImageEventSinks
{
public:
    /// Keeps the sink's IImageEvents (E_NOINTERFACE when it has none) and gives its cookie.
    HRESULT Advise(IUnknown* sink, DWORD* cookie);
    /// E_INVALIDARG for a cookie that is not advised.
    HRESULT Unadvise(DWORD cookie);
    /// OnChanged to every sink, in the order they were advised.
    void Changed();
    bool Empty() const { return m_sinks.empty(); }

private:
    std::vector<std::pair<DWORD, ComPtr<IImageEvents>>> m_sinks;
    DWORD m_nextCookie = 1;
    int m_firing = 0;
};
} // namespace jvxImage
