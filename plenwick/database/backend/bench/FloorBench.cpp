// The database back end against the floor (Floor.c: the same work sent by hand through
// libmariadb and libsqlite3), on the test server (PW_MYSQL_* as scripts/services.sh exports
// them), in one run:
// 1. 1,000 images added through AddImage (64 × 48 pictures, no auxiliary store) against the same
//    four statements per image sent by hand, and the round trips AddImage sends per image;
// 2. 10,000 images added into one job against ten times the 1,000 (an import must grow linearly);
// 3. opening a job of 5,000 subjects and listing their labels against five SELECTs by hand;
// 4. a 1 MiB picture read 200 times from an SQLite store through sql::Sqlite against
//    sqlite3_column_blob into a buffer.
// Each 1,000-image figure is the median of three runs. Prints every time and ratio.
#include "../tests/BackEndTestSupport.h"
#include "Floor.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/Sqlite.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/TheDocument.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

BitmapPtr Picture()
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    buffer.Allocate(64, 48, jvxImage::PixelFormat::Bgr24);
    for (int32_t y = 0; y < buffer.height; ++y)
        for (int32_t x = 0; x < buffer.width; ++x)
        {
            uint8_t* p = buffer.Row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x * 3);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>(x ^ y);
        }
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

int64_t Questions(sql::MySql& connection)
{
    auto result = connection.Execute("SHOW SESSION STATUS LIKE 'Questions'");
    result->Next();
    sql::Value value;
    result->Get(1, &value);
    return value.ToString().toLongLong();
}

int32_t NewJob(sql::MySql& connection, const char* name)
{
    connection.Execute(QByteArray("INSERT INTO Jobs (Name) VALUES ('") + name + "')");
    return static_cast<int32_t>(connection.LastInsertId());
}

// Adds `count` images to a new job through the back end; seconds, and round trips per image.
double AddThroughBackEnd(const std::shared_ptr<sql::MySql>& connection, const BitmapPtr& picture, int count,
                         double* roundTrips = nullptr)
{
    CTheDocument owner(BackEndNone);
    TestDocumentSQL document(connection, &owner);
    document.SetJob(NewJob(*connection, "layer"), QStringLiteral("layer"));
    document.GetImages(IndividualImageType);
    const int64_t before = Questions(*connection);
    const double seconds = Seconds(
        [&]
        {
            for (int i = 0; i < count; ++i)
            {
                ImageImportItem item;
                item.bitmap = picture;
                item.name = QStringLiteral("/photos/picture.jpg");
                document.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
            }
        });
    if (roundTrips)
        *roundTrips = double(Questions(*connection) - before - 1) / count;
    return seconds;
}

MYSQL* ConnectFloor(const TestServer& server, const QString& database)
{
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, server.host.toUtf8().constData(), server.user.toUtf8().constData(),
                            server.password.toUtf8().constData(), database.toUtf8().constData(), server.port,
                            nullptr, 0))
    {
        std::fprintf(stderr, "floor: %s\n", mysql_error(mysql));
        mysql_close(mysql);
        return nullptr;
    }
    mysql_set_character_set(mysql, "utf8mb4");
    return mysql;
}

