// Timed runs of the auxiliary store in a job's SQLite file, each the median of five: 2,000 blob
// reads (16 KiB each) and 500 blob writes, every one through its own store object as the
// back end's operations do, once with the job's connection kept open and once opening the file
// for every operation. Prints both times and the ratio (reopen ÷ kept).
#include "plenwick/database/Sqlite.h"
#include "plenwick/database/backend/Auxiliary.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kImages = 200;
constexpr int kReads = 2000;
constexpr int kWrites = 500;
const QByteArray kBlob(16 * 1024, 'b');

double Seconds(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy because it sorts. The list must not be empty; for the five rounds here, index 5 / 2
// = 2 is the true middle.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Makes the file and inserts images 1 to 200 in a single transaction, with one statement prepared
// once and bound again for each row.
void Fill(const QString& path)
{
    auto store = OpenSqliteAuxiliary(path, true, true);
    store->Connection().BeginTransaction();
    auto insert = store->Prepare(
        "INSERT INTO Images (ExtImageID,Filename,Size,Quality,Image) VALUES (?,'a.jpg',?,?,?)");
    for (int32_t id = 1; id <= kImages; ++id)
    {
        // Parameter indexes start at 0 and skip the literal file name: 0 is ExtImageID, 1 Size, 2
        // Quality and 3 Image.
        insert->SetParam(0, sql::Value(id));
        insert->SetParam(1, sql::Value(int32_t(65536)));
        insert->SetParam(2, sql::Value(int32_t(80)));
        sql::Value blob;
        blob.SetBytes(kBlob);
        insert->SetParam(3, blob);
        insert->Execute();
    }
    store->Connection().Commit();
}

// The time covers getting the store, preparing, reading the blob and releasing all three objects
// at the end of each pass, so the cost of opening the file shows up when the connection is not
// kept.
double Reads(CTheDocumentSQL& document)
{
    return Seconds(
        [&]
        {
            for (int i = 0; i < kReads; ++i)
            {
                auto store = document.GetAuxiliaryStore(false, false);
                auto read = store->Prepare("SELECT Image FROM Images WHERE ExtImageID=? AND Size=?");
                // The ids cycle through what Fill inserted: i = 199 reads image 200 and i = 200
                // starts again at 1, so each image is read ten times. The size must match Fill's
                // 65536 or no row is found.
                read->SetParam(0, sql::Value(int32_t(1 + i % kImages)));
                read->SetParam(1, sql::Value(int32_t(65536)));
                auto row = read->Execute();
                sql::Value image;
                // A missing row is only reported; the run goes on and its time still counts.
                if (!row->Next() || !row->Get(0, &image))
                    std::fprintf(stderr, "a blob is missing\n");
            }
        });
}

// Updates only the Quality column, so no blob is sent. No transaction is opened here, unlike in
// Fill, so in SQLite's default autocommit mode each update commits by itself. With 500 writes over
// 200 images, the first 100 are updated three times and the others twice.
double Writes(CTheDocumentSQL& document)
{
    return Seconds(
        [&]
        {
            for (int i = 0; i < kWrites; ++i)
            {
                auto store = document.GetAuxiliaryStore(true, false);
                auto write = store->Prepare("UPDATE Images SET Quality=? WHERE ExtImageID=? AND Size=?");
                write->SetParam(0, sql::Value(int32_t(i % 100)));
                write->SetParam(1, sql::Value(int32_t(1 + i % kImages)));
                write->SetParam(2, sql::Value(int32_t(65536)));
                write->Execute();
            }
        });
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.auxiliary"));
    // Fill's store and statement end with the call, so its connection is gone before the document
    // opens the same file.
    Fill(path);

    // Only the job's file is used: no server is needed.
    CTheDocumentSQL document(nullptr, nullptr);
    if (!document.OpenAuxiliaryStore(QStringLiteral("bench"), path))
    {
        std::fprintf(stderr, "the store does not open\n");
        return 1;
    }
    std::vector<double> keptReads, freshReads, keptWrites, freshWrites;
    // Both modes run within each round, so a slow spell of the machine is likelier to touch both
    // than to favour one.
    for (int round = 0; round < 5; ++round)
    {
        document.SetKeepAuxiliaryConnection(true);
        keptReads.push_back(Reads(document));
        keptWrites.push_back(Writes(document));
        document.SetKeepAuxiliaryConnection(false);
        freshReads.push_back(Reads(document));
        freshWrites.push_back(Writes(document));
    }
    const double kr = Median(keptReads), fr = Median(freshReads), kw = Median(keptWrites),
                 fw = Median(freshWrites);
    // A ratio above 1 means that keeping the connection is faster: 0.5 s reopened against 0.1 s
    // kept prints 5.0.
    std::printf("%d reads of 16 KiB:  kept connection %.4f s, reopened each time %.4f s, ratio %.1f\n",
                kReads, kr, fr, fr / kr);
    std::printf("%d writes:          kept connection %.4f s, reopened each time %.4f s, ratio %.1f\n",
                kWrites, kw, fw, fw / kw);
    return 0;
}
