// Database job paths: making, testing and taking apart, with names that hold the separator.
#include "plenwick/database/DatabaseJobPath.h"
#include "plenwick/document/TheDocument.h"

#include <gtest/gtest.h>

namespace
{

// Checks how a job's name and ID are packed into one "SQL:" path and taken apart again, without
// needing a server. The first test covers recognising such a path by its exact prefix, the second
// fixed paths with their expected parts, and the third sends awkward names through
// MakeDatabaseJobPath and ParseDatabaseJobPath and expects them back unchanged.
TEST(DatabaseJobPath, PrefixIsCaseSensitive)
{
    EXPECT_TRUE(IsDatabaseJobPath(QStringLiteral("SQL:")));
    EXPECT_TRUE(IsDatabaseJobPath(QStringLiteral("SQL:Job:7")));
    EXPECT_FALSE(IsDatabaseJobPath(QStringLiteral("sql:Job:7")));
    EXPECT_FALSE(IsDatabaseJobPath(QStringLiteral("SQL")));
    EXPECT_FALSE(IsDatabaseJobPath(QStringLiteral("/jobs/SQL:x.zqb")));
}

TEST(DatabaseJobPath, PathsParseAsWritten)
{
    // Only a last part that is a number fitting 32 bits counts as the ID. 99999999999 is above
    // 2147483647, so it stays in the name and the ID is 0.
    const struct
    {
        const char* path;
        const char* name;
        int32_t id;
    } cases[] = {
        {"SQL:Springfield Elementary:7", "Springfield Elementary", 7},
        {"SQL:Springfield Elementary", "Springfield Elementary", 0},
        {"Springfield:7", "Springfield", 7}, // without the prefix
        {"SQL:", "", 0},
        {"SQL::12", "", 12},
        {"SQL:Name:abc", "Name:abc", 0},
        {"SQL:Name:99999999999", "Name:99999999999", 0},
    };
    for (const auto& c : cases)
    {
        // Starting values that no case expects, so an output left unwritten is noticed.
        QString name = QStringLiteral("unchanged");
        int32_t id = -1;
        ParseDatabaseJobPath(QString::fromUtf8(c.path), name, id);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(id, c.id) << c.path;
    }
    EXPECT_EQ(MakeDatabaseJobPath(QStringLiteral("Job"), 0), QStringLiteral("SQL:Job"));
    EXPECT_EQ(MakeDatabaseJobPath(QStringLiteral("Job"), 42), QStringLiteral("SQL:Job:42"));
}

TEST(DatabaseJobPath, HostileNamesRoundTrip)
{
    // "Class:2019" with ID 0 cannot be written plainly, as "SQL:Class:2019" would come back as
    // "Class" with ID 2019.
    const QString names[] = {
        QStringLiteral("Class 4b: photos"),
        QStringLiteral("Class:2019"),
        QStringLiteral("\"quoted\" name"),
        QStringLiteral("a\"\":b\""),
        QStringLiteral(":"),
        QStringLiteral("::7"),
        QStringLiteral("trailing:"),
        QStringLiteral("Schule Ä 😀"),
        QString(5000, QLatin1Char(':')) + QStringLiteral("12"),
        QString(),
    };
    for (const QString& name : names)
        for (int32_t id : {0, 7, 2147483647})
        {
            QString parsedName;
            int32_t parsedId = -1;
            ParseDatabaseJobPath(MakeDatabaseJobPath(name, id), parsedName, parsedId);
            // The message is cut to 40 characters because one name is 5002 long.
            EXPECT_EQ(parsedName, name) << name.left(40).toStdString() << " " << id;
            EXPECT_EQ(parsedId, id) << name.left(40).toStdString();
        }
}

} // namespace
