/*
 * Checks the parts of the window code that work without a window on the screen: the error box
 * text, the details grid's values, the focus order, the sorting of the student list and the name
 * of the drag format. The tests feed literal input to small functions and value classes and
 * compare the answers. The student list test differs: it opens an exported school database and
 * drives a sorter over its 60 students, so the order of its clicks matters.
 */
#include "folidex/data/SqliteDb.h"
#include "folidex/window/DragFormat.h"
#include "folidex/window/FocusOrder.h"
#include "folidex/window/GridValues.h"
#include "folidex/window/MessageText.h"
#include "folidex/window/SubjectRows.h"
#include "folidex/window/tests/WindowTestSupport.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

using testing::ElementsAre;

TEST(FolidexErrorBox, OnlyAPlainDatabaseErrorGetsTheDatabasePrefix)
{
    // The prefix is 44 characters long, the two line breaks included. It belongs to a plain
    // Db::Error; the more specific errors below speak for themselves.
    const std::string prefix = "A problem occurred accessing the database.\n\n";
    EXPECT_EQ(ErrorBoxText(Db::Error("disk I/O error")), prefix + "disk I/O error");
    EXPECT_EQ(ErrorBoxText(Db::FolderNotFoundError()), "Folder not found in database");
    EXPECT_EQ(ErrorBoxText(SqliteDb::SqliteError(5, "database is locked")), "database is locked");
    // A write refused by a read-only export says so after SQLite's own words.
    const std::string readOnly =
        "\n\nThe school database or its folder is read-only: changes cannot be saved.";
    EXPECT_EQ(ErrorBoxText(SqliteDb::SqliteError(14, "unable to open database file")),
              "unable to open database file" + readOnly);
    // The code here is 264: an extended SQLite code carries its primary code in the low byte, here
    // 8, so comparing the whole number with 8 would miss it.
    EXPECT_EQ(ErrorBoxText(SqliteDb::SqliteError(8 | (1 << 8), "attempt to write a readonly database")),
              "attempt to write a readonly database" + readOnly);
    EXPECT_EQ(ErrorBoxText(std::runtime_error("Missing image file")), "Missing image file");
    const std::string cut = ErrorBoxText(Db::Error(std::string(2000, 'x')));
    // The limit of 1023 counts the prefix too, which leaves 979 of the 2000 characters. The cut
    // takes the end of the text, so the prefix survives whole.
    EXPECT_EQ(cut.size(), 1023u);
    EXPECT_EQ(cut.substr(0, prefix.size()), prefix);
}

TEST(FolidexDetailsGrid, TypedTextStaysTextUntilValidationConvertsItOrNamesTheRow)
{
    const Db::Columns columns = {
        {0, vt_str, "Name"}, {0, vt_int, "Age"}, {8, vt_str, "Photo"}, {0, vt_date, "Born"}};
    // Age is row 1 and Photo row 2. Photo is declared vt_str just like Name; the leading 8 in its
    // column is what sets it apart and makes it an xt_graphic field.
    GridValues grid(GridFieldsOf(columns));
    EXPECT_EQ(grid.rowLabel(1), "Age ");
    EXPECT_STREQ(GridTypeName(grid.fields()[1]), "vt_int");
    EXPECT_STREQ(GridTypeName(grid.fields()[2]), "xt_graphic");
    grid.setValue(1, variant::Int(7));
    // Typing replaces the stored integer 7 by the string "12". The value has the wrong type for
    // its column until validate() converts it in place.
    grid.setText(1, 0, "12");
    EXPECT_EQ(grid.values()[1].type(), vt_str);
    // -1 means that all rows passed; any other answer is the index of the row at fault.
    EXPECT_EQ(grid.validate(), -1);
    EXPECT_EQ(grid.values()[1], variant::Int(12));
    EXPECT_EQ(grid.text(1, 0), "12");

    grid.setText(1, 0, "twelve");
    // The failed text stays in the grid, so the second validate() below answers row 1 again and
    // can be used to look up the field's name.
    EXPECT_EQ(grid.validate(), 1);
    EXPECT_EQ(grid.fields()[size_t(grid.validate())].name, "Age");
    // A cleared number passes as an empty value.
    grid.setText(1, 0, "");
    EXPECT_EQ(grid.validate(), -1);
    EXPECT_TRUE(grid.values()[1].isEmptyOrNull());
    // Outside the value column nothing is stored.
    grid.setText(0, 1, "ignored");
    EXPECT_EQ(grid.values()[0].type(), vt_empty);
    EXPECT_TRUE(grid.isEmpty(0, 1));
}

