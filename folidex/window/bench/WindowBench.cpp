// The viewer's two speed goals, timed in one run (needs a display: xvfb-run -a ...):
//   - choosing "All" on exports of 1,000, 5,000 and 20,000 students with pictures: the student
//     list filled, against a small C program's reading of every Subjects row with sqlite3 and its
//     sort by last, first name with strcoll (goal: at most 1.5 times), with the growth of both;
//   - a student's 3000 x 2000 JPEG picture shown in the pane (decoded, scaled and made a bitmap
//     of the pane's size), against djpeg decoding the file (goal: at most 1.5 times).
//
//   folidex_window_bench [scratch folder]
#include "folidex/data/DbInterface.h"
#include "folidex/data/Image.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/SubjectRows.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/bench/SubjectsSortPeer.h"

#include <sqlite3.h>
#include <wx/app.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// Milliseconds since `start` with their fraction, from a clock that is not moved when the system
// time is set.
double Ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs one or more statements given in a single string. The first error is printed and ends the
// whole program, so no timing is made on a half-filled database.
void Exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
    {
        std::fprintf(stderr, "%s\n", message);
        std::exit(1);
    }
}

// A school database as the export writes it: `students` students in 40 classes, each with a
// picture by name.
void MakeSchool(const std::string& folder, int students)
{
    // The images folder made here stays empty; OnInit replaces it with a link to the folder that
    // holds the one real picture.
    std::filesystem::create_directories(folder + "/images");
    const std::string path = folder + "/school.db";
    // A database left by an earlier run would make "create table" fail.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The inserts stand between begin and commit, so SQLite writes them as one transaction instead
    // of syncing after each. The recursive queries count i from 0 to students - 1, and the names
    // are cut from fixed strings by position, so each run gets the same data in an order that is
    // not sorted. For i = 1 the last name starts at character 1 + 7 * 5 = 36, "Patel" with 31
    // added, and the first name at 1 + 3 * 4 = 13, "Dmit"; the key is K1, the class F1, the ID
    // 100001 and the grade 2.
    Exec(
        db,
        "create table File (_type_ int not null,_name_ text not null check(length(_name_)>0),"
        "_v_type_ int not null,_v_value_,_flag_ int not null,_sort_ int);"
        "create unique index File_type_name on File(_type_,_name_);pragma user_version=2456229;"
        "create table Folders (_key_ text not null check(length(_key_)>0),_parent_ text "
        "check(length(_parent_)>0) constraint _parent_ references _key_ on update cascade on delete cascade,"
        "_name_ text not null check(length(_name_)>0),\"Teacher\" text);"
        "create unique index Folders_key on Folders(_key_);"
        "create table Subjects (_key_ text not null check(length(_key_)>0),_folder_ text "
        "check(length(_folder_)>0) constraint _folder_ references Folders(_key_) on update cascade on delete "
        "cascade,\"Last\" text,\"First\" text,\"ID\" text,\"Grade\" int);"
        "create unique index Subjects_key on Subjects(_key_);create index Subjects_folder on "
        "Subjects(_folder_);"
        "create table Images (_key_ text not null check(length(_key_)>0),_filename_ text null,_image_ blob);"
        "create unique index Images_key on Images(_key_);"
        "insert into File values(2,'Teacher',8,null,0,null);insert into File values(1,'Last',8,null,4,null);"
        "insert into File values(1,'First',8,null,2,null);insert into File values(1,'ID',8,null,6,null);"
        "insert into File values(1,'Grade',22,null,0,null);begin;"
        "with recursive c(i) as (select 0 union all select i+1 from c where i<39) "
        "insert into Folders select 'F'||i,null,'Class '||i,'Teacher' from c;"
        "with recursive c(i) as (select 0 union all select i+1 from c where i<" +
            std::to_string(students - 1) +
            ") "
            "insert into Subjects select 'K'||i,'F'||(i%40),"
            "substr('MüllerSmith JonesBrownZhangKimRossiPatel',1+(i*7%8)*5,5)||(i*31%97),"
            "substr('AnnaBen ChloDmitEmilHanaIvo Jana',1+(i*3%8)*4,4),100000+i,1+i%12 from c;"
            "with recursive c(i) as (select 0 union all select i+1 from c where i<" +
            std::to_string(students - 1) +
            ") "
            "insert into Images select 'K'||i,'picture.jpg',null from c;commit");
    sqlite3_close(db);
}

