// The scope filters: which settings rows (per season, workspace, account and job) hold for a
// job. Every id is a bound parameter; the texts depend only on which levels are set.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace sql
{
class PreparedStmt;
}

/// A condition text with "?" placeholders and the ids to bind to them, in order.
struct ScopeFilter
{
    QByteArray text;
    std::vector<int32_t> ids;

    /// Binds the ids to `statement` from parameter `first` on; answers the next free index.
    int Bind(sql::PreparedStmt& statement, int first = 0) const;
};

/// A row holds for the job when each of its scope columns equals the job's id or is NULL, a
/// level the job lacks is NULL, and it belongs to no job or (job id non-zero) to this job.
ScopeFilter MakeScopeFilter(int32_t seasonId, int32_t workspaceId, int32_t accountId, int32_t jobId);

/// The same condition for a table kept per season, workspace and account only, without the job
/// level (the offers).
ScopeFilter MakeLevelScopeFilter(int32_t seasonId, int32_t workspaceId, int32_t accountId);

/// Rows of exactly one scope: "SeasonID=?" or "SeasonID IS NULL", and so on, then
/// " AND JobID=?" when the job is given. Bind the given ids as season, workspace, account, job.
QByteArray MakeExactScopeFilter(bool season, bool workspace, bool account, bool job);
