/*
 * Drives a RecordEditor through a fake view over an exported school database and checks what
 * reaches the database and the images folder. A test clicks a row, types into the view's grid,
 * marks the edit and then saves, cancels, leaves, deletes or starts a new student, while queued
 * answers stand in for the user's replies. Results are read back by a separate sqlite3 process,
 * which sees committed data alone. The later tests add another program's lock, killed child
 * processes and leftover files to check that a student and its picture change together.
 */
#include "folidex/window/RecordEditor.h"

#include "folidex/data/SqliteDb.h"
#include "folidex/data/TempFile.h"
#include "folidex/window/PendingPicture.h"
#include "folidex/window/SubjectTransfer.h"
#include "folidex/window/tests/FakeRecordView.h"
#include "folidex/window/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using fxwtest::FakeView;
using fxwtest::Scratch;

namespace
{
// Reads in binary mode, so that pictures can be compared byte for byte.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// The export of 60 students in three classes with the record editing over it, all of them
/// listed ("All").
class RecordEditing : public fxwtest::OpenedExport
{
protected:
    void SetUp() override
    {
        OpenedExport::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be checked here before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        view = std::make_unique<FakeView>(*db, GridFieldsOf(db->subjectColumns()));
        // The editor asks this function for the time. Tests move the clock by changing `now`, in
        // milliseconds, and need not sleep.
        editor = std::make_unique<RecordEditor>(*db, *view, [this] { return now; });
        // The editor and the view refer to each other, so the view gets its pointer once the
        // editor exists and before the first click.
        view->editor = editor.get();
        view->reloadList();
        // A real picture under a name the export's own images do not use, so tests decide
        // themselves whether "photo.jpg" is already taken.
        fxwtest::WriteFile(scratch / "photo.jpg", ReadAll(images + "/S101.jpg"));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of building: the editor was built on the view, and both
        // on the database that the base class opened.
        editor.reset();
        view.reset();
        OpenedExport::TearDown();
    }
    // Runs the query in a process of its own, so an uncommitted change of the editor does not
    // show. The query stands in double quotes for the shell, which is why its literals use single
    // quotes. The line breaks at the end are cut off; those between rows stay.
    std::string sql(const std::string& query)
    {
        std::string out = fxwtest::Run("sqlite3 '" + folder + "/school.db' \"" + query + "\"");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    /// The images folder's temporary files (a picture never kept).
    std::vector<std::string> tempFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(images))
            if (entry.path().filename().string().front() == '~')
                names.push_back(entry.path().filename().string());
        return names;
    }
    // Looks the key up in the list as it stands now; -1 means it is not listed. Rows shift when
    // the list changes, so tests hold on to keys and ask for the row late.
    long rowOf(const std::string& key)
    {
        const auto found = std::find(view->keys.begin(), view->keys.end(), key);
        return found == view->keys.end() ? -1 : long(found - view->keys.begin());
    }
    /// Shows the student of row 0 and types `first` as its first name.
    std::string editFirstName(const std::string& first)
    {
        // Starting with no student shown means the click has no older edits to ask about.
        editor->clearRecord();
        view->click(0);
        view->grid.setText(1, 0, first);
        // Setting the grid's text directly does not tell the editor, so the edit has to be
        // reported here or there would be nothing to save.
        editor->markModified(RecordEdits::Values);
        return view->keys[0];
    }

    std::unique_ptr<FakeView> view;
    std::unique_ptr<RecordEditor> editor;
    // The time in milliseconds that the editor sees; it stands still unless a test moves it.
    int64_t now = 100000;
};
} // namespace

