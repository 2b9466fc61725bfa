// The list placeholders of the statement cache.
#include "plenwick/database/backend/StatementCache.h"

#include <gtest/gtest.h>

// Checks how a list placeholder with a count becomes that many comma-separated question marks,
// while plain question marks and other text stay. A count of zero or no digits yields nothing, and
// neighbouring placeholders get no comma between them.
TEST(StatementCacheExpand, ListPlaceholdersBecomeThatManyParameters)
{
    const struct
    {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"SELECT 1", "SELECT 1"},
        {"IN (?:4)", "IN (?,?,?,?)"},
        {"IN (?:1)", "IN (?)"},
        {"IN (?:0)", "IN ()"},
        {"IN (?:)", "IN ()"},
        {"IN (?:12)", "IN (?,?,?,?,?,?,?,?,?,?,?,?)"},
        {"VALUES (?,?,?,?,@use_number,?:3)", "VALUES (?,?,?,?,@use_number,?,?,?)"},
        {"A=? AND B IN (?:2) AND C IN (?:2)", "A=? AND B IN (?,?) AND C IN (?,?)"},
        {"?:2?:2", "?,??,?"},
        {"x ?: y", "x  y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatementCache::ExpandListPlaceholders(c.text), QByteArray(c.expanded)) << c.text;
}
