// What the viewer window's tests share: a private folder, the export of the main program's test
// program for a job of 60 subjects in three classes, and the sqlite3 shell.
#pragma once

#include "folidex/data/DbInterface.h"
#include "folidex/data/Image.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/data/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fxwtest
{
class Scratch
{
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "folidex-window-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

/// The output of a shell command.
inline std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

/// The export folder (with folidex.ini, school.db and images) of 60 subjects in the classes
/// "Room A", "room b" and "Room C"; empty when the test program is not built here.
inline std::string ExportClasses(const Scratch& scratch)
{
#ifdef PW_SCHOOL_EXPORT_FIXTURE
    const std::string command = std::string(PW_SCHOOL_EXPORT_FIXTURE) + " --classes '" + scratch.path() +
                                "' > '" + scratch / "export.txt" + "'";
    if (std::system(command.c_str()) != 0)
        return std::string();
    return scratch / "Lincoln/Folidex";
#else
    (void)scratch;
    return std::string();
#endif
}

/// The export of ExportClasses opened as the viewer opens it: its SQLite database and the access
/// layer over it, with the picture engine; skipped where the export's program is not built.
class OpenedExport : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = ExportClasses(scratch);
        if (folder.empty())
            GTEST_SKIP() << "the export's test program is not built in this tree";
        RegisterPictureEngine();
        images = ResolveIgnoringCase(folder, "images");
        sqlite = std::make_shared<SqliteDb>();
        sqlite->connect(folder + "/school.db");
        db = std::make_unique<DbInterface>(*sqlite, images, folder + "/templates", folder + "/graphics");
    }
    void TearDown() override
    {
        db.reset();
        sqlite.reset();
    }

    Scratch scratch;
    std::string folder, images;
    std::shared_ptr<SqliteDb> sqlite;
    std::unique_ptr<DbInterface> db;
};
} // namespace fxwtest