TEST_F(RecordEditing, SaveAnswersItsCodeAndWritesOnlyOnYes)
{
    using A = RecordView::Answer;
    struct Case
    {
        const char* name;
        bool show, edit;
        const char* typed; // into Grade, an int column; null: the first name is typed
        // No value here means that no question is expected; the test then also checks that none
        // was asked.
        std::optional<A> answer;
        int code;
        bool stored;
        bool stillModified;
    };
    // The last case answers Yes and still ends as Cancelled: "tenth" fails the check of the int
    // column, so nothing is written and the edits stay for the user to correct.
    const Case cases[] = {
        {"nothing shown", false, false, nullptr, std::nullopt, RecordEditor::NothingSaved, false, false},
        {"unchanged", true, false, nullptr, std::nullopt, RecordEditor::NothingSaved, false, false},
        {"No", true, true, nullptr, A::No, RecordEditor::NothingSaved, false, true},
        {"Cancel", true, true, nullptr, A::Cancel, RecordEditor::Cancelled, false, true},
        {"Yes", true, true, nullptr, A::Yes, RecordEditor::Saved, true, false},
        {"a grade that is no number", true, true, "tenth", A::Yes, RecordEditor::Cancelled, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one view and one editor, so the edits left by No or Cancel and the
        // counters have to be cleared first.
        editor->clearRecord();
        view->warnings.clear();
        view->saveQuestions = 0;
        if (c.show)
            view->click(0);
        const std::string key = view->keys[0];
        // Read anew for each case, because the Yes case changes the stored name for the case after
        // it.
        const std::string before = sql("select First from Subjects where _key_='" + key + "'");
        if (c.edit)
        {
            // Row 3 is Grade and row 1 the first name. A name with an added "x" differs from the
            // stored one whatever that is.
            view->grid.setText(c.typed ? 3 : 1, 0, c.typed ? c.typed : before + "x");
            editor->markModified(RecordEdits::Values);
            EXPECT_TRUE(view->saveCancel);
        }
        if (c.answer)
            view->answers = {*c.answer};
        // With true the user is asked before anything is written; the call with false further down
        // saves without a question.
        EXPECT_EQ(editor->saveChanges(true), c.code);
        EXPECT_EQ(view->saveQuestions, c.answer ? 1 : 0);
        EXPECT_EQ(sql("select First from Subjects where _key_='" + key + "'"),
                  c.stored ? before + "x" : before);
        EXPECT_EQ(editor->modified(), c.stillModified);
        EXPECT_EQ(view->saveCancel, c.stillModified);
        if (c.typed)
        {
            EXPECT_EQ(view->warnings,
                      std::vector<std::string>{"The value for Grade you entered is not correct."});
        }
    }
    // Save (200) never asks; a row that has gone answers 0.
    editFirstName("Ann");
    view->saveQuestions = 0;
    editor->save();
    EXPECT_EQ(view->saveQuestions, 0);
    EXPECT_EQ(sql("select First from Subjects where _key_='" + view->keys[0] + "'"), "Ann");
    editFirstName("Bea");
    // The list row no longer carries the key of the shown student, although the database still has
    // it. The editor compares the two and answers RowGone instead of saving.
    view->keys[0] = "someone else";
    EXPECT_EQ(editor->saveChanges(false), RecordEditor::RowGone);
}

TEST_F(RecordEditing, ACancelledPromptIsNotAskedAgainWithinHalfASecond)
{
    const std::string first = editFirstName("Cleo");
    view->answers = {RecordView::Answer::Cancel};
    // The click on row 5 would leave the changed student, which brings up the question. Cancel has
    // to undo the move of the selection too, or the list would mark one student while the grid
    // shows another.
    view->click(5);
    EXPECT_EQ(view->saveQuestions, 1);
    EXPECT_EQ(view->selections.back(), 0) << "the shown row is selected again";
    EXPECT_EQ(editor->shownKey(), first);
    // The second event of the same click, and another 499 ms later: no question.
    now += 499;
    view->click(5);
    EXPECT_EQ(view->saveQuestions, 1);
    EXPECT_EQ(editor->shownKey(), first);
    EXPECT_TRUE(editor->modified());
    // Later the user is asked again; No drops the edits and shows the chosen student.
    now += 1;
    view->answers = {RecordView::Answer::No};
    view->click(5);
    EXPECT_EQ(view->saveQuestions, 2);
    EXPECT_EQ(editor->shownKey(), view->keys[5]);
    EXPECT_FALSE(editor->modified());
    EXPECT_NE(sql("select First from Subjects where _key_='" + first + "'"), "Cleo");
    // Yes saves, then shows the chosen student.
    editFirstName("Dora");
    view->answers = {RecordView::Answer::Yes};
    view->click(7);
    EXPECT_EQ(sql("select First from Subjects where _key_='" + first + "'"), "Dora");
    EXPECT_EQ(editor->shownKey(), view->keys[7]);
}

TEST_F(RecordEditing, ANewStudentKeepsItsKeySoASecondSaveUpdatesIt)
{
    const std::string count = sql("select count(*) from Subjects");
    editor->newStudent();
    // Row -1 takes the selection away, since a new student has no row yet.
    EXPECT_EQ(view->selections.back(), -1);
    // An empty key means a new student that has not been saved; no value at all means that nothing
    // is shown, as checked near the end of this test.
    EXPECT_EQ(editor->shownKey(), std::string());
    EXPECT_TRUE(view->gridEnabled && view->imageTools && !view->saveCancel);
    view->grid.setText(0, 0, "Newman");
    editor->markModified(RecordEdits::Values);
    editor->save();
    // The first save inserts one row. The key the editor takes over from it is what makes the
    // second save an update.
    EXPECT_EQ(sql("select count(*) from Subjects"), std::to_string(std::stoi(count) + 1));
    const std::string key = sql("select _key_ from Subjects where Last='Newman'");
    // Saved while "All" is chosen: in no class; shown as the selected row of the list.
    EXPECT_EQ(sql("select ifnull(_folder_, 'none') from Subjects where _key_='" + key + "'"), "none");
    ASSERT_EQ(editor->shownKey(), key);
    // The save rebuilds the list and the new student may land anywhere in it, so the editor has to
    // take over the new row as well as the key. With an old row the next save would answer
    // RowGone.
    EXPECT_EQ(editor->edits().row, rowOf(key));
    EXPECT_EQ(view->selections.back(), rowOf(key));
    view->grid.setText(1, 0, "Nina");
    editor->markModified(RecordEdits::Values);
    editor->save();
    // Still one Newman: a second insert would give 2 here.
    EXPECT_EQ(sql("select count(*) from Subjects where Last='Newman'"), "1");
    EXPECT_EQ(sql("select First from Subjects where _key_='" + key + "'"), "Nina");

    // In a chosen class the new student joins it.
    const std::string roomA = sql("select _key_ from Folders where _name_='Room A'");
    // The new student's class comes from the class chosen in the view, so the choice has to stand
    // before newStudent() and save().
    view->classKey = roomA;
    view->reloadList();
    editor->newStudent();
    view->grid.setText(0, 0, "Inclass");
    editor->markModified(RecordEdits::Values);
    editor->save();
    EXPECT_EQ(sql("select _folder_ from Subjects where Last='Inclass'"), roomA);

    // Cancel, and Delete with no row selected, drop a new student's edits without a question.
    for (bool cancel : {true, false})
    {
        editor->newStudent();
        view->grid.setText(0, 0, "Dropped");
        editor->markModified(RecordEdits::Values);
        // With no row selected, Delete can refer to nothing but the new student, which the
        // database does not know yet, so dropping the edits is enough.
        view->selected.clear();
        if (cancel)
            editor->cancelChanges();
        else
            editor->deleteStudents();
        // No value, not an empty key: the editor has left the new student altogether.
        EXPECT_FALSE(editor->shownKey());
        EXPECT_TRUE(view->deleteQuestions.empty());
    }
    EXPECT_EQ(sql("select count(*) from Subjects where Last='Dropped'"), "0");
}

TEST_F(RecordEditing, AChosenPictureIsKeptUnderAFreeNameOnlyWhenSaved)
{
    // Takes the name "photo.jpg" in the images folder before the editor wants it. The chosen file
    // in the scratch folder has the same name and other content.
    fxwtest::WriteFile(images + "/photo.jpg", "the other student's picture");
    view->click(2);
    const std::string key = view->keys[2];
    editor->setImageFromFile(scratch / "photo.jpg");
    ASSERT_TRUE(view->pane && !view->pane->empty());
    // Choosing a picture already copies it into the images folder, under a temporary name that
    // starts with "~". The final name is given when the student is saved.
    EXPECT_EQ(tempFiles().size(), 1u);
    EXPECT_TRUE(view->saveCancel);
    editor->save();
    // "photo.jpg" is taken, so the number goes in before the extension: "photo(1).jpg". The other
    // student's file keeps its content, as the check two lines down shows.
    EXPECT_EQ(sql("select _filename_ from Images where _key_='" + key + "'"), "photo(1).jpg");
    EXPECT_EQ(ReadAll(images + "/photo(1).jpg"), ReadAll(scratch / "photo.jpg"));
    EXPECT_EQ(ReadAll(images + "/photo.jpg"), "the other student's picture");
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_FALSE(editor->modified());
}

TEST_F(RecordEditing, APictureNeverKeptLeavesNoFileOnAnyPath)
{
    // The name ends in .jpg but the content is text, so the refusal has to come from looking at
    // the content.
    fxwtest::WriteFile(scratch / "notes.jpg", "these are no pixels");
    struct Case
    {
        const char* name;
        std::function<void()> leave;
    };
    // Four ways to leave a student with a picture waiting. Each has to remove the temporary file
    // and leave the Images table as it was.
    const Case cases[] = {
        {"Cancel changes", [&] { editor->cancelChanges(); }},
        {"No on another row",
         [&]
         {
             view->answers = {RecordView::Answer::No};
             view->click(4);
         }},
        {"a new student started, answering No",
         [&]
         {
             view->answers = {RecordView::Answer::No};
             editor->newStudent();
         }},
        {"the window closing, answering No",
         [&]
         {
             view->answers = {RecordView::Answer::No};
             EXPECT_TRUE(editor->mayClose());
             // Assigning the new editor destroys the old one, as closing the window would. The
             // view has to be pointed at the new one before it is used again.
             editor = std::make_unique<RecordEditor>(*db, *view, [this] { return now; });
             view->editor = editor.get();
         }},
    };
    // All picture names joined into one string, so a single comparison at the end shows a change
    // in any row.
    const std::string before = sql("select group_concat(_filename_) from Images");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view->click(1);
        const ImagePtr shown = view->pane;
        editor->setImageFromFile(scratch / "photo.jpg");
        // A second choice replaces the first: one pending file.
        editor->setImageFromFile(scratch / "photo.jpg");
        // Without removing the first pending file, the second choice would leave two here, and one
        // of them would belong to nobody.
        EXPECT_EQ(tempFiles().size(), 1u);
        // A file that is no picture: the message, and the pending picture stays.
        try
        {
            editor->setImageFromFile(scratch / "notes.jpg");
            // Reached if no exception came; without this line the test would pass when the text
            // file is accepted.
            ADD_FAILURE() << "a text file was taken as a picture";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "That doesn't look like a valid image file.");
        }
        EXPECT_EQ(tempFiles().size(), 1u);
        // `modified` is a set of bits, so the picture's bit is tested by itself. It has to survive
        // the refused file, because the picture chosen before is still waiting.
        EXPECT_TRUE(editor->edits().modified & RecordEdits::NewImage);
        c.leave();
        EXPECT_TRUE(tempFiles().empty());
        EXPECT_FALSE(fs::exists(images + "/photo.jpg"));
    }
    EXPECT_EQ(sql("select group_concat(_filename_) from Images"), before);
}

