// Writes the tests' Access-format school database ("school.mdb" of an older export) to the
// path given, for the tests of the viewer's window: in the Jet 4 layout, or with "jet3" in the
// Jet 3 layout of Access 97 with its texts in code page 1252 (one student's name with letters
// beyond ASCII, "Çelik").
//   school_mdb_fixture <path> [jet3]
#include "support/SchoolMdb.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    const bool jet3 = argc == 3 && std::strcmp(argv[2], "jet3") == 0;
    if (argc != 2 && !jet3)
    {
        std::fprintf(stderr, "usage: school_mdb_fixture <path> [jet3]\n");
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
        fxtest::jet::WriteJetFile(argv[1], tables, options);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
