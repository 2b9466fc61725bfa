// Timed runs of the database back end's subjects against the test server (PW_MYSQL_* as
// scripts/services.sh exports them), each the median of five:
//  1. loading 2,000 subjects through LoadSubject (a page at a time, and one by one as a back end
//     without the id list reads them) against one bulk SELECT of the same rows (the joined
//     subject rows and their extras) through the client library;
//  2. importing 5,000 subjects with one ID lookup before each, the time per subject over the
//     first 1,000 and over the last 1,000 (equal times mean the import stays linear);
//  3. flushing 1,000 match rows changed by a shift (32 rows a step, two bound statements each)
//     against one multi-row upsert of the same rows through the client library.
#include "../tests/MatchesTestSupport.h"

#include "platform/com/Variant.h"
#include "plenwick/document/DetailsField.h"

#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Times a single call. Section 2 adds up thousands of these readings, so the small cost of the two
// clock reads falls on each subject alike.
double Seconds(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the third smallest of five runs, so up to two slow outliers leave the figure alone.
// Needs at least one value.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Sets up the subject fields by hand, since these documents get their job through SetJob and not
// by opening a file. The keys must match those in Values(), and the first two names are the
// columns main adds to SubjectDetails.
void GiveFields(TestDocumentSQL& document)
{
    auto field = [](int32_t scope, const char* key, const char* name, int32_t special)
    {
        DetailsField f;
        f.scope = scope;
        f.key = QString::fromLatin1(key);
        f.name = QString::fromLatin1(name);
        f.specialCode = special;
        return f;
    };
    // Has to be a reference: the fields must land in the document's own setup, not in a copy.
    DetailsFields& fields = document.Setup().subjectFields;
    fields.Add(field(0, "101", "First name", DetailSpecialFirstName));
    fields.Add(field(0, "102", "Last name", DetailSpecialLastName));
    fields.Add(field(2, "201", "Nickname", DetailSpecialNone));
    fields.Add(field(2, "203", "ID", DetailSpecialUnique));
}

// Runs one statement text through the client library.
double ClientLibraryQuery(const TestServer& server, const QString& database, const QByteArray& query)
{
    // Only the statement is timed, not the connecting. When connecting fails the result stays 0;
    // the handle is closed either way.
    MYSQL* mysql = mysql_init(nullptr);
    double seconds = 0;
    if (mysql_real_connect(mysql, server.host.toUtf8().constData(), server.user.toUtf8().constData(),
                           server.password.toUtf8().constData(), database.toUtf8().constData(), server.port,
                           nullptr, 0))
    {
        seconds = Seconds(
            [&]
            {
                // No result set is fetched, so this suits statements that return none, such as the
                // upsert of section 3.
                if (mysql_real_query(mysql, query.constData(), query.size()) != 0)
                    std::fprintf(stderr, "client library: %s\n", mysql_error(mysql));
            });
    }
    mysql_close(mysql);
    return seconds;
}

// One bulk read of the same rows through the client library, every value fetched.
void BulkSelect(const TestServer& server, const QString& database, int32_t job)
{
    // The caller's clock runs around the whole call, so connecting and closing are part of the
    // bulk figure.
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.toUtf8().constData(), server.user.toUtf8().constData(),
                            server.password.toUtf8().constData(), database.toUtf8().constData(), server.port,
                            nullptr, 0))
    {
        std::fprintf(stderr, "client library: %s\n", mysql_error(mysql));
        mysql_close(mysql);
        return;
    }
    // The LEFT JOINs keep subjects that have no details or no label. The extras come in a second
    // SELECT because a subject can have several of them, and joining them in would repeat its row
    // for each.
    const QByteArray jobText = QByteArray::number(job);
    const QByteArray queries[] = {
        "SELECT Subjects.SubjectID,SubjectDetails.`First name`,SubjectDetails.`Last "
        "name`,Subjects.SubjectGID,"
        "Subjects.SubjectKey,SubjectLabels.Label FROM Subjects LEFT JOIN SubjectDetails USING (SubjectID) "
        "LEFT "
        "JOIN SubjectLabels ON (Subjects.SubjectID=SubjectLabels.SubjectID) WHERE Subjects.JobID=" +
            jobText,
        "SELECT e.SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM SubjectExtras "
        "AS e "
        "JOIN Subjects USING (SubjectID) WHERE Subjects.JobID=" +
            jobText};
    size_t bytes = 0;
    for (const QByteArray& query : queries)
    {
        mysql_query(mysql, query.constData());
        // Fetches the complete result to the client. It has to be taken before the next query is
        // sent on this connection.
        MYSQL_RES* result = mysql_store_result(mysql);
        const unsigned columns = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result))
        {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            // A NULL column is a null pointer and counts as 0 bytes. The sum also shows below
            // whether anything was read at all.
            for (unsigned i = 0; i < columns; ++i)
                bytes += row[i] ? lengths[i] : 0;
        }
        mysql_free_result(result);
    }
    mysql_close(mysql);
    if (bytes == 0)
        std::fprintf(stderr, "client library read nothing\n");
}