TEST_F(RecordEditing, DeletingRemovesTheStudentsAndOnlyPicturesNoOneElseShows)
{
    // Copied, because the view's own list loses rows as students are deleted and its indexes would
    // then mean other students.
    const std::vector<std::string> keys(view->keys.begin(), view->keys.begin() + 6);
    auto picture = [&](size_t i)
    { return sql("select _filename_ from Images where _key_='" + keys[i] + "'"); };
    // 0: its own picture; 1: a picture that 5 shows too; 2: its picture file is missing; 3: a
    // name outside the images folder.
    const std::string own = picture(0);
    // Written straight to the database, past the editor, to set up a picture shared by students 1
    // and 5.
    sqlite->updateImage(keys[1], Db::SubjectImage(picture(5)));
    fs::remove(images + "/" + picture(2));
    fxwtest::WriteFile(scratch / "keep.jpg", "outside");
    sqlite->updateImage(keys[3], Db::SubjectImage(std::string("../../../keep.jpg")));
    const std::string shared = picture(5);

    // The shown student, nothing selected: the singular question; No keeps everything.
    view->click(0);
    // With no row selected, Delete falls back on the shown student, and the question is asked for
    // a count of one.
    view->selected.clear();
    view->deleteAnswer = false;
    editor->deleteStudents();
    EXPECT_EQ(view->deleteQuestions, std::vector<size_t>{1});
    EXPECT_EQ(sql("select count(*) from Subjects where _key_='" + keys[0] + "'"), "1");
    view->deleteAnswer = true;
    editor->deleteStudents();
    EXPECT_EQ(sql("select count(*) from Subjects where _key_='" + keys[0] + "'"), "0");
    // No other student shows this picture, so its file goes along with the student.
    EXPECT_FALSE(fs::exists(images + "/" + own));
    EXPECT_FALSE(editor->shownKey());
    EXPECT_EQ(rowOf(keys[0]), -1);

    // Three selected students: the plural question with the count.
    view->selected = {rowOf(keys[1]), rowOf(keys[2]), rowOf(keys[3])};
    editor->deleteStudents();
    EXPECT_EQ(view->deleteQuestions.back(), 3u);
    for (size_t i = 1; i <= 3; ++i)
        EXPECT_EQ(sql("select count(*) from Subjects where _key_='" + keys[i] + "'"), "0");
    // Student 5 still shows this picture, so it stays although student 1 is gone.
    EXPECT_TRUE(fs::exists(images + "/" + shared));
    // Student 3's picture name led out of the images folder. The student is deleted, but the file
    // it pointed to is left alone.
    EXPECT_TRUE(fs::exists(scratch / "keep.jpg"));
    // Student 2's picture file was already missing; that is no reason to warn the user or to stop
    // the deletion.
    EXPECT_TRUE(view->warnings.empty());
    // The picture goes with the last student that shows it (a deleted student's picture row,
    // left behind, does not count).
    view->selected = {rowOf(keys[5])};
    editor->deleteStudents();
    EXPECT_FALSE(fs::exists(images + "/" + shared));

    // A shown student that is not among the selected rows: a beep, nothing deleted.
    view->click(0);
    // Row 0 is shown and row 1 selected, so it is unclear which student is meant, and the editor
    // deletes neither.
    view->selected = {1};
    editor->deleteStudents();
    EXPECT_EQ(view->beeps, 1);
    // Four questions so far: one answered No and three answered Yes, for one, three and one
    // students. A fifth would mean that the beep case had asked.
    EXPECT_EQ(view->deleteQuestions.size(), 4u);
}

