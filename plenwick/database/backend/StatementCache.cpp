/*
 * Looks statements up by the caller's unexpanded text and asks the server whether a found one is
 * still valid before handing it out. A stale hit sweeps out all invalid entries and then goes on
 * as a miss: expand, evict when full, prepare, store. One rising counter stamps hits and new
 * entries alike, and eviction takes the lowest stamp.
 */
#include "plenwick/database/backend/StatementCache.h"

#include "plenwick/database/SqlServer.h"

StatementCache::StatementCache(std::shared_ptr<sql::Server> server) : m_server(std::move(server)) {}

StatementCache::~StatementCache()
{
    // The statements go before the cache's share of the server.
    m_entries.clear();
}

// For example, "IN (?:3)" becomes "IN (?,?,?)", and "IN (?:0)" becomes "IN ()".
QByteArray StatementCache::ExpandListPlaceholders(const QByteArray& sql)
{
    QByteArray text = sql;
    int at = text.indexOf("?:");
    while (at >= 0)
    {
        int end = at + 2;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        const QByteArray digits = text.mid(at + 2, end - at - 2);
        const int count = digits.isEmpty() ? 0 : digits.toInt();
        QByteArray list;
        if (count > 0)
        {
            list.reserve(count * 2);
            list += '?';
            for (int i = 1; i < count; ++i)
                list += ",?";
        }
        text.replace(at, end - at, list);
        // The search resumes behind the inserted list, so replaced text is not scanned again.
        at = text.indexOf("?:", at + list.size());
    }
    return text;
}

void StatementCache::SweepStale()
{
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (m_server->IsValid(it->second.statement.get()))
            ++it;
        else
            it = m_entries.erase(it);
    }
}

// Needs a non-empty map, which Prepare ensures by calling it only at capacity. Callers that still
// share the evicted statement keep it alive.
void StatementCache::EvictOne()
{
    auto victim = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        if (it->second.lastUse < victim->second.lastUse)
            victim = it;
    }
    m_entries.erase(victim);
}

std::shared_ptr<sql::PreparedStmt> StatementCache::Prepare(const QByteArray& sql, int paramCount, bool)
{
    const auto found = m_entries.find(sql);
    if (found != m_entries.end())
    {
        if (m_server->IsValid(found->second.statement.get()))
        {
            found->second.lastUse = ++m_useCounter;
            return found->second.statement;
        }
        SweepStale();
    }
    const QByteArray expanded = ExpandListPlaceholders(sql);
    if (m_entries.size() >= kCapacity)
        EvictOne();
    std::shared_ptr<sql::PreparedStmt> statement(m_server->Prepare(expanded, paramCount).release());
    ++m_prepareCount;
    m_entries[sql] = Entry{statement, ++m_useCounter};
    return statement;
}