// Gives subject i values that occur once in its job: i = 7 gives First7, Last7, Nick7 and ID7.
// Section 2 looks subjects up by the same "ID%1" text, so the two must change together.
DetailsValues Values(int i)
{
    DetailsValues values;
    values.SetValue(QStringLiteral("101"), Variant(QStringLiteral("First%1").arg(i).toStdU16String()));
    values.SetValue(QStringLiteral("102"), Variant(QStringLiteral("Last%1").arg(i).toStdU16String()));
    values.SetValue(QStringLiteral("201"), Variant(QStringLiteral("Nick%1").arg(i).toStdU16String()));
    values.SetValue(QStringLiteral("203"), Variant(QStringLiteral("ID%1").arg(i).toStdU16String()));
    return values;
}
} // namespace

int main()
{
    TestServer server;
    if (!TestServer::FromEnvironment(server))
    {
        std::fprintf(stderr, "no test server (PW_MYSQL_HOST is not set)\n");
        return 1;
    }
    StillTimer timer; // the benchmark flushes by itself
    ScratchDatabase database(server, true);
    std::shared_ptr<sql::MySql> connection(database.Connect());
    // The columns have to exist before the first subject is written, and BulkSelect names them in
    // its SELECT.
    connection->Execute(
        "ALTER TABLE SubjectDetails ADD COLUMN `First name` VARCHAR(254) NULL, ADD COLUMN `Last "
        "name` VARCHAR(254) NULL");

    // ---- 1. Loading 2,000 subjects
    connection->Execute("INSERT INTO Jobs (Name) VALUES ('load')");
    const auto loadJob = int32_t(connection->LastInsertId());
    {
        // The writer goes out of scope before the timed runs, which read the subjects through new
        // documents.
        TestDocumentSQL writer(connection, nullptr);
        writer.SetJob(loadJob, QStringLiteral("load"));
        GiveFields(writer);
        // Subjects 0, 10, 20 and so on, 200 of the 2,000, are given the text "Group"; the rest get
        // a null string.
        for (int i = 0; i < 2000; ++i)
            writer.AddSubject({}, i % 10 ? QString() : QStringLiteral("Group"), Values(i));
    }
    std::vector<double> paged, single, bulk;
    for (int run = 0; run < 5; ++run)
    {
        // GetSubjects is called on the same document that loads the subjects, which gives it the
        // id list that reading by pages depends on. Making the document and listing the ids are
        // timed too.
        paged.push_back(Seconds(
            [&]
            {
                TestDocumentSQL document(connection, nullptr);
                document.SetJob(loadJob, QStringLiteral("load"));
                GiveFields(document);
                for (const ObjectID& id : document.GetSubjects())
                    document.LoadSubject(id);
            }));
        single.push_back(Seconds(
            [&]
            {
                // The ids come from a separate document so that the one loading the subjects never
                // gets the list. Calling GetSubjects on `document` would turn this into the paged
                // case.
                TestDocumentSQL lister(connection, nullptr);
                lister.SetJob(loadJob, QStringLiteral("load"));
                const ObjectIDList ids = lister.GetSubjects();
                TestDocumentSQL document(connection, nullptr); // no id list: one subject at a time
                document.SetJob(loadJob, QStringLiteral("load"));
                GiveFields(document);
                for (const ObjectID& id : ids)
                    document.LoadSubject(id);
            }));
        bulk.push_back(Seconds([&] { BulkSelect(server, database.Name(), loadJob); }));
    }
    std::printf("load 2,000 subjects: LoadSubject by pages %.1f ms, one by one %.1f ms, bulk SELECT through "
                "the client library %.1f ms\n",
                Median(paged) * 1e3, Median(single) * 1e3, Median(bulk) * 1e3);
    // Both ratios divide by the same bulk median, so they can be compared with each other: 60 ms
    // and 600 ms against 20 ms print 3.00 and 30.00.
    std::printf("ratio LoadSubject (pages) / bulk SELECT: %.2f; one by one / bulk SELECT: %.2f\n",
                Median(paged) / Median(bulk), Median(single) / Median(bulk));

    // ---- 2. Importing 5,000 subjects with one ID lookup each
    std::vector<double> first, last;
    for (int run = 0; run < 5; ++run)
    {
        // A new job per run, so each import starts with no subjects and its first 1,000 are again
        // the cheap end of the curve.
        connection->Execute("INSERT INTO Jobs (Name) VALUES ('import')");
        TestDocumentSQL document(connection, nullptr);
        document.SetJob(int32_t(connection->LastInsertId()), QStringLiteral("import"));
        GiveFields(document);
        // Two sums of 1,000 subjects each: i from 0 to 999 and from 4,000 to 4,999. The 3,000 in
        // between are imported to make the job grow but are not counted.
        double head = 0, tail = 0;
        for (int i = 0; i < 5000; ++i)
        {
            const double t = Seconds(
                [&]
                {
                    // The ID was not used before in this job, so the lookup is expected to find
                    // nothing and the subject is added. Both calls fall inside the clock.
                    if (document.FindSubjectsByID(QStringLiteral("ID%1").arg(i)).isEmpty())
                        document.AddSubject({}, QString(), Values(i));
                });
            if (i < 1000)
                head += t;
            else if (i >= 4000)
                tail += t;
        }
        first.push_back(head / 1000);
        last.push_back(tail / 1000);
    }
    // A lookup that searched through all subjects would show here as a ratio well above 1: 2.0 ms
    // at the start and 6.0 ms at the end print 3.00.
    std::printf(
        "import with an ID lookup per subject: %.3f ms per subject over the first 1,000, %.3f ms over "
        "the last 1,000 of 5,000 (ratio %.2f)\n",
        Median(first) * 1e3, Median(last) * 1e3, Median(last) / Median(first));

    // ---- 3. Flushing 1,000 changed match rows
    connection->Execute("INSERT INTO Jobs (Name) VALUES ('matches')");
    const auto matchJob = int32_t(connection->LastInsertId());
    // One INSERT holds all the rows, numbered 1 to 1,000; the comma goes before each row but the
    // first.
    QByteArray images;
    for (int i = 1; i <= 1000; ++i)
        images += (i > 1 ? ",(" : "(") + QByteArray::number(matchJob) + ",-2," + QByteArray::number(i) + ")";
    connection->Execute("INSERT INTO Images (JobID,Type,Number) VALUES " + images);
    MatchesBackEnd matches(connection, nullptr);
    matches.SetJob(matchJob, QStringLiteral("matches"));
    const ObjectIDList rows = matches.GetImages(IndividualImageType);
    // Images 0 to 998 get the subjects 1 to 999 and the last stays unmatched. That free place lets
    // a shift to the right empty the first image and fill the last, so all 1,000 rows change.
    for (int i = 0; i < 999; ++i)
        matches.MatchImageToSubject(rows[i], ObjectID(QString::number(i + 1)));
    std::vector<double> flushes, upserts;
    for (int run = 0; run < 5; ++run)
    {
        // Right, then back left: each shift changes all 1,000 rows.
        if (run % 2 == 0)
            matches.MoveMatchesRight(rows.front());
        else
            matches.MoveMatchesLeft(ObjectID());
        // Checked before the flush, while the changed rows are still queued. Another count would
        // mean that the two sides write different numbers of rows.
        if (matches.PendingMatchCount() != 1000)
            std::fprintf(stderr, "%zu rows queued\n", matches.PendingMatchCount());
        // The shift itself is done before the clock starts; only writing the queued rows is timed.
        flushes.push_back(Seconds([&] { matches.FlushDeferredWrites(); }));
        QByteArray upsert =
            "INSERT INTO ImageMatches (ImageID,IsLocked,IsPrimary,SubjectID,FamilyID,FolderID,"
            "Miscellaneous) VALUES ";
        // Row i gets subject i + 1, so an image with id 41 at i = 0 becomes
        // "(41,0,0,1,NULL,NULL,NULL)". The text is built outside the clock.
        for (int i = 0; i < 1000; ++i)
            upsert += (i ? ",(" : "(") + rows[i].Text().toLatin1() + ",0,0," + QByteArray::number(i + 1) +
                      ",NULL,NULL,NULL)";
        // VALUES(column) stands for the value the INSERT would have written, so a row that already
        // exists takes over the new values instead of failing on its key.
        upsert +=
            " ON DUPLICATE KEY UPDATE IsLocked=VALUES(IsLocked),IsPrimary=VALUES(IsPrimary),SubjectID=VALUES("
            "SubjectID),FamilyID=VALUES(FamilyID),FolderID=VALUES(FolderID),Miscellaneous=VALUES("
            "Miscellaneous)";
        upserts.push_back(ClientLibraryQuery(server, database.Name(), upsert));
    }
    // The ratio sets the flush in steps against a single statement: 30 ms against 10 ms prints
    // 3.00.
    std::printf(
        "flush 1,000 changed match rows: %.1f ms in steps of 32, one multi-row upsert through the client "
        "library %.1f ms (ratio %.2f)\n",
        Median(flushes) * 1e3, Median(upserts) * 1e3, Median(flushes) / Median(upserts));
    return 0;
}
