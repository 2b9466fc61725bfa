// The statement cache on the real server: reuse, eviction of the least recently handed out
// statement, the sweep of stale statements after a reconnect, failed preparations.
#include "BackEndTestSupport.h"

namespace
{

class StatementCacheTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        counting = std::make_shared<CountingServer>(connection);
        cache = std::make_unique<StatementCache>(counting);
    }

    static QByteArray Text(int n) { return "SELECT " + QByteArray::number(n) + " AS c"; }

    std::shared_ptr<sql::MySql> connection;
    std::shared_ptr<CountingServer> counting;
    std::unique_ptr<StatementCache> cache;
};

TEST_F(StatementCacheTest, SameTextIsPreparedOnceWhateverTheCount)
{
    auto first = cache->Prepare("SELECT ?:3", 3);
    auto second = cache->Prepare("SELECT ?:3", 7);
    EXPECT_EQ(first, second);
    ASSERT_EQ(counting->prepared.size(), 1u);
    EXPECT_EQ(counting->prepared[0], "SELECT ?,?,?");
    for (int i = 0; i < 3; ++i)
        first->SetParam(i, sql::Value(int32_t(i + 1)));
    auto row = first->Execute();
    ASSERT_TRUE(row->Next());
    sql::Value value;
    row->Get(2, &value);
    EXPECT_EQ(value.ToInt(), 3);
}

TEST_F(StatementCacheTest, FullCacheGivesWayInOrderOfLastHandOut)
{
    for (int n = 0; n < 64; ++n)
        cache->Prepare(Text(n));
    // Hand out everything again except 10 and 20; 20 is then handed out first of all.
    cache->Prepare(Text(20));
    for (int n = 0; n < 64; ++n)
    {
        if (n != 10 && n != 20)
            cache->Prepare(Text(n));
    }
    auto held = cache->Prepare(Text(10)); // 10 is now the most recent; 20 the oldest
    ASSERT_EQ(cache->Size(), 64u);
    cache->Prepare(Text(100));
    EXPECT_EQ(cache->Size(), 64u);
    EXPECT_FALSE(cache->Contains(Text(20)));
    EXPECT_TRUE(cache->Contains(Text(10)));
    // The oldest left is 0 (handed out second, right after 20).
    cache->Prepare(Text(101));
    EXPECT_FALSE(cache->Contains(Text(0)));
    EXPECT_TRUE(cache->Contains(Text(1)));

    // An evicted statement still held by its caller keeps working.
    auto evicted = cache->Prepare(Text(1));
    for (int n = 200; n < 264; ++n)
        cache->Prepare(Text(n));
    EXPECT_FALSE(cache->Contains(Text(1)));
    EXPECT_EQ(evicted->Execute()->GetScalar().ToInt(), 1);
    EXPECT_EQ(cache->PrepareCount(), 64u + 2 + 64);
}

TEST_F(StatementCacheTest, ReconnectSweepsEveryStaleStatementAtTheFirstMiss)
{
    cache->Prepare(Text(1));
    cache->Prepare(Text(2));
    cache->Prepare(Text(3));
    const uint32_t session = connection->SessionId();
    Killer()->Execute("KILL CONNECTION " + QByteArray::number(session));
    EXPECT_EQ(connection->Execute("SELECT 5")->GetScalar().ToInt(), 5); // reconnects
    ASSERT_NE(connection->SessionId(), session);

    auto again = cache->Prepare(Text(2));
    EXPECT_EQ(again->Execute()->GetScalar().ToInt(), 2);
    EXPECT_EQ(cache->Size(), 1u);
    EXPECT_FALSE(cache->Contains(Text(1)));
    EXPECT_FALSE(cache->Contains(Text(3)));
    EXPECT_EQ(cache->PrepareCount(), 4u); // the others are not prepared again
}

TEST_F(StatementCacheTest, FailedPreparationLeavesNoEntry)
{
    cache->Prepare(Text(1));
    EXPECT_THROW(cache->Prepare("SELEC nothing FROM"), sql::MySql::Error);
    EXPECT_FALSE(cache->Contains("SELEC nothing FROM"));
    EXPECT_THROW(cache->Prepare("SELEC nothing FROM"), sql::MySql::Error);
    EXPECT_EQ(counting->prepared.size(), 3u); // tried again
    EXPECT_TRUE(cache->Contains(Text(1)));
}

} // namespace
