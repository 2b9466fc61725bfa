// The Access-format school database of older exports as the tests write it: the tables File,
// Folders and Subjects with their indexes, columns and rows. A test changes one named thing in
// the tables before it writes the file.
#pragma once

#include "JetWriter.h"

#include <algorithm>
#include <stdexcept>

namespace fxtest
{
using namespace std::string_literals;

/// The File table of the layout: 9 fields, the value in the field that field 2 names.
inline jet::Table SchoolFileTable()
{
    using namespace jet;
    Table t;
    t.name = "File";
    t.columns = {
        {"Kind", Integer, true, false}, {"Name", Text, true, false},       {"Field", Integer, true, false},
        {"Text", Text, false, true},    {"Number", Long, false, false},    {"Real", Double, false, false},
        {"When", Date, false, false},   {"Money", Currency, false, false}, {"Flag", Bool, false, false}};
    t.indexes = {{"_type_name_", {"Kind", "Name"}, true}};
    const Value none;
    auto row = [&none](int64_t kind, const std::string& name, int64_t field, Value value)
    {
        Row r = {kind, name, field, none, none, none, none, none, false};
        r[size_t(field)] = std::move(value);
        return r;
    };
    // Stored out of index order on purpose: the reader orders them by kind and name.
    t.rows = {
        row(5, "School", 3, "Lincoln"s),
        row(1, "Last", 4, int64_t(4)),
        row(0, "version", 4, int64_t(2452850)),
        row(1, "First", 4, int64_t(2)),
        row(1, "ID", 4, int64_t(6)),
        row(1, "Born", 4, int64_t(5)),
        row(2, "Photo", 4, int64_t(1)),
        row(1, "Photo", 4, int64_t(3)),
        row(4, "Teacher", 4, int64_t(1)),
        row(5, "Year", 4, int64_t(2026)),
        row(5, "budget", 7, int64_t(1234500)),
        row(5, "Founded", 6, 1.0),
        row(5, "Open", 8, true),
        row(5, "Ratio", 5, 0.25),
        row(6, "School", 4, int64_t(1)),
    };
    return t;
}

inline jet::Table SchoolFoldersTable()
{
    using namespace jet;
    Table t;
    t.name = "Folders";
    t.columns = {{"Key", Text, true, false},
                 {"Parent", Text, false, false},
                 {"Name", Text, true, false},
                 {"Teacher", Text, false, true},
                 {"Size", Long, false, false}};
    t.indexes = {{"_key_", {"Key"}, true}};
    t.rows = {{"G1"s, Value(), "Grade 1"s, Value(), Value()},
              {"R1"s, "G1"s, "Room 1"s, "Ms Lee"s, int64_t(30)},
              {"R2"s, "G1"s, "Room 2"s, ""s, int64_t(-5)}};
    return t;
}

inline jet::Table SchoolSubjectsTable()
{
    using namespace jet;
    Table t;
    t.name = "Subjects";
    t.columns = {
        {"Key", Text, true, false},      {"Folder", Text, false, false},   {"Picture", Text, false, false},
        {"Last", Text, false, true},     {"First", Text, false, true},     {"ID", Text, false, true},
        {"Grade", Long, false, false},   {"Height", Double, false, false}, {"Born", Date, false, false},
        {"Fee", Currency, false, false}, {"Paid", Bool, false, false},     {"Photo", Text, false, true}};
    t.indexes = {{"_key_", {"Key"}, true}, {"_folder_", {"Folder"}, false}};
    const Value none;
    // Stored out of key and folder order: the reader goes by the indexes.
    t.rows = {
        {"S4"s, "R2"s, "1004.JPG"s, "Dunn"s, "Di"s, "1004"s, int64_t(3), none, none, none, false, none},
        {"S2"s, "R1"s, "1002.jpg"s, "Baker"s, "Bob"s, "1002"s, int64_t(2), 1.25, 40001.5, int64_t(-5), false,
         "b.jpg"s},
        {"S3"s, none, none, "Cole"s, "Cy"s, "1003"s, none, 2.0, none, none, false, none},
        {"S1"s, "R1"s, "1001.jpg"s, "Adams"s, "Ann"s, "1001"s, int64_t(1), 1.5, 0.0, int64_t(123456789), true,
         ""s},
    };
    return t;
}

inline std::vector<jet::Table> SchoolMdbTables()
{
    return {SchoolFileTable(), SchoolFoldersTable(), SchoolSubjectsTable()};
}

inline jet::Table& TableNamed(std::vector<jet::Table>& tables, const std::string& name)
{
    for (jet::Table& t : tables)
        if (t.name == name)
            return t;
    throw std::invalid_argument("no table " + name);
}
} // namespace fxtest
