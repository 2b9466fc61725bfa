// Timed runs of a database job's pictures against the test server (PW_MYSQL_* as
// scripts/services.sh exports them) with a real auxiliary SQLite file:
// 1. adding 1,000 images (400 × 300, previews of 100 and 400 KiB) through AddImage, against
//    writing the same blobs (encoded before the clock starts) with the client libraries directly:
//    the Images and ImageBitmaps rows through MariaDB's prepared statements, the previews through
//    SQLite's, each in one transaction per image;
// 2. reading the 1,000 display pictures from the auxiliary store with the store's file kept open
//    against opening it again for every read. Each figure is the median of three runs.
#include "../tests/MatchesTestSupport.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/settings/Options.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QTemporaryDir>

#include <mysql.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// Sets how many pictures are encoded, added by both sides and expected back in the read runs. The
// printed texts say 1,000 by themselves.
constexpr int kImages = 1000;

// The start is taken after the callable has been wrapped, so only the call itself counts.
// steady_clock does not jump when the system time is set.
double Seconds(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// With three values this is index 1, the middle one. The vector comes by value, so sorting leaves
// the caller's order alone; it must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `shade` shifts two of the three channels so that neighbouring pictures differ. The bytes wrap at
// 256: x = 10, y = 6, shade = 250 gives 260 → 4, 12 and 262 → 6. Shades 256 apart therefore give
// the same picture.
BitmapPtr Picture(int shade)
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    buffer.Allocate(400, 300, jvxImage::PixelFormat::Bgr24);
    for (int32_t y = 0; y < buffer.height; ++y)
        for (int32_t x = 0; x < buffer.width; ++x)
        {
            uint8_t* p = buffer.Row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x + shade);
            p[1] = static_cast<uint8_t>(y * 2);
            p[2] = static_cast<uint8_t>((x ^ y) + shade);
        }
    // The pixels are handed over with std::move, so `buffer` must not be read after this line.
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

// The four encoded forms of one picture. ClientLibraryWrites binds pointers into these arrays
// instead of copying them, so they must stay unchanged while it runs.
struct Blobs
{
    QByteArray thumbnail;
    QByteArray original;
    QByteArray preview100;
    QByteArray preview400;
};

// Reports a failed call and lets the run go on; nothing is thrown and the time is still returned.
void Check(bool ok, const char* what)
{
    if (!ok)
        std::fprintf(stderr, "client library: %s failed\n", what);
}

