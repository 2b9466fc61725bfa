// The deferred writer on a manual clock, with documents whose pending work the test stores
// (the image setters that defer are not in the database back end yet).
#include "plenwick/database/backend/DeferredWrites.h"
#include "plenwick/database/backend/DocumentSQL.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace
{

/// A one-shot timer on a clock the test advances.
class ManualTimer : public DeferredWriteTimer
{
public:
    ManualTimer() { m_previous = SetDeferredWriteTimer(this); }
    ~ManualTimer() override { SetDeferredWriteTimer(m_previous); }

    void Start(unsigned milliseconds, std::function<void()> tick) override
    {
        m_due = now + milliseconds;
        m_tick = std::move(tick);
        m_armed = true;
        starts.push_back(milliseconds);
    }
    void Stop() override { m_armed = false; }

    /// Moves the clock on by `milliseconds`, firing the timer whenever it falls due.
    void Advance(unsigned milliseconds)
    {
        const unsigned long long end = now + milliseconds;
        while (m_armed && m_due <= end)
        {
            now = m_due;
            m_armed = false;
            m_tick();
        }
        now = end;
    }
    bool Armed() const { return m_armed; }

    unsigned long long now = 0;
    std::vector<unsigned> starts;

private:
    DeferredWriteTimer* m_previous = nullptr;
    unsigned long long m_due = 0;
    bool m_armed = false;
    std::function<void()> m_tick;
};

/// Pending crops by image and pending match batches; every write is logged.
class PendingDocument : public CTheDocumentSQL
{
public:
    PendingDocument(const char* name, std::vector<std::string>& log)
        : CTheDocumentSQL(nullptr, nullptr), m_name(name), m_log(log)
    {
    }

    void ChangeCrop(int image, int value)
    {
        m_crops[image] = value;
        ScheduleDeferredWrites();
    }
    void QueueMatchBatches(int count)
    {
        m_matchBatches += count;
        ScheduleDeferredWrites();
    }
    bool FlushPendingMatches() override
    {
        if (m_matchBatches == 0)
            return false;
        --m_matchBatches;
        m_log.push_back(m_name + " matches");
        return m_matchBatches > 0;
    }
    bool WritePendingImageChange() override
    {
        if (m_crops.empty())
            return false;
        if (failNext)
        {
            failNext = false;
            throw std::runtime_error("lost connection");
        }
        const auto first = m_crops.begin();
        m_log.push_back(m_name + " image " + std::to_string(first->first) + "=" +
                        std::to_string(first->second));
        m_crops.erase(first);
        return !m_crops.empty();
    }

    bool failNext = false;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    std::map<int, int> m_crops;
    int m_matchBatches = 0;
};

TEST(DeferredWrites, TenCropChangesWithinFiftyMillisecondsGiveOneWrite)
{
    ManualTimer timer;
    std::vector<std::string> log;
    PendingDocument a("a", log);
    PendingDocument b("b", log);
    for (int i = 0; i < 10; ++i)
    {
        a.ChangeCrop(1, i);
        timer.Advance(5);
    }
    EXPECT_TRUE(log.empty());
    timer.Advance(94); // 99 ms after the last change
    EXPECT_TRUE(log.empty());
    timer.Advance(1);
    EXPECT_EQ(log, std::vector<std::string>({"a image 1=9"}));
    timer.Advance(1000);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(timer.Armed()); // the set ran empty: the timer stopped
    EXPECT_FALSE(deferred_writes::IsWaiting(&a));
    EXPECT_FALSE(deferred_writes::IsWaiting(&b));
}

TEST(DeferredWrites, TwoDocumentsAreServedInTurnMatchesBeforeImages)
{
    ManualTimer timer;
    std::vector<std::string> log;
    PendingDocument a("a", log);
    PendingDocument b("b", log);
    a.ChangeCrop(1, 10);
    a.ChangeCrop(2, 20);
    a.QueueMatchBatches(2);
    b.ChangeCrop(7, 70);
    timer.Advance(100);
    EXPECT_EQ(log, std::vector<std::string>({"a matches", "b image 7=70"}));
    EXPECT_FALSE(deferred_writes::IsWaiting(&b)); // b ran out
    EXPECT_TRUE(deferred_writes::IsWaiting(&a));
    // The last match batch reports nothing left, so the same tick goes on to an image.
    timer.Advance(10);
    EXPECT_EQ(log, std::vector<std::string>({"a matches", "b image 7=70", "a matches", "a image 1=10"}));
    timer.Advance(10);
    EXPECT_EQ(log.back(), "a image 2=20");
    EXPECT_FALSE(deferred_writes::IsWaiting(&a));
    timer.Advance(1000);
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(timer.starts, std::vector<unsigned>({100, 100, 100, 100, 10, 10}));
}

TEST(DeferredWrites, FlushWritesEverythingAndDestructionForgets)
{
    ManualTimer timer;
    std::vector<std::string> log;
    {
        PendingDocument a("a", log);
        a.ChangeCrop(1, 1);
        a.ChangeCrop(2, 2);
        a.QueueMatchBatches(1);
        a.FlushDeferredWrites();
        EXPECT_EQ(log, std::vector<std::string>({"a matches", "a image 1=1", "a image 2=2"}));
        EXPECT_FALSE(deferred_writes::IsWaiting(&a));

        PendingDocument b("b", log);
        b.ChangeCrop(3, 3);
        b.ResetJobCaches(); // forgets without writing
        EXPECT_FALSE(deferred_writes::IsWaiting(&b));
        b.ChangeCrop(4, 4); // the pending change of 3 is still there
    }
    EXPECT_EQ(deferred_writes::WaitingCount(), 0); // destroyed: gone without a write
    timer.Advance(1000);
    EXPECT_EQ(log.size(), 3u);
}

TEST(DeferredWrites, FailedWriteKeepsTheWorkAndRetriesLater)
{
    ManualTimer timer;
    std::vector<std::string> log;
    PendingDocument a("a", log);
    a.ChangeCrop(1, 5);
    a.failNext = true;
    timer.Advance(100); // fails; reported once and re-armed
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(deferred_writes::IsWaiting(&a));
    ASSERT_TRUE(timer.Armed());
    timer.Advance(100);
    EXPECT_EQ(log, std::vector<std::string>({"a image 1=5"}));
    EXPECT_FALSE(deferred_writes::IsWaiting(&a));
}

} // namespace
