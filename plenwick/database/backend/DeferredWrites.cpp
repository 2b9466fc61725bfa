/*
 * Keeps one process-wide list of documents with unwritten changes and writes their work in small
 * steps from a one-shot timer. ScheduleDeferredWrites adds a document and arms the timer; each
 * Tick works on a copy of the list, drops the documents that are done and arms the timer again
 * while others remain. FlushDeferredWrites does the same work at once. The list holds plain
 * pointers, so a document must leave it through ForgetDeferredWrites before it is destroyed.
 */
#include "plenwick/database/backend/DeferredWrites.h"

#include "plenwick/database/backend/DocumentSQL.h"
#include "shared/foundation/ErrorReporting.h"

#include <QTimer>

#include <algorithm>
#include <set>
#include <vector>

namespace
{

class QtDeferredWriteTimer : public DeferredWriteTimer
{
public:
    QtDeferredWriteTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this]
                         {
                             if (m_tick)
                                 m_tick();
                         });
    }
    void Start(unsigned milliseconds, std::function<void()> tick) override
    {
        m_tick = std::move(tick);
        m_timer.start(static_cast<int>(milliseconds));
    }
    void Stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

struct DeferredWriteState
{
    // Ordered by insertion, so the documents are served in the order they first waited.
    std::vector<CTheDocumentSQL*> documents;
    DeferredWriteTimer* installed = nullptr;
    std::unique_ptr<QtDeferredWriteTimer> qtTimer;
    unsigned retryDelay = 0; // 0: the last tick went well
    bool armed = false;
};

DeferredWriteState& State()
{
    static DeferredWriteState state;
    return state;
}

DeferredWriteTimer& Timer()
{
    DeferredWriteState& state = State();
    if (state.installed)
        return *state.installed;
    if (!state.qtTimer)
        state.qtTimer = std::make_unique<QtDeferredWriteTimer>();
    return *state.qtTimer;
}

void Arm(unsigned milliseconds)
{
    Timer().Stop();
    State().armed = true;
    Timer().Start(milliseconds, &deferred_writes::Tick);
}

void Remove(const CTheDocumentSQL* document)
{
    auto& documents = State().documents;
    documents.erase(std::remove(documents.begin(), documents.end(), document), documents.end());
}

} // namespace

DeferredWriteTimer::~DeferredWriteTimer() = default;

// The old timer is stopped before `installed` changes, because Timer() finds it through that
// field. Waiting documents stay in the list, and the next Arm starts the new timer.
DeferredWriteTimer* SetDeferredWriteTimer(DeferredWriteTimer* timer)
{
    DeferredWriteState& state = State();
    DeferredWriteTimer* previous = state.installed;
    if (state.armed)
        Timer().Stop();
    state.armed = false;
    state.installed = timer;
    return previous;
}

void deferred_writes::Tick()
{
    DeferredWriteState& state = State();
    Timer().Stop();
    state.armed = false;
    // A copy, because a write may add or remove documents and so change the list under the loop.
    const std::vector<CTheDocumentSQL*> documents = state.documents;
    try
    {
        for (CTheDocumentSQL* document : documents)
        {
            if (!IsWaiting(document)) // forgotten by an earlier document's write
                continue;
            // True means more rows remain, so image changes wait for a later tick. When the last
            // batch goes out here, the same tick goes on to an image.
            if (document->FlushPendingMatches())
                continue;
            if (document->WritePendingImageChange())
                continue;
            Remove(document);
        }
    }
    catch (const std::exception& e)
    {
        // The work stays queued; the user hears of it once until writing works again.
        if (state.retryDelay == 0)
            ReportException(e);
        // Repeated failures give 100, 200, 400 and so on to 6400 ms, then 10000, since 12800 is
        // cut to the limit.
        state.retryDelay = std::min(std::max(state.retryDelay * 2, kFirstDelay), kLongestRetryDelay);
        Arm(state.retryDelay);
        return;
    }
    state.retryDelay = 0;
    if (!state.documents.empty())
        Arm(kNextDelay);
}

bool deferred_writes::IsWaiting(const CTheDocumentSQL* document)
{
    const auto& documents = State().documents;
    return std::find(documents.begin(), documents.end(), document) != documents.end();
}

int deferred_writes::WaitingCount()
{
    return static_cast<int>(State().documents.size());
}

void CTheDocumentSQL::ScheduleDeferredWrites()
{
    if (!deferred_writes::IsWaiting(this))
        State().documents.push_back(this);
    Arm(deferred_writes::kFirstDelay);
}

// A throwing write skips Remove, so the document keeps waiting. The timer is not stopped; a tick
// that finds the list empty does not arm it again.
void CTheDocumentSQL::FlushDeferredWrites()
{
    while (FlushPendingMatches())
    {
    }
    while (WritePendingImageChange())
    {
    }
    Remove(this);
}

void CTheDocumentSQL::ForgetDeferredWrites()
{
    Remove(this);
}

bool CTheDocumentSQL::WritePendingImageChange()
{
    return FlushPendingAdjustment();
}