void Print(const char* what, double layer, double floor)
{
    std::printf("%-58s %9.4f s  floor %9.4f s  ratio %.2f\n", what, layer, floor,
                floor > 0 ? layer / floor : 0.0);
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
    ScratchDatabase database(server, true);
    std::shared_ptr<sql::MySql> connection(database.Connect());
    MYSQL* floor = ConnectFloor(server, database.Name());
    if (!floor)
        return 1;
    GetImageImportPosition().followImages = false;
    const BitmapPtr picture = Picture();
    const QByteArray thumbnail = EncodeStoredPicture(picture.Get(), 1);
    const QByteArray original = EncodeStoredPicture(picture.Get(), 1);

    // 1. 1,000 images, layer against floor.
    constexpr int kImages = 1000;
    std::vector<double> layer, bare;
    double roundTrips = 0;
    for (int run = 0; run < 3; ++run)
    {
        layer.push_back(AddThroughBackEnd(connection, picture, kImages, &roundTrips));
        bare.push_back(pw_floor_add_images(floor, NewJob(*connection, "floor"), kImages,
                                           thumbnail.constData(),
                                           static_cast<unsigned long>(thumbnail.size()), original.constData(),
                                           static_cast<unsigned long>(original.size())));
    }
    Print("1,000 images added (AddImage / 4 statements by hand)", Median(layer), Median(bare));
    std::printf("%-58s %9.2f\n", "round trips per added image", roundTrips);

    // 2. 10,000 images into one job against ten times 1,000.
    const double tenThousand = AddThroughBackEnd(connection, picture, 10 * kImages);
    Print("10,000 images added (against 10 x the 1,000)", tenThousand, 10 * Median(layer));

    // 3. Open and first listing of a job of 5,000 subjects with labels, against the five SELECTs
    //    of the job row, its paths, the subject fields, the subject ids and the subjects' rows.
    {
        const int32_t job = NewJob(*connection, "listing");
        const QByteArray jobText = QByteArray::number(job);
        connection->Execute("INSERT INTO Subjects (JobID,SubjectKey,SubjectGID) SELECT " + jobText +
                            ",CONCAT('K',seq),CONCAT('G',LPAD(seq,21,'0')) FROM seq_1_to_5000");
        connection->Execute("INSERT INTO SubjectLabels (SubjectID,Label) SELECT SubjectID,CONCAT('Label ',"
                            "SubjectID) FROM Subjects WHERE JobID=" +
                            jobText);
        const QString path = QStringLiteral("SQL:listing:%1").arg(job);
        std::vector<double> opened, bareOpened;
        for (int run = 0; run < 3; ++run)
        {
            int listed = 0;
            opened.push_back(Seconds(
                [&]
                {
                    CTheDocument owner(BackEndNone);
                    TestDocumentSQL document(connection, &owner);
                    document.OpenFile(path,
                                      CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace);
                    for (const ObjectID& id : document.GetSubjects())
                        listed += document.GetSubjectLabel(id).isEmpty() ? 0 : 1;
                }));
            if (listed != 5000)
                std::fprintf(stderr, "%d subjects listed\n", listed);
            bareOpened.push_back(pw_floor_open_listing(floor, job));
        }
        Print("open and first listing of 5,000 subjects (5 SELECTs by hand)", Median(opened),
              Median(bareOpened));
    }

    // 4. A 1 MiB picture from an SQLite store.
    QTemporaryDir folder;
    auto store = sql::Sqlite::Create(folder.filePath(QStringLiteral("bench.auxiliary")));
    store->Execute("CREATE TABLE Pictures (ID INTEGER PRIMARY KEY, Image BLOB)");
    QByteArray blob(1 << 20, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& c : blob)
        c = static_cast<char>(random());
    auto insert = store->Prepare("INSERT INTO Pictures (ID,Image) VALUES (1,?)", 1);
    sql::Value blobValue;
    blobValue.SetBytes(blob);
    insert->SetParam(0, blobValue);
    insert->Execute();
    constexpr int kReads = 200;
    const char* const select = "SELECT Image FROM Pictures WHERE ID=?";
    std::vector<double> layerReads, floorReads;
    std::vector<char> buffer(size_t(blob.size()));
    for (int run = 0; run < 3; ++run)
    {
        auto statement = store->Prepare(select, 1);
        int64_t total = 0;
        layerReads.push_back(Seconds(
            [&]
            {
                for (int i = 0; i < kReads; ++i)
                {
                    statement->SetParam(0, sql::Value(int32_t(1)));
                    auto rows = statement->Execute();
                    rows->Next();
                    sql::Value value;
                    rows->Get(0, &value);
                    total += value.GetBytes().size();
                }
            }));
        if (total != int64_t(kReads) * blob.size())
            std::fprintf(stderr, "the layer read %lld bytes\n", static_cast<long long>(total));
        size_t length = 0;
        floorReads.push_back(
            pw_floor_read_blobs(store->Handle(), select, 1, kReads, buffer.data(), buffer.size(), &length));
    }
    Print("1 MiB picture read from SQLite, 200 times", Median(layerReads), Median(floorReads));
    mysql_close(floor);
    return 0;
}