// The same rows and blobs through the two client libraries.
double ClientLibraryWrites(const TestServer& server, const QString& database, int32_t job,
                           const QString& auxiliary, const std::vector<Blobs>& blobs)
{
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.toUtf8().constData(), server.user.toUtf8().constData(),
                            server.password.toUtf8().constData(), database.toUtf8().constData(), server.port,
                            nullptr, 0))
    {
        std::fprintf(stderr, "client library: %s\n", mysql_error(mysql));
        return 0;
    }
    // The file must already hold the Images table, which main gets by calling CreateAuxiliaryStore
    // first. sqlite3_open alone would create an empty database when the file is absent, and
    // preparing the REPLACE would then fail.
    sqlite3* store = nullptr;
    Check(sqlite3_open(auxiliary.toUtf8().constData(), &store) == SQLITE_OK, "sqlite3_open");
    const char* insertImage =
        "INSERT INTO Images (JobID,ImageKey,Type,Number,Filename,Name) VALUES (?,?,-2,?,?,?)";
    // LAST_INSERT_ID() is kept per connection, so this ties the bitmaps to the image row only if
    // it runs on the same connection directly after the image INSERT.
    const char* insertBitmaps =
        "INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) VALUES (LAST_INSERT_ID(),?,?)";
    // All three statements are prepared once, before the clock starts, and reused for each image;
    // the timed loop only binds and executes.
    MYSQL_STMT* image = mysql_stmt_init(mysql);
    MYSQL_STMT* bitmaps = mysql_stmt_init(mysql);
    Check(mysql_stmt_prepare(image, insertImage, std::strlen(insertImage)) == 0, "prepare");
    Check(mysql_stmt_prepare(bitmaps, insertBitmaps, std::strlen(insertBitmaps)) == 0, "prepare");
    sqlite3_stmt* preview = nullptr;
    Check(sqlite3_prepare_v2(store,
                             "REPLACE INTO Images(ExtImageID,Filename,Size,Quality,Image) VALUES(?,?,?,?,?)",
                             -1, &preview, nullptr) == SQLITE_OK,
          "sqlite3_prepare");
    const double seconds = Seconds(
        [&]
        {
            for (int i = 0; i < kImages; ++i)
            {
                const Blobs& b = blobs[size_t(i)];
                // The image row and its bitmaps commit together. The previews follow in a
                // transaction of the other database, since neither library's transaction covers
                // the other.
                Check(mysql_query(mysql, "START TRANSACTION") == 0, "start");
                // Numbers and keys are counted from fixed bases, so nothing has to be looked up: i
                // = 5 gives number 100005 and key "10000005".
                int number = 100000 + i;
                const QByteArray key = QByteArray::number(10000000 + i);
                const QByteArray name = "picture.jpg";
                const QByteArray title = "picture";
                // MYSQL_BIND holds pointers to these lengths and to the buffers, and
                // mysql_stmt_execute reads through them. They have to be variables that live until
                // the execute below.
                unsigned long keyLength = key.size(), nameLength = name.size(), titleLength = title.size();
                // Zeroing the array clears the members not set below. The entries follow the order
                // of the question marks: job, key, number, file name, name; the type is written
                // into the statement text.
                MYSQL_BIND params[5] = {};
                params[0].buffer_type = MYSQL_TYPE_LONG;
                // The buffer member is a plain void*, so const has to be cast away; for a
                // parameter the library only reads from it.
                params[0].buffer = const_cast<int32_t*>(&job);
                params[1].buffer_type = MYSQL_TYPE_STRING;
                params[1].buffer = const_cast<char*>(key.constData());
                params[1].length = &keyLength;
                params[2].buffer_type = MYSQL_TYPE_LONG;
                params[2].buffer = &number;
                params[3].buffer_type = MYSQL_TYPE_STRING;
                params[3].buffer = const_cast<char*>(name.constData());
                params[3].length = &nameLength;
                params[4].buffer_type = MYSQL_TYPE_STRING;
                params[4].buffer = const_cast<char*>(title.constData());
                params[4].length = &titleLength;
                Check(mysql_stmt_bind_param(image, params) == 0 && mysql_stmt_execute(image) == 0,
                      "image row");
                unsigned long thumbnailLength = b.thumbnail.size(), originalLength = b.original.size();
                MYSQL_BIND blobParams[2] = {};
                blobParams[0].buffer_type = MYSQL_TYPE_BLOB;
                blobParams[0].buffer = const_cast<char*>(b.thumbnail.constData());
                blobParams[0].length = &thumbnailLength;
                blobParams[1].buffer_type = MYSQL_TYPE_BLOB;
                blobParams[1].buffer = const_cast<char*>(b.original.constData());
                blobParams[1].length = &originalLength;
                // This has to come right after the image row: another INSERT with a generated id
                // in between would change what LAST_INSERT_ID() returns.
                Check(mysql_stmt_bind_param(bitmaps, blobParams) == 0 && mysql_stmt_execute(bitmaps) == 0,
                      "bitmaps");
                Check(mysql_query(mysql, "COMMIT") == 0, "commit");
                // The id is taken from the image statement, which keeps the one its last execute
                // generated. The bitmaps INSERT and the COMMIT that ran since do not disturb it.
                const QByteArray id = QByteArray::number(static_cast<qlonglong>(mysql_stmt_insert_id(image)));
                // Without an explicit transaction SQLite would commit each preview by itself; this
                // makes one commit for the two.
                sqlite3_exec(store, "BEGIN", nullptr, nullptr, nullptr);
                // The pairs 100/1 and 400/2 are the same sizes and qualities main writes to
                // SubSampleSizes, so both sides store the same two previews per image.
                for (const auto& [size, quality, bytes] :
                     {std::tuple{100, 1, &b.preview100}, std::tuple{400, 2, &b.preview400}})
                {
                    // SQLite counts parameters from 1. SQLITE_TRANSIENT has it copy the id text,
                    // while SQLITE_STATIC below promises that the literal and the blob outlive the
                    // step, which `blobs` guarantees.
                    sqlite3_bind_text(preview, 1, id.constData(), id.size(), SQLITE_TRANSIENT);
                    sqlite3_bind_text(preview, 2, "picture.jpg", -1, SQLITE_STATIC);
                    sqlite3_bind_int(preview, 3, size);
                    sqlite3_bind_int(preview, 4, quality);
                    sqlite3_bind_blob(preview, 5, bytes->constData(), bytes->size(), SQLITE_STATIC);
                    Check(sqlite3_step(preview) == SQLITE_DONE, "preview");
                    // A statement that has been stepped must be reset before it can be bound
                    // again; the next preview's binds would otherwise be refused.
                    sqlite3_reset(preview);
                }
                sqlite3_exec(store, "COMMIT", nullptr, nullptr, nullptr);
            }
        });
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(preview);
    sqlite3_close(store);
    mysql_stmt_close(image);
    mysql_stmt_close(bitmaps);
    mysql_close(mysql);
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
    // Declared before the documents and so destroyed after them, when the directory and the store
    // files in it are removed.
    QTemporaryDir folder;
    ScratchDatabase database(server, true);
    std::shared_ptr<sql::MySql> connection(database.Connect());
    // One row of type -2 with two sizes. Its id is passed to each CreateAuxiliaryStore below, so
    // these rows must exist before the first store is made.
    connection->Execute("INSERT INTO SubSamples (Type,Description) VALUES (-2,'bench')");
    const QByteArray subSample = QByteArray::number(static_cast<qlonglong>(connection->LastInsertId()));
    connection->Execute("INSERT INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (" + subSample +
                        ",100,1),(" + subSample + ",400,2)");
    GetImageImportPosition().followImages = false;

    std::vector<BitmapPtr> pictures;
    std::vector<Blobs> blobs;
    // `pictures` and `blobs` are filled in step, and index i means the same picture in both. A
    // picture has 400 × 300 × 3 = 360,000 bytes of pixels, so the thousand come to about 360 MB.
    for (int i = 0; i < kImages; ++i)
    {
        pictures.push_back(Picture(i));
        Blobs b;
        b.thumbnail = EncodeStoredPicture(ConvertBitmapToRgb24(pictures.back().Get(), 65536, true).Get(), 1);
        b.original = EncodeStoredPicture(pictures.back().Get(), 1);
        // The limits are the sizes of the SubSampleSizes rows in KiB: 100 × 1,024 = 102,400 and
        // 400 × 1,024 = 409,600.
        b.preview100 =
            EncodeStoredPicture(ConvertBitmapToRgb24(pictures.back().Get(), 102400, true).Get(), 0);
        b.preview400 =
            EncodeStoredPicture(ConvertBitmapToRgb24(pictures.back().Get(), 409600, true).Get(), 0);
        blobs.push_back(b);
    }

    std::vector<double> adding, client, kept, reopened;
    int32_t lastJob = 0;
    QString lastStore;
    for (int run = 0; run < 3; ++run)
    {
        // Each run has a job and a store file of its own, so no run adds to a job or a store that
        // an earlier one filled.
        connection->Execute("INSERT INTO Jobs (Name) VALUES ('pictures')");
        const auto job = int32_t(connection->LastInsertId());
        const QString store = folder.filePath(QStringLiteral("run%1.auxiliary").arg(run));
        TestDocumentSQL document(connection, nullptr);
        document.SetJob(job, QStringLiteral("pictures"));
        if (!document.CreateAuxiliaryStore(QStringLiteral("run"), store, subSample.toInt()))
        {
            std::fprintf(stderr, "no auxiliary store\n");
            return 1;
        }
        // The document and its store are ready before the clock starts; only the AddImage calls
        // are timed.
        adding.push_back(Seconds(
            [&]
            {
                for (int i = 0; i < kImages; ++i)
                {
                    ImageImportItem item;
                    item.bitmap = pictures[size_t(i)];
                    item.name = QStringLiteral("/photos/picture.jpg");
                    document.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
                }
            }));

        connection->Execute("INSERT INTO Jobs (Name) VALUES ('client')");
        const auto clientJob = int32_t(connection->LastInsertId());
        const QString clientStore = folder.filePath(QStringLiteral("client%1.auxiliary").arg(run));
        // This document is here only to create the store file with its tables; the rows are then
        // written by the client libraries.
        TestDocumentSQL storeMaker(connection, nullptr);
        storeMaker.SetJob(clientJob, QStringLiteral("client"));
        storeMaker.CreateAuxiliaryStore(QStringLiteral("client"), clientStore, subSample.toInt());
        client.push_back(ClientLibraryWrites(server, database.Name(), clientJob, clientStore, blobs));
        // The read runs below use the job and the store that AddImage filled last, not the
        // client's.
        lastJob = job;
        lastStore = store;
    }

    // Set before any document reads a picture and put back to 0 after the last run, since the
    // options are held outside the documents.
    GetOptions().SetImageSizeBudget(IndividualImageType, 100);
    for (int run = 0; run < 3; ++run)
    {
        for (const bool keep : {true, false})
        {
            // A new document for each mode, so pictures read with the file kept open cannot serve
            // the run that reopens it.
            TestDocumentSQL document(connection, nullptr);
            document.SetJob(lastJob, QStringLiteral("pictures"));
            if (!document.OpenAuxiliaryStore(QStringLiteral("run"), lastStore))
            {
                std::fprintf(stderr, "the auxiliary store does not open\n");
                return 1;
            }
            document.SetKeepAuxiliaryConnection(keep);
            const std::vector<ObjectID> ids = document.ImageIdsOfType(IndividualImageType).ids;
            for (const ObjectID& id : ids)
                document.LoadImageRecord(id); // the records are not what is timed
            int read = 0;
            const double seconds = Seconds(
                [&]
                {
                    for (const ObjectID& id : ids)
                        read += document.ReadImagePicture(id, false) ? 1 : 0;
                });
            // Each mode is expected to return all 1,000 pictures; a shortfall is printed and the
            // time is still recorded.
            if (read != kImages)
                std::fprintf(stderr, "%d pictures read\n", read);
            (keep ? kept : reopened).push_back(seconds);
        }
    }
    GetOptions().SetImageSizeBudget(IndividualImageType, 0);

    std::printf(
        "adding 1,000 images with previews: AddImage %.0f ms, the same blobs through the client libraries "
        "%.0f ms (ratio %.2f; AddImage also scales and encodes the pictures)\n",
        Median(adding) * 1e3, Median(client) * 1e3, Median(adding) / Median(client));
    // Here the ratio is reopened over kept, so above 1 means that keeping the file open is
    // quicker: 500 ms against 200 ms prints 2.50.
    std::printf(
        "reading 1,000 display pictures from the auxiliary store: file kept open %.0f ms, opened per read "
        "%.0f ms (ratio %.2f)\n",
        Median(kept) * 1e3, Median(reopened) * 1e3, Median(reopened) / Median(kept));
    return 0;
}
