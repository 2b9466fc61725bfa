// Writes the tests' Access-format school database ("school.mdb" of an older export) to the
// path given, for the tests of the viewer's window and the fuzz target's corpus: in the Jet 4
// layout, or with "jet3" in the Jet 3 layout of Access 97 with its texts in code page 1252 (one
// student's name with letters beyond ASCII, "Çelik"); with "moved" a row of each table lies on
// another page, as an update leaves it.
//   school_mdb_fixture <path> [jet3] [moved]
#include "support/SchoolMdb.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    bool jet3 = false, moved = false, usage = argc < 2;
    for (int i = 2; i < argc; ++i)
    {
        jet3 = jet3 || std::strcmp(argv[i], "jet3") == 0;
        moved = moved || std::strcmp(argv[i], "moved") == 0;
        usage = usage || (std::strcmp(argv[i], "jet3") != 0 && std::strcmp(argv[i], "moved") != 0);
    }
    if (usage)
    {
        std::fprintf(stderr, "usage: school_mdb_fixture <path> [jet3] [moved]\n");
        return 2;
    }
    try
    {
        std::vector<fxtest::jet::Table> tables = fxtest::SchoolMdbTables();
        fxtest::jet::Options options;
        if (jet3)
        {
            options.version = fxtest::jet::Version::Jet3;
            fxtest::TableNamed(tables, "Subjects").rows[2][3] = std::string("Çelik");
        }
        if (moved)
            options.movedRows = {{"Subjects", 1}, {"Folders", 0}, {"File", 3}};
        fxtest::jet::WriteJetFile(argv[1], tables, options);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