TEST(FolidexDrag, TheSelectedRowsGoInRowOrderWithAnUnselectedDraggedRowLast)
{
    // The row at index 2 has an empty key and is left out even when it is selected.
    const std::vector<std::string> rows = {"a", "b", "", "d", "e"};
    struct Case
    {
        std::vector<long> selected;
        long under;
        std::vector<std::string> keys;
    };
    // Selected rows 1 and 3 with row 4 under the pointer give b, d and then e. With row 3 under
    // the pointer d is not added twice, and with nothing selected the row under the pointer goes
    // alone. -1 stands for no row under the pointer.
    const Case cases[] = {
        {{1, 3}, 4, {"b", "d", "e"}},
        {{1, 3}, 3, {"b", "d"}},
        {{0, 2, 3}, 0, {"a", "d"}},
        {{}, 1, {"b"}},
        {{}, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraggedKeys(rows, c.selected, c.under), c.keys);
}

TEST_F(RecordEditing, DroppedStudentsAreMovedOrCopiedWithAPictureOfTheirOwn)
{
    const std::string roomC = sql("select _key_ from Folders where _name_='Room C'");
    const std::vector<std::string> keys(view->keys.begin(), view->keys.begin() + 3);
    // Gives an empty string both for a name that is null and for a student without a row in
    // Images.
    auto picture = [&](const std::string& key)
    { return sql("select ifnull(_filename_, '') from Images where _key_='" + key + "'"); };
    const std::string photo = picture(keys[0]);
    // The second student keeps its picture's name in the database but loses the file, so its copy
    // has nothing to copy.
    fs::remove(images + "/" + picture(keys[1]));
    size_t handled = 0;

    // true copies and false moves. `handled` is passed by reference, so the caller can read how
    // far the transfer got even when it throws.
    TransferSubjects(*db, {keys[0], keys[1]}, roomC, true, handled);
    EXPECT_EQ(handled, 2u);
    const std::string copies = "select _key_ from Subjects where _folder_='" + roomC + "' and ID='";
    // A copy has the same ID as its original but a key of its own. The original's key is excluded
    // because that student may already be in Room C.
    const std::string firstCopy = sql(copies + sql("select ID from Subjects where _key_='" + keys[0] + "'") +
                                      "' and _key_<>'" + keys[0] + "'");
    const std::string secondCopy = sql(copies + sql("select ID from Subjects where _key_='" + keys[1] + "'") +
                                       "' and _key_<>'" + keys[1] + "'");
    ASSERT_FALSE(firstCopy.empty());
    ASSERT_FALSE(secondCopy.empty());
    // Splits the name at its last dot: a picture "a.jpg" has to be copied as "a(1).jpg". The copy
    // gets its own file, so deleting one student cannot take the other's picture.
    const std::string dot = photo.substr(photo.rfind('.'));
    EXPECT_EQ(picture(firstCopy), photo.substr(0, photo.rfind('.')) + "(1)" + dot);
    EXPECT_EQ(ReadAll(images + "/" + picture(firstCopy)), ReadAll(images + "/" + photo));
    EXPECT_EQ(picture(secondCopy), "") << "a copy of a missing picture has none";
    EXPECT_EQ(sql("select Last||First from Subjects where _key_='" + firstCopy + "'"),
              sql("select Last||First from Subjects where _key_='" + keys[0] + "'"));

    // A move onto "All" takes the students out of every class; a failure stops the rest.
    EXPECT_THROW(TransferSubjects(*db, {keys[2], "no such student", keys[1]}, "", false, handled), Db::Error);
    // The count starts anew with each call: the first student was moved, the second does not exist
    // and throws, and the third is not reached.
    EXPECT_EQ(handled, 1u);
    EXPECT_EQ(sql("select ifnull(_folder_, 'none') from Subjects where _key_='" + keys[2] + "'"), "none");
    // This student stood behind the failing one and keeps its class; the earlier transfer was a
    // copy and left the original where it was.
    EXPECT_NE(sql("select ifnull(_folder_, 'none') from Subjects where _key_='" + keys[1] + "'"), "none");
}

TEST_F(RecordEditing, ChoosingAnotherClassAsksBeforeTheChangesWouldBeLost)
{
    // true means that the caller may go on and show another class.
    EXPECT_TRUE(editor->leaveRecord()) << "nothing changed: no question";
    EXPECT_EQ(view->saveQuestions, 0);
    const std::string key = editFirstName("Elsa");
    // The answers are used up in order: Cancel for the first question, Yes for the second.
    view->answers = {RecordView::Answer::Cancel, RecordView::Answer::Yes};
    EXPECT_FALSE(editor->leaveRecord());
    EXPECT_TRUE(editor->modified());
    // The clock has not moved since the Cancel, and the question still comes: the half second of
    // quiet does not apply to leaving for another class.
    EXPECT_TRUE(editor->leaveRecord());
    EXPECT_EQ(sql("select First from Subjects where _key_='" + key + "'"), "Elsa");
    EXPECT_FALSE(editor->shownKey());

    // Dragging students asks only when the changed student is among them.
    const std::string changed = editFirstName("Fay");
    view->saveQuestions = 0;
    // The dragged student is not the changed one, so its stored data is up to date and the
    // transfer may go ahead with the edits still open.
    EXPECT_TRUE(editor->beforeTransfer({view->keys[3]}));
    EXPECT_EQ(view->saveQuestions, 0);
    view->answers = {RecordView::Answer::Cancel, RecordView::Answer::Yes};
    // Now the changed student is dragged too. A transfer would work with its old stored values, so
    // the edits have to be settled first, and Cancel stops the drag.
    EXPECT_FALSE(editor->beforeTransfer({view->keys[3], changed}));
    EXPECT_TRUE(editor->beforeTransfer({changed}));
    EXPECT_EQ(view->saveQuestions, 2);
    EXPECT_EQ(sql("select First from Subjects where _key_='" + changed + "'"), "Fay");
}

TEST_F(RecordEditing, AFailedSaveLeavesThePictureWaitingUnderItsTemporaryNameOnly)
{
    view->click(2);
    const std::string key = view->keys[2];
    const std::string before = sql("select _filename_ from Images where _key_='" + key + "'");
    editor->setImageFromFile(scratch / "photo.jpg");
    // Another program holds the write lock: the save fails as a whole.
    FILE* holder = popen(("sqlite3 '" + folder + "/school.db' > /dev/null").c_str(), "w");
    ASSERT_NE(holder, nullptr);
    // It waits for the lock while the probe below holds it for a moment.
    std::fputs(".timeout 10000\nbegin immediate;\nselect 1;\n", holder);
    // The stream is buffered; without the flush the commands could sit in this process and the
    // lock would not be taken.
    std::fflush(holder);
    // Until a writer of its own meets the lock.
    for (int i = 0; i < 500; ++i)
    {
        if (fxwtest::Run("sqlite3 '" + folder + "/school.db' 'begin immediate;rollback;' 2>&1")
                .find("locked") != std::string::npos)
            break;
        usleep(10000);
    }
    // The save has to fail as a whole: the checks below want no final picture name, the old
    // database row, and the picture still waiting to be saved.
    EXPECT_THROW(editor->save(), SqliteDb::SqliteError);
    std::fputs("rollback;\n.quit\n", holder);
    // pclose waits for the shell to end, so the lock is gone before the save is tried again.
    pclose(holder);
    EXPECT_FALSE(fs::exists(images + "/photo.jpg"));
    EXPECT_EQ(tempFiles().size(), 1u);
    EXPECT_EQ(sql("select _filename_ from Images where _key_='" + key + "'"), before);
    EXPECT_TRUE(editor->edits().modified & RecordEdits::NewImage);
    // Saved again, the picture takes the file's own name, not "photo(1).jpg".
    editor->save();
    EXPECT_EQ(sql("select _filename_ from Images where _key_='" + key + "'"), "photo.jpg");
    EXPECT_EQ(ReadAll(images + "/photo.jpg"), ReadAll(scratch / "photo.jpg"));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(RecordEditing, ASaveKilledAtAnyMomentLeavesTheStudentWhollyOldOrNew)
{
    const std::string key = view->keys[0];
    const std::string photo = ReadAll(scratch / "photo.jpg");
    // First name and picture name come from one query, so they belong to the same moment. A
    // half-done save would show up as a new name beside an old picture, or the other way round.
    auto state = [&]
    {
        return sql("select s.First||'|'||coalesce(i._filename_,'') from Subjects s left join Images i on "
                   "i._key_=s._key_ where s._key_='" +
                   key + "'");
    };
    // The files of the images folder that no row names.
    auto unnamed = [&]
    {
        // Line breaks around the whole list and around the searched name make sure that whole
        // names are compared: "a.jpg" is not found inside "aa.jpg".
        std::string named = "\n" + sql("select _filename_ from Images where _filename_ is not null") + "\n";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(images))
        {
            const std::string name = entry.path().filename().string();
            if (named.find("\n" + name + "\n") == std::string::npos)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // One viewer of its own in a child process: it shows the student, takes a new picture and a
    // new first name, says it is about to save ("r"), saves, and says so ("s").
    auto saveInChild = [&](const std::string& first, int pipeEnd)
    {
        try
        {
            auto own = std::make_shared<SqliteDb>();
            own->connect(folder + "/school.db");
            DbInterface access(*own, images, folder + "/templates", folder + "/graphics");
            FakeView ownView(access, GridFieldsOf(access.subjectColumns()));
            RecordEditor ownEditor(access, ownView, [] { return int64_t(0); });
            ownView.editor = &ownEditor;
            ownView.reloadList();
            const auto row = std::find(ownView.keys.begin(), ownView.keys.end(), key) - ownView.keys.begin();
            ownView.click(long(row));
            ownEditor.setImageFromFile(scratch / "photo.jpg");
            ownView.grid.setText(1, 0, first);
            ownEditor.markModified(RecordEdits::Values);
            // Once "r" is out the parent may start timing or kill, so the picture and the name
            // have to be ready before it. "s" goes out after a complete save.
            if (::write(pipeEnd, "r", 1) != 1 || ownEditor.saveChanges(false) != RecordEditor::Saved ||
                ::write(pipeEnd, "s", 1) != 1)
                _exit(2);
        }
        catch (...)
        {
            _exit(3);
        }
        _exit(0);
    };
    struct Run
    {
        pid_t child;
        int from;
    };
    // Starts a child and returns when its "r" has arrived, so the time that follows covers the
    // save and not the opening of the database.
    auto start = [&](const std::string& first)
    {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(ends[0]);
            saveInChild(first, ends[1]);
        }
        ::close(ends[1]);
        char c = 0;
        EXPECT_EQ(::read(ends[0], &c, 1), 1);
        return Run{child, ends[0]};
    };
    // Ends a run: kills the child after the delay if asked to, waits for it, and then does what a
    // new start of the viewer would do. The order matters, as the recovery must find the child
    // gone and no longer holding its files.
    auto finish = [&](const Run& run, bool kill, long delayMicros)
    {
        if (kill)
        {
            if (delayMicros > 0)
                usleep(useconds_t(delayMicros));
            ::kill(run.child, SIGKILL);
        }
        int status = 0;
        ::waitpid(run.child, &status, 0);
        ::close(run.from);
        // The next start of the viewer finishes or undoes what the killed one left.
        auto own = std::make_shared<SqliteDb>();
        own->connect(folder + "/school.db");
        DbInterface access(*own, images, folder + "/templates", folder + "/graphics");
        RecoverPictureSaves(access);
        // The child's wait status: 0 for a complete save. The kill rounds ignore it, since a child
        // may have finished before the signal came.
        return status;
    };

    // How long a save takes here, from the unkilled saves of three rounds.
    long saveMicros = 0;
    for (int round = 0; round < 3; ++round)
    {
        const Run run = start("Timed" + std::to_string(round));
        const auto begin = std::chrono::steady_clock::now();
        char c = 0;
        // Waits for the "s", so the measured time ends with the save itself. The slowest of three
        // rounds is kept.
        EXPECT_EQ(::read(run.from, &c, 1), 1);
        saveMicros = std::max<long>(saveMicros, long(std::chrono::duration_cast<std::chrono::microseconds>(
                                                         std::chrono::steady_clock::now() - begin)
                                                         .count()));
        EXPECT_EQ(finish(run, false, 0), 0);
        // "Timed0" is six characters, the part of the state before the bar. This shows that an
        // undisturbed save works before any is killed.
        EXPECT_EQ(state().substr(0, 6), "Timed" + std::to_string(round));
    }
    // At least 40 kills at random moments within twice a save's time; on a machine that
    // happens to be slower or faster meanwhile the span grows or shrinks until both outcomes
    // were seen.
    std::mt19937 random(20261228);
    long span = 2 * saveMicros;
    int old = 0, whole = 0, round = 0;
    // Runs at least 40 rounds, and up to 120 while one of the two outcomes is still missing.
    for (; round < 120 && (round < 40 || old == 0 || whole == 0); ++round)
    {
        // From round 10 on, if no save has finished the kills come too early and the span doubles,
        // to 2 seconds at most. If none was cut off they come too late and it halves, down to 1
        // microsecond. A save of 3000 us starts with a span of 6000, which then becomes 12000 or
        // 3000.
        if (round >= 10 && whole == 0)
            span = std::min(span * 2, 2000000L);
        else if (round >= 10 && old == 0)
            span = std::max(span / 2, 1L);
        const std::string first = "Killed" + std::to_string(round);
        SCOPED_TRACE(first);
        // Taken before the child starts, because each wholly saved round changes the student for
        // the next.
        const std::string before = state();
        std::vector<std::string> expected = unnamed();
        finish(start(first), true, std::uniform_int_distribution<long>(0, span)(random));
        EXPECT_EQ(sql("PRAGMA integrity_check"), "ok");
        const std::string after = state();
        if (after == before)
            ++old;
        else
        {
            ++whole;
            // The bar is part of the comparison, so the whole first name has to match and not just
            // its beginning. From here on the picture must be the new one, complete to the last
            // byte.
            ASSERT_EQ(after.substr(0, first.size() + 1), first + "|");
            EXPECT_EQ(ReadAll(images + "/" + after.substr(first.size() + 1)), photo);
            // The picture the student had before is no one's now, as after any save.
            expected.push_back(before.substr(before.find('|') + 1));
            std::sort(expected.begin(), expected.end());
        }
        // After the recovery there may be no temporary file and no unclaimed final name beyond
        // those that were there before.
        EXPECT_EQ(unnamed(), expected);
    }
    std::printf("a save takes about %ld us; of %d saves killed at random moments, %d left the student as "
                "it was, %d wholly saved\n",
                saveMicros, round, old, whole);
    // Without both outcomes the kills would not have fallen on both sides of the commit, and the
    // checks above would show little.
    EXPECT_GT(old, 0);
    EXPECT_GT(whole, 0);
}

TEST_F(RecordEditing, AStartTidiesWhatAnEndedViewerLeftAndNothingAViewerHolds)
{
    const std::string named = sql("select _filename_ from Images where _key_='" + view->keys[3] + "'");
    // Left by a viewer that ended: a new picture never saved; a save cut off before its commit
    // (two names of one file, the final one named by no one); one cut off after it.
    fxwtest::WriteFile(images + "/~LEFT001.jpg", "never saved");
    fxwtest::WriteFile(images + "/~LEFT002.jpg", "not committed");
    // A hard link: both names stand for one file, and no student names "uncommitted.jpg". The save
    // did not count, so both names have to go.
    ASSERT_EQ(::link((images + "/~LEFT002.jpg").c_str(), (images + "/uncommitted.jpg").c_str()), 0);
    fxwtest::WriteFile(images + "/committed.jpg", "committed");
    // Here a student does name the final file, so the save counts. Taking away "~LEFT003.jpg"
    // leaves the content in place, since the other name still holds it.
    ASSERT_EQ(::link((images + "/committed.jpg").c_str(), (images + "/~LEFT003.jpg").c_str()), 0);
    sql("update Images set _filename_='committed.jpg' where _key_='" + view->keys[1] + "'");
    // Not to be touched: a file of the temporary form that a student names, one that is no
    // viewer's, and the new picture that this viewer holds.
    fxwtest::WriteFile(images + "/~NAMED01.jpg", "a student's");
    sql("update Images set _filename_='~NAMED01.jpg' where _key_='" + view->keys[2] + "'");
    fxwtest::WriteFile(images + "/~notours.jpg", "someone else's");
    view->click(4);
    editor->setImageFromFile(scratch / "photo.jpg");
    // The six are ~LEFT001 to ~LEFT003, ~NAMED01, ~notours and the picture this viewer has just
    // taken.
    ASSERT_EQ(tempFiles().size(), 6u);

    // The answer counts the removed names: the three ~LEFT files and uncommitted.jpg.
    EXPECT_EQ(RecoverPictureSaves(*db), 4);
    for (const char* gone : {"~LEFT001.jpg", "~LEFT002.jpg", "uncommitted.jpg", "~LEFT003.jpg"})
        EXPECT_FALSE(fs::exists(images + "/" + gone)) << gone;
    EXPECT_EQ(ReadAll(images + "/committed.jpg"), "committed");
    EXPECT_EQ(ReadAll(images + "/~NAMED01.jpg"), "a student's");
    EXPECT_EQ(ReadAll(images + "/~notours.jpg"), "someone else's");
    EXPECT_TRUE(fs::exists(images + "/" + named));
    ASSERT_EQ(tempFiles().size(), 3u);
    // Saving after the tidying shows that the waiting picture was still usable. It leaves its
    // temporary name, and ~NAMED01 and ~notours remain.
    editor->save();
    EXPECT_EQ(tempFiles().size(), 2u);
    EXPECT_EQ(ReadAll(images + "/photo.jpg"), ReadAll(scratch / "photo.jpg"));
}

TEST_F(RecordEditing, TextStillInTheCellEditorIsAskedForBeforeTheStudentIsLeft)
{
    using A = RecordView::Answer;
    // Three ways out of a student, each of which must first bring the text from the open cell into
    // the grid. Otherwise the editor would see no change and the typed text would be lost without
    // a question.
    const struct
    {
        const char* leaving;
        std::function<void()> leave;
    } ways[] = {
        {"another student", [this] { view->click(4); }},
        {"another class", [this] { editor->leaveRecord(); }},
        {"Refresh", [this] { editor->beforeReload(); }},
    };
    for (const auto& way : ways)
        for (A answer : {A::Yes, A::No})
        {
            SCOPED_TRACE(std::string(way.leaving) + (answer == A::Yes ? ": Yes" : ": No"));
            editor->clearRecord();
            view->click(0);
            const std::string key = view->keys[0];
            // Read anew for each round, because every Yes stores a longer name for the same
            // student.
            const std::string before = sql("select First from Subjects where _key_='" + key + "'");
            const std::string typed = before + "-typed";
            // Row 1 with text that has not reached the grid yet. No markModified() follows, unlike
            // in the other tests: the editor has to notice the change by itself.
            view->cellEdit = {{1, typed}};
            view->saveQuestions = 0;
            view->answers = {answer};
            way.leave();
            EXPECT_EQ(view->saveQuestions, 1);
            EXPECT_FALSE(view->cellEdit) << "the edit was ended";
            EXPECT_EQ(sql("select First from Subjects where _key_='" + key + "'"),
                      answer == A::Yes ? typed : before);
            EXPECT_FALSE(editor->modified());
        }
    // Refresh with Cancel keeps the student and the typed text.
    editor->clearRecord();
    view->click(0);
    view->cellEdit = {{1, "Kept"}};
    view->answers = {A::Cancel};
    // false tells the caller not to reload. The open cell has been ended all the same, so the text
    // now stands in the grid and counts as a change.
    EXPECT_FALSE(editor->beforeReload());
    EXPECT_TRUE(editor->modified());
    EXPECT_EQ(view->grid.text(1, 0), "Kept");
}
