/*
 * Keeps the sinks under rising cookies, which Unadvise does not give back for reuse, and tells
 * them of changes one after another.
 */
#include "platform/engine/ImageEventSinks.h"

#include <algorithm>

namespace jvxImage
{
HRESULT ImageEventSinks::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    ComPtr<IImageEvents> events;
    if (FAILED(ComPtr<IUnknown>(sink).As(events)))
        return E_NOINTERFACE;
    *cookie = m_nextCookie++;
    m_sinks.emplace_back(*cookie, events);
    return S_OK;
}

HRESULT ImageEventSinks::Unadvise(DWORD cookie)
{
    const auto found = std::find_if(m_sinks.begin(), m_sinks.end(),
                                    [cookie](const auto& entry) { return entry.first == cookie; });
    if (found == m_sinks.end())
        return E_INVALIDARG;
    m_sinks.erase(found);
    return S_OK;
}

void ImageEventSinks::Changed()
{
    // A sink that changes the element while being told lands here again; the nested call is
    // dropped, which prevents endless recursion.
    if (m_firing > 0)
        return;
    ++m_firing;
    // A copy: a sink may unadvise while it is told.
    const auto sinks = m_sinks;
    // The copy's references keep a sink removed meanwhile alive, and it is still told in this
    // round.
    for (const auto& entry : sinks)
        entry.second->OnChanged();
    --m_firing;
}
} // namespace jvxImage
