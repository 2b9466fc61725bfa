// The texts of the scope filters: one per combination of levels, every id a parameter.
#include "plenwick/database/backend/ScopeFilter.h"

#include <gtest/gtest.h>

// Checks the SQL conditions that select rows by season, workspace, account and job, and the ids
// bound to them. A zero id means the level is not given. MakeScopeFilter accepts rows of the given
// ids and rows where a given level is NULL, and appends the job as an alternative.
// MakeLevelScopeFilter yields the level part alone, and MakeExactScopeFilter takes flags and
// matches a single scope. The texts are compared character by character, so the order of terms
// matters as much as their meaning.
TEST(ScopeFilter, EachCombinationOfLevelsHasItsText)
{
    const struct
    {
        int32_t season, workspace, account, job;
        const char* text;
        // Ids in the order of the question marks, repeated as often as the text uses them. For 7,
        // 5, 0 the pair takes 7, 5, then the season-only and workspace-only terms take 7 and 5
        // again.
        std::vector<int32_t> ids;
    } cases[] = {
        {0,
         0,
         0,
         0,
         "(SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL",
         {}},
        {7,
         0,
         0,
         12,
         "((SeasonID=? OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL "
         "OR "
         "JobID=?",
         {7, 12}},
        {0,
         5,
         0,
         0,
         "(SeasonID IS NULL AND (WorkspaceID=? OR WorkspaceID IS NULL) AND AccountID IS NULL) AND JobID IS "
         "NULL",
         {5}},
        {0,
         0,
         3,
         0,
         "(SeasonID IS NULL AND (AccountID=? OR AccountID IS NULL) AND WorkspaceID IS NULL) AND JobID IS "
         "NULL",
         {3}},
        {7,
         5,
         0,
         0,
         "(((SeasonID=? AND WorkspaceID=?) OR (SeasonID IS NULL AND WorkspaceID IS NULL) OR (SeasonID=? AND "
         "WorkspaceID IS NULL) OR (SeasonID IS NULL AND WorkspaceID=?)) AND AccountID IS NULL) AND JobID IS "
         "NULL",
         {7, 5, 7, 5}},
        {7,
         0,
         3,
         0,
         "(((SeasonID=? AND AccountID=?) OR (SeasonID IS NULL AND AccountID IS NULL) OR (SeasonID=? AND "
         "AccountID "
         "IS NULL) OR (SeasonID IS NULL AND AccountID=?)) AND WorkspaceID IS NULL) AND JobID IS NULL",
         {7, 3, 7, 3}},
        {0,
         5,
         3,
         0,
         "(((WorkspaceID=? AND AccountID=?) OR (WorkspaceID IS NULL AND AccountID IS NULL) OR (WorkspaceID=? "
         "AND "
         "AccountID IS NULL) OR (WorkspaceID IS NULL AND AccountID=?)) AND SeasonID IS NULL) AND JobID IS "
         "NULL",
         {5, 3, 5, 3}},
        {7,
         5,
         3,
         9,
         "((SeasonID=? AND WorkspaceID=? AND AccountID=?) OR (SeasonID IS NULL AND WorkspaceID IS NULL AND "
         "AccountID IS NULL) OR (SeasonID=? AND WorkspaceID=? AND AccountID IS NULL) OR (SeasonID=? AND "
         "WorkspaceID IS NULL AND AccountID=?) OR (SeasonID IS NULL AND WorkspaceID=? AND AccountID=?) OR "
         "(SeasonID=? AND WorkspaceID IS NULL AND AccountID IS NULL) OR (SeasonID IS NULL AND WorkspaceID=? "
         "AND "
         "AccountID IS NULL) OR (SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID=?)) AND JobID IS "
         "NULL OR "
         "JobID=?",
         {7, 5, 3, 7, 5, 7, 3, 5, 3, 7, 5, 3, 9}},
    };
    for (const auto& c : cases)
    {
        // SQL binds AND before OR, so a given job matches its own rows whatever their levels,
        // while the level part matches rows without a job.
        const ScopeFilter filter = MakeScopeFilter(c.season, c.workspace, c.account, c.job);
        EXPECT_EQ(filter.text, QByteArray(c.text)) << c.season << c.workspace << c.account << c.job;
        EXPECT_EQ(filter.ids, c.ids) << c.text;
        // A count that differs would leave a parameter unbound or an id without a place. With all
        // levels and job 9 there are 12 level parameters and one for the job, 13 in all.
        EXPECT_EQ(filter.text.count('?'), static_cast<int>(filter.ids.size()));
    }
}

TEST(ScopeFilter, ExactFilterNamesOneScope)
{
    // Without the job flag the text has no JobID term at all, unlike MakeScopeFilter, which then
    // asks for JobID IS NULL.
    EXPECT_EQ(MakeExactScopeFilter(false, false, false, false),
              "SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL");
    EXPECT_EQ(MakeExactScopeFilter(true, false, true, true),
              "SeasonID=? AND WorkspaceID IS NULL AND AccountID=? AND JobID=?");
    EXPECT_EQ(MakeExactScopeFilter(false, true, false, false),
              "SeasonID IS NULL AND WorkspaceID=? AND AccountID IS NULL");
}

TEST(ScopeFilter, LevelFilterLeavesOutTheJob)
{
    // The same level text as the case 7, 0, 0, 12 above, without its job terms and without the id
    // 12.
    const ScopeFilter filter = MakeLevelScopeFilter(7, 0, 0);
    EXPECT_EQ(filter.text,
              "((SeasonID=? OR SeasonID IS NULL) AND WorkspaceID IS NULL AND AccountID IS NULL)");
    EXPECT_EQ(filter.ids, (std::vector<int32_t>{7}));
    EXPECT_EQ(MakeLevelScopeFilter(0, 0, 0).text,
              "(SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL)");
}
