// The load progress of a bitmap: a program's IBitmapEvents sink connected to the bitmap through
// IBitmapProgress hears the start, the progress and the end of each file load.
#pragma once

#include "platform/engine/IBitmap.h"

namespace jvxImage
{
/// Implemented by the program. Each call gets back the cookie given to SetProgress.
struct IBitmapEvents : IUnknown
{
    PW_INTERFACE(IUnknown, 0x3c70b9e2, 0x14d8, 0x4a6b, 0x97, 0x3f, 0xe0, 0x25, 0x6a, 0x81, 0xcd, 0x54);

    virtual HRESULT OnLoadStart(LONG steps, void* cookie) = 0;
    /// `done` of `total` steps (total = the steps given to SetProgress).
    virtual HRESULT OnLoadProgress(LONG steps, LONG done, LONG total, void* cookie) = 0;
    virtual HRESULT OnLoadEnd(LONG steps, void* cookie) = 0;

protected:
    ~IBitmapEvents() = default;
};

/// Asked of a bitmap: the steps and cookie of the progress reports and the connected sink.
struct IBitmapProgress : IUnknown
{
    PW_INTERFACE(IUnknown, 0x58e2d617, 0xa94c, 0x4b03, 0x86, 0x7d, 0x2b, 0xf1, 0x09, 0xe4, 0x3a, 0x6c);

    /// Reports loads in `steps` steps (0 or less: no reports) with `cookie`.
    virtual HRESULT SetProgress(LONG steps, void* cookie) = 0;
    /// Connects the sink (one at a time; the bitmap holds a reference); null disconnects.
    virtual HRESULT Advise(IBitmapEvents* sink) = 0;

protected:
    ~IBitmapProgress() = default;
};

/// For its lifetime, the loads on this thread of every bitmap without a sink of its own are
/// reported to `sink` in `steps` steps with `cookie`, as if connected by IBitmapProgress: a
/// caller that has a bitmap loaded for it (a job's picture) hears its progress. Scopes nest;
/// the innermost one hears.
class ScopedLoadObserver
{
public:
    ScopedLoadObserver(IBitmapEvents* sink, LONG steps, void* cookie);
    ScopedLoadObserver(const ScopedLoadObserver&) = delete;
    ScopedLoadObserver& operator=(const ScopedLoadObserver&) = delete;
    ~ScopedLoadObserver();

    /// The innermost observer of this thread, or null.
    static const ScopedLoadObserver* Current();
    IBitmapEvents* Sink() const { return m_sink; }
    LONG Steps() const { return m_steps; }
    void* Cookie() const { return m_cookie; }

private:
    IBitmapEvents* m_sink;
    LONG m_steps;
    void* m_cookie;
    const ScopedLoadObserver* m_outer;
};
} // namespace jvxImage
