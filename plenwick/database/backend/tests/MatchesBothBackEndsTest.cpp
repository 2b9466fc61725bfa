// The same random sequences of match operations on a job file and on a database job give the
// same match rows, in the caches after every step and in the database after the flush.
#include "MatchesTestSupport.h"
#include "SubjectsTestSupport.h"

#include "plenwick/jobfile/tests/JobFileMatchesTestSupport.h"

#include <random>

namespace
{
// A row as both back ends must agree on it: target, lock and primary flag.
QString Describe(const MatchRow& row, bool storedOnly)
{
    // The database keeps no flags for a row without a target, while both caches do. With
    // `storedOnly` an unmatched row therefore always reads "-/0"; otherwise the lock and primary
    // bits count and any other bit is masked out.
    const uint32_t flags =
        storedOnly && row.kind == 0 ? 0 : row.flags & (MatchTable::LockedFlag | MatchTable::PrimaryFlag);
    // Kind 0 has no target and kind 3 carries text instead of an object id. An unlocked,
    // non-primary row matched to subject 3 reads "2:3/0".
    const QString target = row.kind == 0 ? QStringLiteral("-")
                           : row.kind == 3
                               ? QStringLiteral("M:") + row.miscText
                               : QString::number(row.kind) + QLatin1Char(':') + row.objectId.Text();
    return target + QStringLiteral("/%1").arg(flags);
}

// The texts keep the row order but not the keys, which differ by design: "i1" in the job file, a
// number given by the server in the database.
QStringList Describe(const MatchRowList& rows, bool storedOnly = false)
{
    QStringList texts;
    for (const MatchRow& row : rows)
        texts << Describe(row, storedOnly);
    return texts;
}

class MatchesBothBackEndsTest : public SubjectsDatabaseTest
{
};

TEST_F(MatchesBothBackEndsTest, RandomOperationsGiveTheSameRows)
{
    // With the timer standing still, queued rows reach the database at the explicit flush and not
    // at some moment between two steps.
    StillTimer timer;
    for (uint32_t run = 1; run <= 12; ++run)
    {
        SCOPED_TRACE(run);
        std::mt19937 random(run);
        // Gives 0 to n-1. The generator's sequence is fixed by the standard and the remainder adds
        // nothing that depends on the library, so a run number repeats the same steps everywhere.
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        const int count = 3 + pick(6);

        // The job file: rows r0 .. with image numbers 1 ..
        MatchesFixture file;
        QStringList rows;
        for (int i = 0; i < count; ++i)
        {
            rows << QStringLiteral("%1 -").arg(i + 1);
            file.doc.images[i + 1] = ObjectID(QStringLiteral("i%1").arg(i + 1));
        }
        file.SetRows(rows);

        // The database job: as many individual images.
        Run("INSERT INTO Jobs (Name) VALUES ('both')");
        // Read before the image inserts below, which replace the connection's last id.
        const auto job = int32_t(connection->LastInsertId());
        for (int i = 0; i < count; ++i)
            Run("INSERT INTO Images (JobID,Type,Number) VALUES (" + QByteArray::number(job) + ",-2," +
                QByteArray::number(i + 1) + ")");
        MatchesBackEnd database(counting, nullptr);
        database.SetJob(job, QStringLiteral("both"));

        QStringList steps;
        for (int step = 0; step < 40; ++step)
        {
            // Both lists are fetched again in each step because a move can add an image. The
            // comparison here checks the step before; the last step is checked after the loop.
            const MatchRowList fileRows = file.doc.GetMatchRows();
            const MatchRowList databaseRows = database.GetMatchRows();
            ASSERT_EQ(Describe(fileRows), Describe(databaseRows))
                << steps.join(QLatin1String("; ")).toStdString();
            const int n = int(fileRows.size());
            const int at = pick(n + 1); // n: no selection
            const ObjectID fileKey = at < n ? fileRows[at].key : ObjectID();
            const ObjectID databaseKey = at < n ? databaseRows[at].key : ObjectID();
            // Only four subjects for all rows, so several images often share one and setting a
            // primary image has others to clear.
            const ObjectID subject(QString::number(1 + pick(4)));
            // Operations 0 to 5 need a row. Without a selection only the moves and slides 6 to 9
            // are drawn, which also accept an empty key.
            const int operation = at < n ? pick(10) : 6 + pick(4);
            steps << QStringLiteral("op %1 at %2").arg(operation).arg(at);
            for (CTheDocumentImpl* backEnd :
                 {static_cast<CTheDocumentImpl*>(&file.doc), static_cast<CTheDocumentImpl*>(&database)})
            {
                // The same position in both tables, but each back end has to be given its own key
                // for it.
                const ObjectID& key = backEnd == &database ? databaseKey : fileKey;
                switch (operation)
                {
                case 0:
                case 1:
                    backEnd->MatchImageToSubject(key, subject);
                    break;
                case 2:
                    backEnd->MatchImageToMisc(key, QStringLiteral("it's, %1").arg(subject.Text()));
                    break;
                case 3:
                    backEnd->Unmatch(key);
                    break;
                case 4:
                    // Subject 1 turns the flag off and 2 to 4 turn it on, so set flags are common
                    // but get cleared as well.
                    backEnd->SetMatchLocked(key, subject.Text() != QLatin1String("1"));
                    break;
                case 5:
                    backEnd->SetMatchPrimary(key, subject.Text() != QLatin1String("1"));
                    break;
                case 6:
                    backEnd->MoveMatchesRight(key);
                    break;
                case 7:
                    backEnd->MoveMatchesLeft(key);
                    break;
                case 8:
                    backEnd->SlideMatchesRight(key);
                    break;
                default:
                    backEnd->SlideMatchesLeft(key);
                    break;
                }
            }
        }
        EXPECT_EQ(Describe(file.doc.GetMatchRows()), Describe(database.GetMatchRows()));
        // What the database holds after the deferred rows are written.
        database.FlushDeferredWrites();
        // A second back end starts with an empty cache, so its rows come from the database and not
        // from the memory of the one that wrote them.
        MatchesBackEnd reread(counting, nullptr);
        reread.SetJob(job, QStringLiteral("both"));
        EXPECT_EQ(Describe(file.doc.GetMatchRows(), true), Describe(reread.GetMatchRows(), true))
            << steps.join(QLatin1String("; ")).toStdString();
    }
}

} // namespace