// A 3000 x 2000 JPEG of a colour gradient, written through the engine from a BMP.
void MakePicture(const std::string& path)
{
    // A BMP row must fill a multiple of 4 bytes; 3000 * 3 = 9000 does, so the rows need no
    // padding. A change of width has to keep this true or add the padding. The 54 bytes in front
    // are the file header of 14 and the info header of 40.
    const int width = 3000, height = 2000;
    const size_t stride = size_t(width) * 3;
    std::string bmp(54 + stride * size_t(height), '\0');
    // BMP header fields are little-endian: the lowest byte goes first, whatever the machine's own
    // byte order.
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    // One colour plane and 24 bits a pixel. Both fields are 16 bits wide and their high bytes are
    // already zero, as are the fields not set here, among them the compression, where zero means
    // plain pixels.
    bmp[26] = 1;
    bmp[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            char* p = &bmp[54 + size_t(y) * stride + size_t(x) * 3];
            // The bytes of a pixel are blue, green, red. The divisors keep each value within a
            // byte: 2999 / 12, 1999 / 8 and 4998 / 20 all give 249, so the gradients run through
            // without wrapping round.
            p[0] = char(x / 12);
            p[1] = char(y / 8);
            p[2] = char((x + y) / 20);
        }
    FILE* f = std::fopen((path + ".bmp").c_str(), "wb");
    std::fwrite(bmp.data(), 1, bmp.size(), f);
    std::fclose(f);
    // The BMP stays beside the JPEG as <path>.bmp. A failure to read or write ends the program,
    // since the picture timing needs this file.
    Image image;
    if (!image.loadFile(path + ".bmp") || !image.saveFile(path))
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The best of seven runs, as many as the pane gets. Each time includes starting the shell and
// djpeg as well as the decoding. The first run that fails, for instance because djpeg is not
// installed, ends the measurement with -1.
double DjpegMs(const std::string& path)
{
    double best = 1e9;
    for (int i = 0; i < 7; ++i)
    {
        const auto start = Clock::now();
        if (std::system(("djpeg -outfile /dev/null '" + path + "'").c_str()) != 0)
            return -1;
        best = std::min(best, Ms(start));
    }
    return best;
}
} // namespace

