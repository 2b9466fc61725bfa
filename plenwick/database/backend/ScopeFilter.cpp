/*
 * Builds SQL conditions over the season, workspace, account and job columns in two stages. A token
 * pattern is chosen by which ids are non-zero, then expanded into column tests while the matching
 * ids are collected. Text and ids belong together: Bind has to set them in the collected order.
 * The exact filter skips the patterns and returns text alone, leaving the binding to its caller.
 */
#include "plenwick/database/backend/ScopeFilter.h"

#include "plenwick/database/SqlServer.h"

namespace
{

// Each level is a token: "=S" the season equals the job's, "!S" it is NULL (W workspace,
// A account, J job); "&" is AND and "|" is OR.
const char* LevelsPattern(bool season, bool workspace, bool account)
{
    // Spells out all eight combinations of equal and NULL, so each level may match or be NULL
    // independently. Each level is compared four times, which makes twelve placeholders.
    if (season && workspace && account)
        return "(=S & =W & =A) | (!S & !W & !A) | (=S & =W & !A) | (=S & !W & =A) | (!S & =W & =A) | "
               "(=S & !W & !A) | (!S & =W & !A) | (!S & !W & =A)";
    // With two levels set, their four combinations are allowed and the third column has to be
    // NULL; a single level leaves two combinations.
    if (season && workspace)
        return "((=S & =W) | (!S & !W) | (=S & !W) | (!S & =W)) & !A";
    if (season && account)
        return "((=S & =A) | (!S & !A) | (=S & !A) | (!S & =A)) & !W";
    if (season)
        return "(=S | !S) & !W & !A";
    if (workspace && account)
        return "((=W & =A) | (!W & !A) | (=W & !A) | (!W & =A)) & !S";
    if (workspace)
        return "!S & (=W | !W) & !A";
    if (account)
        return "!S & (=A | !A) & !W";
    return "!S & !W & !A";
}

} // namespace

int ScopeFilter::Bind(sql::PreparedStmt& statement, int first) const
{
    // With ids 7 and 9 and first 2, parameters 2 and 3 are set and 4 is returned, ready for the
    // caller's next value.
    for (const int32_t id : ids)
        statement.SetParam(first++, sql::Value(id));
    return first;
}

namespace
{

ScopeFilter FromPattern(const QByteArray& pattern, int32_t seasonId, int32_t workspaceId, int32_t accountId,
                        int32_t jobId)
{
    ScopeFilter filter;
    filter.text.reserve(pattern.size() * 3);
    for (int i = 0; i < pattern.size(); ++i)
    {
        const char c = pattern[i];
        // The length test keeps the read of the level letter inside the pattern.
        if ((c == '=' || c == '!') && i + 1 < pattern.size())
        {
            const char level = pattern[++i];
            const char* column = level == 'S'   ? "SeasonID"
                                 : level == 'W' ? "WorkspaceID"
                                 : level == 'A' ? "AccountID"
                                                : "JobID";
            filter.text += column;
            if (c == '=')
            {
                filter.text += "=?";
                // Pushed together with its "?", so ids has one element per placeholder, in text
                // order; a level compared four times is pushed four times.
                filter.ids.push_back(level == 'S'   ? seasonId
                                     : level == 'W' ? workspaceId
                                     : level == 'A' ? accountId
                                                    : jobId);
            }
            else
                filter.text += " IS NULL";
        }
        else if (c == '&')
            filter.text += "AND";
        else if (c == '|')
            filter.text += "OR";
        else
            filter.text += c;
    }
    return filter;
}

} // namespace

// Zero means a level is not set; any other value, negative ones included, is bound. Season 7 and
// job 9 alone give "((SeasonID=? OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS
// NULL) AND JobID IS NULL OR JobID=?" with ids 7, 9.
ScopeFilter MakeScopeFilter(int32_t seasonId, int32_t workspaceId, int32_t accountId, int32_t jobId)
{
    QByteArray pattern = "(";
    pattern += LevelsPattern(seasonId != 0, workspaceId != 0, accountId != 0);
    pattern += ") & !J";
    if (jobId != 0)
        pattern += " | =J";
    return FromPattern(pattern, seasonId, workspaceId, accountId, jobId);
}

ScopeFilter MakeLevelScopeFilter(int32_t seasonId, int32_t workspaceId, int32_t accountId)
{
    QByteArray pattern = "(";
    pattern += LevelsPattern(seasonId != 0, workspaceId != 0, accountId != 0);
    pattern += ")";
    // The job id is a filler here: the pattern has no J token, so it is never bound.
    return FromPattern(pattern, seasonId, workspaceId, accountId, 0);
}

QByteArray MakeExactScopeFilter(bool season, bool workspace, bool account, bool job)
{
    QByteArray text = "SeasonID";
    text += season ? "=?" : " IS NULL";
    text += " AND WorkspaceID";
    text += workspace ? "=?" : " IS NULL";
    text += " AND AccountID";
    text += account ? "=?" : " IS NULL";
    // Without a job the text says nothing about JobID, unlike the other levels, which are then
    // tested for NULL.
    if (job)
        text += " AND JobID=?";
    return text;
}
