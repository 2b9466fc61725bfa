// The speed of the viewer's data layer against its peers, as ratios (below 1: faster):
//   - listing the 10,000 students of an export with their names sorted, against the sqlite3
//     shell's SELECT of the same rows (its own timer) plus a strcoll sort of the same texts;
//   - the phone copy of a 100 MB school database through SQLite's backup, against cp.
//
//   folidex_data_bench [scratch folder]
#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Times two jobs of the data layer and prints each as a ratio to a peer's time. It first builds
// two school databases, one with pictures and one without. The first is read, sorted and turned
// into column texts through DbInterface and SubjectSorter, then set against the sqlite3 shell's
// query time plus a plain strcoll sort. The second is copied by SqliteDb and by cp. Every figure
// is the best of several runs, and the goals are only printed, so the exit status does not depend
// on them.
double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Exec(sqlite3* db, const char* sql)
{
    // sqlite3_exec runs all statements of a semicolon-separated text in turn and stops at the
    // first that fails. A failure ends the program, so later steps can count on the tables and
    // rows being there.
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
    {
        std::fprintf(stderr, "%s\n%s\n", message, sql);
        std::exit(1);
    }
}

// A school database as the export writes it: 10,000 subjects in 40 classes; with `pictures`
// each subject's picture bytes are stored too (about 100 MB).
void MakeSchool(const std::string& path, bool pictures)
{
    // The tables are made with plain "create table", which fails on a file that already has them,
    // so a file left by an earlier run has to go first. Removing a missing file is no error.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // The text ends with "begin": all the inserts below run in one transaction, closed by the
    // "commit" at the end. Without it SQLite would commit every row on its own, which makes
    // filling the file far slower.
    Exec(
        db,
        "create table File (_type_ int not null,_name_ text not null check(length(_name_)>0),_v_type_ int "
        "not "
        "null,_v_value_,_flag_ int not null,_sort_ int);create unique index File_type_name on "
        "File(_type_,_name_);"
        "pragma user_version=2456229;"
        "create table Folders (_key_ text not null check(length(_key_)>0),_parent_ text "
        "check(length(_parent_)>0) "
        "constraint _parent_ references _key_ on update cascade on delete cascade,_name_ text not null "
        "check(length(_name_)>0),'Teacher' text);create unique index Folders_key on Folders(_key_);"
        "create table Subjects (_key_ text not null check(length(_key_)>0),_folder_ text "
        "check(length(_folder_)>0) constraint _folder_ references Folders(_key_) on update cascade on delete "
        "cascade,'Last' text,'First' text,'ID' text,'Grade' int,'Birthday' real,'Fee' int);"
        "create unique index Subjects_key on Subjects(_key_);create index Subjects_folder on "
        "Subjects(_folder_);"
        "create table Images (_key_ text not null check(length(_key_)>0),_filename_ text null,_image_ blob);"
        "create unique index Images_key on Images(_key_);"
        "insert into File values(2,'Teacher',8,null,0,null);insert into File values(1,'Last',8,null,4,null);"
        "insert into File values(1,'First',8,null,2,null);insert into File values(1,'ID',8,null,6,null);"
        "insert into File values(1,'Grade',22,null,0,null);insert into File "
        "values(1,'Birthday',7,null,5,null);"
        "insert into File values(1,'Fee',6,null,0,null);begin");
    // The keys F0 to F39 are the ones the subjects refer to by i % 40, so subject 41 lands in F1
    // and every class gets 250 students.
    for (int c = 0; c < 40; ++c)
        Exec(db, ("insert into Folders values('F" + std::to_string(c) + "',null,'Class " + std::to_string(c) +
                  "','Teacher')")
                     .c_str());
    static const char* lasts[] = {"Müller", "Smith",   "Jones",  "Brown",  "Öztürk",   "Zhang",
                                  "García", "O'Neil",  "Nguyen", "Dupont", "Kowalski", "Rossi",
                                  "Cohen",  "Ivanova", "Patel",  "Kim"};
    static const char* firsts[] = {"Anna", "Ben",  "Chloé", "Dmitri", "Émile", "Fatima", "Georg", "Hana",
                                   "Ivo",  "Jana", "Kai",   "Lea",    "Mia",   "Noah",   "Omar",  "Pia"};
    sqlite3_stmt* subject = nullptr;
    sqlite3_prepare_v2(db, "insert into Subjects values(?,?,?,?,?,?,?,?)", -1, &subject, nullptr);
    sqlite3_stmt* image = nullptr;
    sqlite3_prepare_v2(db, "insert into Images values(?,?,?)", -1, &image, nullptr);
    std::vector<char> blob(10000, 'x');
    // A fixed start value makes the names the same in every run, so timings of different runs
    // compare the same work. The first step gives 1103527590, from which subject 0 becomes
    // "Patel57", "Kai". Unsigned overflow simply wraps.
    unsigned state = 1;
    for (int i = 0; i < 10000; ++i)
    {
        state = state * 1103515245u + 12345u;
        const std::string key = "K" + std::to_string(i);
        const std::string last = std::string(lasts[(state >> 8) % 16]) + std::to_string((state >> 16) % 97);
        const std::string first = firsts[(state >> 4) % 16];
        const std::string id = std::to_string(100000 + i);
        sqlite3_bind_text(subject, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // SQLITE_TRANSIENT makes SQLite take its own copy at once. It is needed here because the
        // joined string is a temporary that is gone before sqlite3_step runs.
        sqlite3_bind_text(subject, 2, ("F" + std::to_string(i % 40)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(subject, 3, last.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(subject, 4, first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(subject, 5, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(subject, 6, 1 + i % 12);
        sqlite3_bind_double(subject, 7, 40000.0 + i % 3000);
        sqlite3_bind_int64(subject, 8, int64_t(i) * 12345);
        sqlite3_step(subject);
        // A statement must be reset before it can be bound and run again. Reset keeps the old
        // bindings, so each pass binds every parameter anew, including the null picture.
        sqlite3_reset(subject);
        sqlite3_bind_text(image, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(image, 2, (id + ".jpg").c_str(), -1, SQLITE_TRANSIENT);
        if (pictures)
        {
            // One more byte changes with each subject, so no two subjects store the same picture.
            // 10,000 pictures of 10,000 bytes give the 100 MB.
            blob[size_t(i) % blob.size()] = char('a' + i % 26);
            sqlite3_bind_blob(image, 3, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        }
        else
            sqlite3_bind_null(image, 3);
        sqlite3_step(image);
        sqlite3_reset(image);
    }
    sqlite3_finalize(subject);
    sqlite3_finalize(image);
    Exec(db, "commit");
    sqlite3_close(db);
}

// The sqlite3 shell's own time for the SELECT of every subject row (".timer on", "real").
double ShellSelectSeconds(const std::string& path)
{
    // The doubled backslashes reach the shell's printf as \n, which puts the dot command and the
    // query on lines of their own. The shell times the statement itself, so starting the process
    // is not counted.
    const std::string command =
        "printf '.timer on\\nselect * from Subjects;\\n' | sqlite3 '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        std::exit(1);
    char line[4096];
    double seconds = -1;
    // The loop reads to the end of the output, through all the printed rows, because the time
    // comes after them. The compared prefix is 15 characters long, so the number starts at line +
    // 15.
    while (std::fgets(line, sizeof line, pipe))
        if (std::strncmp(line, "Run Time: real ", 15) == 0)
            seconds = std::atof(line + 15);
    pclose(pipe);
    return seconds;
}

// Best times of the two parts of ListSeconds over all its calls. The start value lies above any
// real time, so the first run replaces it. The two may come from different runs and leave out the
// column texts, so they need not add up to the total.
double g_query = 1e9, g_sort = 1e9;

double ListSeconds(DbInterface& data, size_t& count)
{
    const auto start = Clock::now();
    data.querySubjects("");
    g_query = std::min(g_query, Seconds(start));
    const auto sortStart = Clock::now();
    SubjectSorter sorter(data);
    sorter.setKey(2, false); // last name, then first name
    // Only pointers into the layer's cached subjects are sorted, so no row is copied. They hold as
    // long as the subjects are not queried again.
    std::vector<std::pair<const std::string*, const DbInterface::SUBJECT*>> rows;
    rows.reserve(data.subjects()->size());
    for (const auto& [key, subject] : *data.subjects())
        rows.emplace_back(&key, &subject);
    std::sort(rows.begin(), rows.end(),
              [&](const auto& a, const auto& b) { return sorter.less(*a.second, *b.second); });
    g_sort = std::min(g_sort, Seconds(sortStart));
    // Builds the texts a list would show and counts them. The count is printed later, which keeps
    // this work from being dropped as unused.
    size_t texts = 0;
    for (const auto& row : rows)
        texts += sorter.columnTexts(*row.first, *row.second).size();
    count = texts;
    return Seconds(start);
}

double StrcollSortSeconds(DbInterface& data)
{
    std::vector<std::string> names;
    for (const auto& [key, subject] : *data.subjects())
        names.push_back(subject.values[0].str() + " " + subject.values[1].str());
    // The clock starts after the names are joined, so the peer pays for the sort alone. The rows
    // are those already cached by the layer, which is why ListSeconds has to run before this.
    const auto start = Clock::now();
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b)
              { return std::strcoll(a.c_str(), b.c_str()) < 0; });
    return Seconds(start);
}
} // namespace

int main(int argc, char** argv)
{
    // Takes the locale from the environment. Without this call the program stays in the "C"
    // locale, where strcoll compares plain bytes and the peer's sort would be a cheaper job.
    std::setlocale(LC_ALL, "");
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "folidex-data-bench";
    fs::create_directories(folder);
    const std::string list = (folder / "list.db").string(), big = (folder / "big.db").string();
    MakeSchool(list, false);
    MakeSchool(big, true);

    {
        // DbInterface takes a reference but needs a database owned by a shared_ptr; one on the
        // stack makes its constructor throw std::bad_weak_ptr.
        auto db = std::make_shared<SqliteDb>();
        db->connect(list);
        DbInterface data(*db, "images", "templates", "graphics");
        double ours = 1e9, shell = 1e9, sort = 1e9;
        size_t texts = 0;
        // The three measurements alternate, so a slow spell of the machine touches all of them,
        // and the minimum drops the cold first runs. With 30 ms for ours, 10 ms for the shell and
        // 10 ms for strcoll the ratio is 1.50.
        for (int run = 0; run < 7; ++run)
        {
            ours = std::min(ours, ListSeconds(data, texts));
            shell = std::min(shell, ShellSelectSeconds(list));
            sort = std::min(sort, StrcollSortSeconds(data));
        }
        std::printf(
            "list of 10,000 students sorted by name: %.1f ms (reading %.1f ms, sorting %.1f ms, %zu texts); "
            "sqlite3 SELECT %.1f ms + strcoll sort %.1f ms; ratio %.2f (goal at most 2)\n",
            ours * 1e3, g_query * 1e3, g_sort * 1e3, texts, shell * 1e3, sort * 1e3, ours / (shell + sort));
    }
    {
        auto db = std::make_shared<SqliteDb>();
        db->connect(big);
        const std::string copy = (folder / "copy.db").string(), cp = (folder / "cp.db").string();
        double ours = 1e9, peer = 1e9;
        for (int run = 0; run < 5; ++run)
        {
            // Both targets are removed before their clock starts, so each run writes a new file
            // and the removal is not timed. The time for cp includes starting a shell and the
            // process.
            fs::remove(copy);
            auto start = Clock::now();
            db->copyFile(copy);
            ours = std::min(ours, Seconds(start));
            fs::remove(cp);
            start = Clock::now();
            if (std::system(("cp '" + big + "' '" + cp + "'").c_str()) != 0)
                return 1;
            peer = std::min(peer, Seconds(start));
        }
        std::printf("phone copy of a %.0f MB database: %.1f ms; cp %.1f ms; ratio %.2f (goal at most 1.5)\n",
                    double(fs::file_size(big)) / 1e6, ours * 1e3, peer * 1e3, ours / peer);
    }
    fs::remove_all(folder);
    return 0;
}
