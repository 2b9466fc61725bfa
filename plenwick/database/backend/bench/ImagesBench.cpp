// Timed runs of the database back end's image index against the test server (PW_MYSQL_* as
// scripts/services.sh exports them), each the median of five: loading the match cache and the
// image index of a job of 20,000 images (half of them matched) through a fresh back end,
// against the same two SELECTs through the client library with every value fetched. A third
// figure reads 2,000 image records one by one (one held join and three small queries each).
#include "../tests/MatchesTestSupport.h"

#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// The fill loop in main inserts 1,000 rows a statement, so this must stay a multiple of 1,000, and
// no smaller than the 2,000 ids the record run indexes. The printed texts spell the number out and
// do not follow it.
constexpr int kImages = 20000;

double Seconds(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller keeps its runs in order. Five values give index 2, the third
// smallest; an empty vector has no such element, so there must be at least one run.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two statements of the back end, through the client library on a connection made before
// the clock starts; every value is fetched. The job id is bound there, written here.
double ClientLibrarySelects(const TestServer& server, const QString& database, int32_t job, int first = 0,
                            int count = 2)
{
    // Connecting comes before the clock starts and is not timed. When it fails, the handle from
    // mysql_init is closed all the same and the result is 0 seconds.
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.toUtf8().constData(), server.user.toUtf8().constData(),
                            server.password.toUtf8().constData(), database.toUtf8().constData(), server.port,
                            nullptr, 0))
    {
        std::fprintf(stderr, "client library: %s\n", mysql_error(mysql));
        mysql_close(mysql);
        return 0;
    }
    const QByteArray jobText = QByteArray::number(job);
    const QByteArray queries[] = {
        "SELECT ImageID,m.IsLocked,m.IsPrimary,m.SubjectID,m.FamilyID,m.FolderID,m.Miscellaneous FROM Images "
        "AS "
        "i LEFT JOIN ImageMatches AS m USING (ImageID) WHERE JobID=" +
            jobText,
        "SELECT ImageID FROM Images WHERE JobID=" + jobText + " AND Type=-2 ORDER BY Number,ImageID",
    };
    size_t bytes = 0;
    const double seconds = Seconds(
        [&]
        {
            // `first` and `count` pick a range of `queries`: 0 and 2 run both, 1 and 1 only the
            // image index. Their sum must not exceed 2.
            for (int q = first; q < first + count; ++q)
            {
                const QByteArray& query = queries[q];
                if (mysql_real_query(mysql, query.constData(), query.size()) != 0)
                    std::fprintf(stderr, "client library: %s\n", mysql_error(mysql));
                // mysql_store_result reads the whole result into client memory, so the transfer
                // falls inside the timed part and the row loop works on that local copy.
                MYSQL_RES* result = mysql_store_result(mysql);
                const unsigned columns = mysql_num_fields(result);
                while (MYSQL_ROW row = mysql_fetch_row(result))
                {
                    // The lengths belong to the row fetched last, so they are asked for again
                    // after each fetch. A NULL column comes as a null pointer and adds nothing.
                    const unsigned long* lengths = mysql_fetch_lengths(result);
                    for (unsigned i = 0; i < columns; ++i)
                        bytes += row[i] ? lengths[i] : 0;
                }
                mysql_free_result(result);
            }
        });
    mysql_close(mysql);
    if (bytes == 0)
        std::fprintf(stderr, "client library read nothing\n");
    return seconds;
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
    StillTimer timer;
    ScratchDatabase database(server, true);
    std::shared_ptr<sql::MySql> connection(database.Connect());
    connection->Execute("INSERT INTO Jobs (Name) VALUES ('images')");
    const auto job = int32_t(connection->LastInsertId());
    const QByteArray jobText = QByteArray::number(job);
    // start = 0 writes the numbers 1 to 1,000, start = 1,000 goes on with 1,001 to 2,000, and so
    // on for twenty statements.
    for (int start = 0; start < kImages; start += 1000)
    {
        QByteArray rows;
        for (int i = start; i < start + 1000; ++i)
            rows += (i > start ? ",(" : "(") + jobText + ",-2," + QByteArray::number(i + 1) + ")";
        connection->Execute("INSERT INTO Images (JobID,Type,Number) VALUES " + rows);
    }
    // Images with an even id get a match row whose subject id is the image's own id. The others
    // come out of the LEFT JOIN with NULLs, so that SELECT still returns a row per image.
    connection->Execute(
        "INSERT INTO ImageMatches (ImageID,SubjectID) SELECT ImageID,ImageID FROM Images WHERE "
        "JobID=" +
        jobText + " AND MOD(ImageID,2)=0");

    std::vector<double> backEnd, client, records, index, clientIndex;
    size_t loaded = 0;
    for (int run = 0; run < 5; ++run)
    {
        // The document is made inside the clock, so no run profits from what an earlier document
        // loaded. `loaded` is set anew and then added to: 20,000 + 20,000 = 40,000.
        backEnd.push_back(Seconds(
            [&]
            {
                TestDocumentSQL document(connection, nullptr);
                document.SetJob(job, QStringLiteral("images"));
                loaded = document.GetMatchCache().rows.size();
                loaded += document.ImageIdsOfType(IndividualImageType).ids.size();
            }));
        client.push_back(ClientLibrarySelects(server, database.Name(), job));
        index.push_back(Seconds(
            [&]
            {
                TestDocumentSQL document(connection, nullptr);
                document.SetJob(job, QStringLiteral("images"));
                document.ImageIdsOfType(IndividualImageType);
            }));
        clientIndex.push_back(ClientLibrarySelects(server, database.Name(), job, 1, 1));
        // This document loads its index before the clock starts, so only the LoadImageRecord calls
        // are timed.
        TestDocumentSQL document(connection, nullptr);
        document.SetJob(job, QStringLiteral("images"));
        const std::vector<ObjectID> ids = document.ImageIdsOfType(IndividualImageType).ids;
        records.push_back(Seconds(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                    document.LoadImageRecord(ids[size_t(i)]);
            }));
    }
    // `loaded` holds the last run's total only; a mismatch is printed and the figures still
    // follow.
    if (loaded != 2 * size_t(kImages))
        std::fprintf(stderr, "%zu rows loaded\n", loaded);
    std::printf(
        "match cache and image index of 20,000 images: back end %.1f ms, the same SELECTs through the "
        "client library %.1f ms (ratio %.2f)\n",
        Median(backEnd) * 1e3, Median(client) * 1e3, Median(backEnd) / Median(client));
    std::printf("of which the image index: back end %.1f ms, its SELECT through the client library %.1f ms "
                "(ratio %.2f)\n",
                Median(index) * 1e3, Median(clientIndex) * 1e3, Median(index) / Median(clientIndex));
    // The divisor must equal the number of records the timed loop reads: 1.5 s prints as 1,500 ms
    // and 0.750 ms per record.
    std::printf("2,000 image records read one by one: %.1f ms (%.3f ms per record)\n", Median(records) * 1e3,
                Median(records) * 1e3 / 2000);
    return 0;
}
