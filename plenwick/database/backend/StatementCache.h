// StatementCache: the prepared statements of the job database, keyed by the text the caller
// wrote, with "?:N" list placeholders expanded to N bound parameters.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>

namespace sql
{
class PreparedStmt;
class Server;
} // namespace sql

/// Keeps up to 64 statements of one server. A statement is prepared once per connection and
/// handed out again until the client reconnects (then every stale entry is dropped at the next
/// miss) or it is the least recently handed out of a full cache. Main thread only.
class StatementCache
{
public:
    static constexpr size_t kCapacity = 64;

    explicit StatementCache(std::shared_ptr<sql::Server> server);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    /// The statement of `sql` (as written, placeholders unexpanded); `paramCount` goes to the
    /// server's Prepare on a miss (-1: not given). `flag` is accepted for the callers' sake and
    /// not used. A failed preparation raises the server's error and caches nothing.
    std::shared_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql, int paramCount = -1, bool flag = true);

    /// "?:N" becomes N comma-separated "?" (none for 0 or no digits); a lone "?" stays.
    static QByteArray ExpandListPlaceholders(const QByteArray& sql);

    sql::Server& GetServer() const { return *m_server; }
    size_t Size() const { return m_entries.size(); }
    bool Contains(const QByteArray& sql) const { return m_entries.count(sql) != 0; }
    /// How many statements this cache has prepared on the server.
    uint64_t PrepareCount() const { return m_prepareCount; }

private:
    struct Entry
    {
        std::shared_ptr<sql::PreparedStmt> statement;
        uint64_t lastUse = 0; // the use counter when it was last handed out
    };

    void SweepStale();
    void EvictOne();

    std::shared_ptr<sql::Server> m_server;
    std::map<QByteArray, Entry> m_entries;
    // A 64-bit count of hand-outs orders the entries by last use; it never wraps.
    uint64_t m_useCounter = 0;
    uint64_t m_prepareCount = 0;
};
