// Hand-made school databases for the tests: the layout the export writes, in the current format
// (UTF-8) or the older one (texts in a Windows code page), with one named change where a test
// needs a broken file; the sqlite3 shell to read files back; a private folder per test.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fxtest
{
/// A folder of its own below the system's temporary folder, removed with the object.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "folidex-data-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline void Exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
}

/// Runs statements on a file through the SQLite library.
inline void ExecFile(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Exec(db, sql);
    sqlite3_close(db);
}

/// The output of the sqlite3 shell for `sql` on the file, without the last line break.
inline std::string Shell(const std::string& path, const std::string& sql)
{
    const std::string command = "sqlite3 '" + path + "' \"" + sql + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The tables as the school export creates them.
inline constexpr const char* kFileTable =
    "create table File (_type_ int not null,_name_ text not null check(length(_name_)>0),_v_type_ int not "
    "null,_v_value_,_flag_ int not null,_sort_ int);"
    "create unique index File_type_name on File(_type_,_name_);";
inline constexpr const char* kFoldersTable =
    "create table Folders (_key_ text not null check(length(_key_)>0),_parent_ text "
    "check(length(_parent_)>0) "
    "constraint _parent_ references _key_ on update cascade on delete cascade,_name_ text not null "
    "check(length(_name_)>0),'Teacher' text,'Room''s size' int);"
    "create unique index Folders_key on Folders(_key_);";
inline constexpr const char* kSubjectsTable =
    "create table Subjects (_key_ text not null check(length(_key_)>0),_folder_ text "
    "check(length(_folder_)>0) "
    "constraint _folder_ references Folders(_key_) on update cascade on delete cascade,'Last' text,'First' "
    "text,'ID' text,'Grade' int,'Height' real,'Birthday' real,'Fee' int,'Paid' int,'Photo' text);"
    "create unique index Subjects_key on Subjects(_key_);create index Subjects_folder on Subjects(_folder_);";
inline constexpr const char* kImagesTable =
    "create table Images (_key_ text not null check(length(_key_)>0),_filename_ text null,_image_ blob);"
    "create unique index Images_key on Images(_key_);";
inline constexpr const char* kColumns = "insert into File values(2,'Teacher',8,null,0,null);"
                                        "insert into File values(2,'Room''s size',22,null,0,null);"
                                        "insert into File values(1,'Last',8,null,4,null);"
                                        "insert into File values(1,'First',8,null,2,null);"
                                        "insert into File values(1,'ID',8,null,6,null);"
                                        "insert into File values(1,'Grade',22,null,0,null);"
                                        "insert into File values(1,'Height',5,null,0,null);"
                                        "insert into File values(1,'Birthday',7,null,5,null);"
                                        "insert into File values(1,'Fee',6,null,0,null);"
                                        "insert into File values(1,'Paid',11,null,0,null);"
                                        "insert into File values(1,'Photo',8,null,8,null);"
                                        "insert into File values(3,'School',8,'Lincoln',0,1);"
                                        "insert into File values(3,'Year',22,2026,0,2);"
                                        "insert into File values(3,'Budget',6,1234500,0,3);";
inline constexpr const char* kRows =
    "insert into Folders values('G1',null,'Grade 1',null,null);"
    "insert into Folders values('R1','G1','Room 1','Ms Lee',30);"
    "insert into Subjects values('S1','R1','Adams','Ann','1001',1,1.5,40000,123456789,1,null);"
    "insert into Subjects values('S2','R1','Baker','Bob','1002',2,1.25,40001.5,-5,0,'logo.png');"
    "insert into Subjects values('S3',null,'Cole','Cy','1003',null,2,null,null,null,null);"
    "insert into Images values('S1','1001.jpg',null);"
    "insert into Images values('S2','1002.jpg',x'FFD8FF');";

/// A good school database of the current format at `path`, then `change` run on it.
inline void WriteSchoolDb(const std::string& path, const std::string& change = std::string())
{
    ExecFile(path, std::string(kFileTable) + "pragma user_version=2456229;" + kFoldersTable + kSubjectsTable +
                       kImagesTable + kColumns + kRows + change);
}
} // namespace fxtest