TEST(FolidexNavigation, TabLeavesTheGridForTheNextControlAndWrapsAround)
{
    // tree, list, static box (no focus), grid, OK button, Cancel (disabled)
    const std::vector<bool> accepts = {true, true, false, true, true, false};
    // Indexes 0, 1, 3 and 4 accept the focus. Forward from 4 skips the disabled 5 and wraps to 0;
    // backward from 0 skips 5 as well and lands on 4; backward from 3 steps over the static box to
    // 1.
    EXPECT_EQ(NextFocusIndex(accepts, 3, true), 4);
    EXPECT_EQ(NextFocusIndex(accepts, 4, true), 0);
    EXPECT_EQ(NextFocusIndex(accepts, 0, false), 4);
    EXPECT_EQ(NextFocusIndex(accepts, 3, false), 1);
    // -1 as the current index means that no control has the focus: forward then gives the first
    // control that accepts it, backward the last.
    EXPECT_EQ(NextFocusIndex(accepts, -1, true), 0);
    EXPECT_EQ(NextFocusIndex(accepts, -1, false), 4);
    // A control that is alone gets -1, not its own index, so the caller can tell that there is
    // nowhere to go.
    EXPECT_EQ(NextFocusIndex({true}, 0, true), -1);
    EXPECT_EQ(NextFocusIndex({false, false}, -1, true), -1);
}

TEST(FolidexStudentList, AColumnClickSortsByThatColumnAndASecondClickReversesIt)
{
    fxwtest::Scratch scratch;
    const std::string folder = fxwtest::ExportClasses(scratch);
    if (folder.empty())
        GTEST_SKIP() << "the export's test program is not built in this tree";
    auto db = std::make_shared<SqliteDb>();
    db->connect(folder + "/school.db");
    DbInterface access(*db, folder + "/images", folder + "/templates", folder + "/graphics");
    ASSERT_TRUE(access.querySubjects(""));
    SubjectSorter sorter(access);
    ASSERT_THAT(sorter.captions(), ElementsAre("First name", "Last name", "ID"));
    // The rows are sorted anew at each call with the sorter's present state, so a call after a
    // click shows what that click changed.
    auto column = [&](size_t c)
    {
        std::vector<std::string> texts;
        for (const SubjectRow& row : SortedSubjectRows(*access.subjects(), sorter))
            texts.push_back(row.texts[c]);
        return texts;
    };
    const std::vector<std::string> firstNames = column(0);
    ASSERT_EQ(firstNames.size(), 60u);
    EXPECT_TRUE(std::is_sorted(firstNames.begin(), firstNames.end()));
    // Last names sort without regard to case: "adams" first.
    ASSERT_TRUE(ApplyColumnClick(sorter, 1));
    // The key counts columns from 1 while a click counts from 0: column 1 gives key 2.
    EXPECT_EQ(sorter.key(), 2);
    EXPECT_FALSE(sorter.descending());
    EXPECT_EQ(column(1).front(), "adams");
    EXPECT_EQ(column(1).back(), "Young");
    ASSERT_TRUE(ApplyColumnClick(sorter, 1));
    EXPECT_TRUE(sorter.descending());
    EXPECT_EQ(column(1).front(), "Young");
    // Another column keeps the direction.
    ASSERT_TRUE(ApplyColumnClick(sorter, 2));
    EXPECT_TRUE(sorter.descending());
    EXPECT_EQ(column(2).front(), "S160");
    // There are three columns, so a click on index 5 is refused, and the key stays at 3 from the
    // click before.
    EXPECT_FALSE(ApplyColumnClick(sorter, 5));
    EXPECT_EQ(sorter.key(), 3);
}

TEST(FolidexDragFormat, TheNameIsTheProcessAndARandomTokenOfTheWindowNeverItsAddress)
{
    const std::string first = SubjectIdsFormatName(true), second = SubjectIdsFormatName(true);
    char pid[16];
    // The process id is padded to eight hexadecimal digits: 4660 becomes "00001234". This keeps
    // the prefix the same length for small and large ids.
    std::snprintf(pid, sizeof pid, "%08lx", (unsigned long)getpid());
    const std::string prefix = "dfSubjectIds:" + std::string(pid) + ":";
    for (const std::string& name : {first, second})
    {
        ASSERT_EQ(name.size(), prefix.size() + 16) << name;
        EXPECT_EQ(name.substr(0, prefix.size()), prefix);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos) << name;
    }
    // Both names come from one process, so the 16 digits at the end are all that can tell them
    // apart.
    EXPECT_NE(first, second) << "two windows share a format";
    EXPECT_EQ(SubjectIdsFormatName(false), "dfSubjectIds:" + std::string(pid));
}