class BenchApp : public wxApp
{
public:
    // The whole benchmark runs in here, before any main loop; where events have to be handled,
    // Yield does it.
    bool OnInit() override
    {
        RegisterPictureEngine();
        const std::string folder = argc > 1
                                       ? std::string(argv[1].utf8_str())
                                       : (std::filesystem::temp_directory_path() / "folidex-bench").string();
        // Takes the locale from the environment. Without it strcoll in PeerSortSubjects would
        // compare in the "C" locale, by byte values, which is a cheaper sort and a different order
        // for names such as "Mülle".
        std::setlocale(LC_ALL, "");
        std::filesystem::create_directories(folder + "/images");
        MakePicture(folder + "/images/picture.jpg");
        MainWindow* window = nullptr;
        std::shared_ptr<SqliteDb> db;
        double firstList = 0, firstPeer = 0;
        // The sizes have to start with 1000 and end with 20000: the first round sets the base that
        // the last one divides by.
        for (const int students : {1000, 5000, 20000})
        {
            const std::string school = folder + "/" + std::to_string(students);
            std::filesystem::create_directories(school);
            MakeSchool(school, students);
            // Removes the empty folder that MakeSchool made, or only the link itself when an
            // earlier run left one, so that the link can be created. All three schools then share
            // a single picture file.
            std::filesystem::remove(school + "/images");
            std::filesystem::create_directory_symlink(folder + "/images", school + "/images");
            db = std::make_shared<SqliteDb>();
            db->connect(school + "/school.db");

            // The peer: a C program's read of every row and its sort.
            double peerMs = 1e9;
            // The count of the last run, printed beside the list's own row count to show that both
            // handled the same number of students.
            long peerRows = 0;
            for (int i = 0; i < 5; ++i)
            {
                const auto start = Clock::now();
                peerRows = PeerSortSubjects((school + "/school.db").c_str());
                peerMs = std::min(peerMs, Ms(start));
            }

            // Destroy, not delete, is how wxWidgets ends a top-level window: the object goes once
            // its pending events are done.
            if (window)
                window->Destroy();
            window = new MainWindow("Bench",
                                    std::make_unique<DbInterface>(
                                        *db, school + "/images", school + "/templates", school + "/graphics"),
                                    0);
            window->create();
            // This size also decides the picture timing below, as the pane's client size comes
            // from it.
            window->SetSize(850, 600);
            window->Show();
            // Lets the events of showing and sizing run now, so that they do not fall into the
            // first timed reload.
            Yield();
            double listMs = 1e9;
            // Five runs with the smallest time kept, the same as for the peer, so that a
            // disturbance by other processes weighs on neither side.
            for (int i = 0; i < 5; ++i)
            {
                const auto start = Clock::now();
                window->reloadSubjects();
                listMs = std::min(listMs, Ms(start));
            }
            const long rows = window->list()->GetItemCount();
            std::printf(
                "\"All\" of %d students: list filled %.2f ms (%ld rows), the C program's read and sort "
                "%.2f ms (%ld rows): ratio %.2f (goal 1.5)\n",
                students, listMs, rows, peerMs, peerRows, listMs / peerMs);
            // Growth is the time at 20,000 over the time at 1,000. With 20 times the rows, x20
            // means time in step with the rows: 2 ms growing to 44 ms prints x22.0.
            if (students == 1000)
            {
                firstList = listMs;
                firstPeer = peerMs;
            }
            else if (students == 20000)
                std::printf(
                    "\"All\" from 1,000 to 20,000 students: the list grows x%.1f, the C program x%.1f\n",
                    listMs / firstList, peerMs / firstPeer);
        }

        // The picture as the pane shows it.
        const wxSize pane = window->imagePane()->GetClientSize();
        double paneMs = 1e9;
        for (int i = 0; i < 7; ++i)
        {
            const auto start = Clock::now();
            // A new Image each round, so the file is read and decoded again and nothing held by
            // the previous object shortens the time.
            auto image = std::make_shared<Image>();
            image->loadFileFitted(folder + "/images/picture.jpg", pane.GetWidth(), pane.GetHeight());
            window->imagePane()->setImage(image);
            const PictureRect area = image->drawArea(PictureRect{0, 0, pane.GetWidth(), pane.GetHeight()});
            // Asking for the bitmap directly puts its making inside the timed part; no paint event
            // is waited for.
            const wxBitmap& bitmap = window->imagePane()->scaledBitmap(area.width, area.height);
            // The clock is read before the check, so a message about a bad bitmap does not count.
            paneMs = std::min(paneMs, Ms(start));
            if (!bitmap.IsOk())
                std::fprintf(stderr, "no bitmap\n");
        }
        const double djpegMs = DjpegMs(folder + "/images/picture.jpg");
        std::printf("3000 x 2000 picture in a %d x %d pane: %.1f ms, djpeg %.1f ms: ratio %.2f (goal 1.5)\n",
                    pane.GetWidth(), pane.GetHeight(), paneMs, djpegMs, paneMs / djpegMs);
        window->Destroy();
        // False tells wxWidgets not to start the main loop, which ends the program after the last
        // figures.
        return false;
    }
};

wxIMPLEMENT_APP(BenchApp);
