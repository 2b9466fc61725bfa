// The editing of one student in the main window's "Details" box without the window: which
// student is shown, what was changed (values, a new picture waiting in a temporary file), the
// save prompt and its callers, and deleting students. The window implements RecordView.
#pragma once

#include "folidex/data/DbInterface.h"
#include "folidex/data/Image.h"
#include "folidex/data/TempFile.h"
#include "folidex/window/GridValues.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The edit state of the record view.
struct RecordEdits
{
    enum : unsigned
    {
        NewImage = 1, // a new picture waits in the pending file
        Values = 4,   // values were edited
        AllBits = 5,
    };
    bool shown = false;
    /// The list row of the shown student; -1 for a new student not yet saved.
    long row = -1;
    unsigned modified = 0;
    /// The newly chosen or acquired picture, in the images folder under a temporary name.
    TempFile pendingImageFile;

    /// Nothing shown, nothing changed; the pending picture file is deleted.
    void reset();
};

/// What the record editing needs of the window.
class RecordView
{
public:
    enum class Answer
    {
        Yes,
        No,
        Cancel,
    };
    virtual ~RecordView() = default;

    /// The student key of every list row, in row order.
    virtual const std::vector<std::string>& rowKeys() const = 0;
    virtual long focusedOrSelectedRow() const = 0;
    virtual std::vector<long> selectedRows() const = 0;
    virtual bool selectingProgrammatically() const = 0;
    /// Selects a row without a prompt; -1 takes the selection and focus from the first
    /// selected row.
    virtual void selectRow(long row) = 0;
    /// The key of the class chosen in the tree (empty for "All"); none when nothing is chosen.
    virtual std::optional<std::string> selectedClassKey() const = 0;
    /// Reads the students of the chosen class again and fills the list.
    virtual void reloadList() = 0;
    /// Fills the list again from the students read, keeping the order.
    virtual void refillList() = 0;

    virtual GridValues& gridValues() = 0;
    /// Ends cell editing: the edited text goes into the grid's value.
    virtual void endGridEditing() = 0;
    /// Shows the grid's values again and enables or disables the grid and its editing.
    virtual void enableGrid(bool on) = 0;
    virtual void startEditingFirstCell() = 0;
    /// Null empties the image pane.
    virtual void showImage(const ImagePtr& image) = 0;
    /// The image pane's size in pixels (what a picture is decoded for).
    virtual void paneSize(int& width, int& height) const = 0;
    /// Select image file and Acquire.
    virtual void enableImageTools(bool on) = 0;
    /// Save and Cancel changes.
    virtual void enableSaveCancel(bool on) = 0;

    /// "Do you want to save your changes?" with Yes, No and Cancel.
    virtual Answer askSave() = 0;
    /// The question before deleting `count` students: true for Yes.
    virtual bool askDelete(size_t count) = 0;
    virtual void warn(const std::string& text) = 0;
    virtual void beep() = 0;
};

/// Milliseconds of the system's steady clock.
int64_t SteadyMilliseconds();

class RecordEditor
{
public:
    /// The outcomes of saveChanges.
    enum SaveCode
    {
        RowGone = 0,
        Saved = 4,
        NothingSaved = 8,
        Cancelled = 16,
    };

    RecordEditor(DbInterface& db, RecordView& view, std::function<int64_t()> clock = SteadyMilliseconds);

    bool showRow(long row);
    void clearRecord();
    void startNewRecord();
    void markModified(unsigned bits);
    void clearModified(unsigned bits);
    /// Writes the shown record's changes, asking first when `prompt`; a SaveCode. A database
    /// error passes on with the record still shown and modified.
    int saveChanges(bool prompt);

    /// The picture of the shown record becomes a copy of the image file at `path`, kept in the
    /// images folder under a temporary name until the record is saved (then under the file's
    /// own name, or "name(1).ext" ... when that is taken). Throws "That doesn't look like a
    /// valid image file." when it does not load, the system's error when it cannot be copied;
    /// the record and its pending picture stay as they were then. Does nothing while no record
    /// is shown.
    void setImageFromFile(const std::string& path);
    /// The same for a picture already in a temporary file of the images folder (with its target
    /// name): on success the record takes the file over and `file` is left empty.
    void setImageFromTempFile(TempFile& file);

    // The commands and events of the window.
    void newStudent();
    void save();
    void cancelChanges();
    /// Before the window closes: false keeps it open.
    bool mayClose();
    /// Before the phone upload: false stops it.
    bool saveBeforeMobile();
    /// Before printing: false stops it.
    bool saveBeforePrint();
    /// Before another class is chosen, whose list would drop the shown student's changes:
    /// false keeps the class.
    bool leaveRecord();
    /// Before Refresh reads the classes and students again: the save prompt for the shown
    /// student's changes (No shows it as stored); false when the user cancels.
    bool beforeReload();
    /// Before students are moved or copied: when the shown student is among them with unsaved
    /// changes, the save prompt (the move would take it out of the list, a copy would miss the
    /// changes); false when the user cancels.
    bool beforeTransfer(const std::vector<std::string>& keys);
    /// The list's item-focused and item-selected events.
    void itemSelected();
    void deleteStudents();
    /// After the list was filled again: the shown student's row, selected again, or an empty
    /// record view when the student has left the list.
    void listRefilled();
    /// After the students were read again: the shown student read again unless it was changed.
    void reshowIfUnchanged();

    const RecordEdits& edits() const { return m_edits; }
    /// The key of the shown student; none while nothing is shown, empty for a new one.
    std::optional<std::string> shownKey() const;
    /// A record is shown and has changes.
    bool modified() const { return m_edits.shown && m_edits.modified != 0; }
    const ImagePtr& image() const { return m_image; }
    /// A new decoding of the shown picture (the pane grew).
    void replaceImage(ImagePtr image) { m_image = std::move(image); }

private:
    bool rowValid(long row) const { return row >= 0 && size_t(row) < m_view.rowKeys().size(); }
    /// Shown by the rules: an existing student's row, or a new student with changes.
    bool studentShown() const;
    void updateTools();
    void clearView(bool editable);

    DbInterface& m_db;
    RecordView& m_view;
    std::function<int64_t()> m_clock;
    RecordEdits m_edits;
    ImagePtr m_image;
    /// The shown student's key: its row's, or the new student's once it is saved (so that
    /// further saves update it instead of adding another).
    std::string m_key;
    /// When a save prompt was last cancelled (0: none): the second event of the same click
    /// does not ask again.
    int64_t m_lastCancelledPrompt = 0;
};
