// Writes the tests' Access-format school database ("school.mdb" of an older export) to the
// path given, for the tests of the viewer's window: school_mdb_fixture <path>
#include "support/SchoolMdb.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: school_mdb_fixture <path>\n");
        return 2;
    }
    try
    {
        fxtest::jet::WriteJet4File(argv[1], fxtest::SchoolMdbTables());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
