/*
 * Runs the life of one shown student record: it is loaded from the database's subjects, marked as
 * changed, saved or dropped, and left for another. The state is m_edits together with m_key; an
 * empty key on a shown record means a student not yet inserted. The window's commands go through
 * saveChanges and act on its code, with Cancelled meaning that the command must stop. Open cell
 * text reaches the grid's values only through endGridEditing, so the checks for changes call that
 * first. After a list refill, listRefilled finds the record again by key, because row numbers
 * shift.
 */
#include "folidex/window/RecordEditor.h"

#include "folidex/window/PendingPicture.h"
#include "folidex/window/ViewerGlobals.h"
#include "folidex/window/WindowLogInternal.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <sys/stat.h>

// The key and the decoded picture lie outside this struct, so clearView and showRow have to set
// them as well.
void RecordEdits::reset()
{
    shown = false;
    row = -1;
    modified = 0;
    pendingImageFile.discard();
}

// The steady clock doesn't jump when the system time is set, so differences between two calls are
// reliable; a single value is no time of day.
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The database and the view are held by reference and must outlive the editor.
RecordEditor::RecordEditor(DbInterface& db, RecordView& view, std::function<int64_t()> clock)
    : m_db(db), m_view(view), m_clock(std::move(clock))
{
}

std::optional<std::string> RecordEditor::shownKey() const
{
    if (!m_edits.shown)
        return std::nullopt;
    return m_key;
}

bool RecordEditor::studentShown() const
{
    if (!m_edits.shown)
        return false;
    // A valid row number is not enough: after a list change it may belong to another student, so
    // the key is compared too.
    if (rowValid(m_edits.row))
        return m_view.rowKeys()[size_t(m_edits.row)] == m_key;
    return m_edits.row == -1 && m_edits.modified != 0;
}

void RecordEditor::updateTools()
{
    m_view.enableSaveCancel(m_edits.shown && m_edits.modified != 0);
}

void RecordEditor::clearView(bool editable)
{
    m_image.reset();
    m_view.showImage(nullptr);
    // Reset before the cell editing ends: with shown already false, a markModified raised by that
    // is ignored. The editing in turn ends before the values are cleared, or its text would land
    // in the emptied grid.
    m_edits.reset();
    m_key.clear();
    m_view.endGridEditing();
    m_view.gridValues().clear();
    m_view.enableGrid(editable);
    m_view.enableImageTools(editable);
    m_view.enableSaveCancel(false);
}

void RecordEditor::clearRecord()
{
    clearView(false);
}

// The row comes by value, so callers can pass m_edits.row although the reset below sets that to
// -1. A row outside the list or a key no longer among the subjects empties the view and gives
// false; a picture that fails to load only warns, and the result is still true.
bool RecordEditor::showRow(long row)
{
    if (!rowValid(row))
    {
        clearRecord();
        return false;
    }
    const std::string key = m_view.rowKeys()[size_t(row)];
    // The local shared_ptr keeps the map alive, and with it the iterator found, while the picture
    // is loaded.
    const std::shared_ptr<DbInterface::Subjects> subjects = m_db.subjects();
    const auto found = subjects ? subjects->find(key) : DbInterface::Subjects::iterator();
    if (!subjects || found == subjects->end())
    {
        clearRecord();
        return false;
    }
    std::string error;
    try
    {
        m_image.reset();
        m_view.showImage(nullptr);
        m_edits.reset();
        m_view.endGridEditing();
        GridValues& values = m_view.gridValues();
        values.clear();
        // The picture is decoded at the pane's scale where the engine can (a JPEG at a reduced
        // scale).
        int width = 0, height = 0;
        m_view.paneSize(width, height);
        SubjectImageLoader loader(&m_db);
        // The pane may have no size yet, so at least one pixel each way is asked for.
        m_image = loader.loadImage(key, error, std::max(width, 1), std::max(height, 1));
        m_view.showImage(m_image);
        for (size_t i = 0; i < found->second.values.size(); ++i)
            values.setValue(int(i), found->second.values[i]);
        m_view.enableGrid(true);
        m_view.enableImageTools(true);
        m_view.enableSaveCancel(false);
        m_edits.shown = true;
        m_edits.row = row;
        m_key = key;
    }
    catch (...)
    {
        // A failure halfway would leave the values of one student beside the key of another, so
        // the view is emptied before the error passes on.
        clearRecord();
        throw;
    }
    if (!m_image)
    {
        pw::DebugLine(kWindowLog, "picture of %s: %s", key.c_str(), error.c_str());
        m_view.warn(error);
    }
    return true;
}

void RecordEditor::startNewRecord()
{
    m_view.selectRow(-1);
    clearView(true);
    // Set after clearView, which resets it. With no change bit set yet, Save stays disabled and
    // leaving the blank record asks nothing.
    m_edits.shown = true;
    m_view.startEditingFirstCell();
}

void RecordEditor::markModified(unsigned bits)
{
    if (!m_edits.shown)
        return;
    // The mask drops unknown bits: 6 & 5 leaves 4, which is Values.
    m_edits.modified |= bits & RecordEdits::AllBits;
    updateTools();
}

void RecordEditor::clearModified(unsigned bits)
{
    if (!m_edits.shown)
        return;
    m_edits.modified &= ~bits;
    updateTools();
}

// The order matters: the open cell is stored first, since it may be the only change, then the row
// is checked, the user asked and the values validated, before files or the database are touched.
// After any outcome but Saved the change bits remain, and the caller decides whether to drop the
// record.
int RecordEditor::saveChanges(bool prompt)
{
    if (!m_edits.shown)
        return NothingSaved;
    m_view.endGridEditing();
    if (m_edits.modified == 0)
        return NothingSaved;
    const bool isNew = m_key.empty();
    // An update needs the remembered row to hold the same key still; a new record has no row to
    // compare.
    if (!isNew && (!rowValid(m_edits.row) || m_view.rowKeys()[size_t(m_edits.row)] != m_key))
        return RowGone;
    if (prompt)
    {
        switch (m_view.askSave())
        {
        case RecordView::Answer::No:
            return NothingSaved;
        case RecordView::Answer::Cancel:
            return Cancelled;
        case RecordView::Answer::Yes:
            break;
        }
    }
    GridValues& values = m_view.gridValues();
    if (m_edits.modified & RecordEdits::Values)
    {
        const int bad = values.validate();
        if (bad >= 0)
        {
            std::string text = ToUtf8(Tr("The value for %s you entered is not correct."));
            text.replace(text.find("%s"), 2, values.fields()[size_t(bad)].name);
            m_view.warn(text);
            // Reported as Cancelled, so that the calling command stops and the user can correct
            // the value.
            return Cancelled;
        }
    }
    // The new picture gets its final name as a second name of its file, which the commit
    // keeps and a failure takes away again (PictureInPlace).
    std::optional<PictureInPlace> placed;
    Db::SubjectImage picture;
    if (m_edits.modified & RecordEdits::NewImage)
    {
        if (m_image)
            m_image->releaseFile();
        const std::string& target = m_edits.pendingImageFile.targetPath();
        placed.emplace(m_edits.pendingImageFile.path(), target.substr(target.rfind('/') + 1));
        picture = Db::SubjectImage(placed->name());
    }
    const Db::SubjectImage* image = placed ? &picture : nullptr;
    // A null pointer stands for a part that was not changed. With modified at 1 only the picture
    // is passed, with 4 only the values, with 5 both.
    const VariantList* list = (m_edits.modified & RecordEdits::Values) ? &values.values() : nullptr;
    // One commit: on a failure nothing was written and the picture waits under its temporary
    // name again.
    if (isNew)
    {
        const std::string folder = m_view.selectedClassKey().value_or(std::string());
        std::string newKey;
        m_db.insertSubject(newKey, folder.empty() ? nullptr : &folder, image, list);
        // Kept, so that the list shows the new student selected and a further save updates it.
        m_key = newKey;
    }
    else
        m_db.updateSubject(m_key, nullptr, image, list);
    if (placed)
    {
        // Reached only once the database call has returned. An exception before this leaves the
        // pending file with the record, so the save can be tried again.
        placed->commit();
        m_edits.pendingImageFile.release();
    }
    clearModified(RecordEdits::AllBits);
    return Saved;
}

void RecordEditor::setImageFromFile(const std::string& path)
{
    if (!m_edits.shown)
        return;
    TempFile file;
    file.createFor(m_db.imagesDir(), path);
    file.copyFrom(path);
    // Closed before it is handed on, as the picture is then decoded from the file's path.
    file.close();
    setImageFromTempFile(file);
}

void RecordEditor::setImageFromTempFile(TempFile& file)
{
    if (!m_edits.shown)
        return;
    int width = 0, height = 0;
    m_view.paneSize(width, height);
    auto image = std::make_shared<Image>();
    // Decoded before the record is touched, so that a file that is no image leaves the shown
    // picture and the pending one as they were.
    if (!image->loadFileFitted(file.path(), std::max(width, 1), std::max(height, 1)))
        throw std::runtime_error(ToUtf8(Tr("That doesn't look like a valid image file.")));
    m_image = image;
    m_view.showImage(m_image);
    // The previous pending picture, now in `file`, is deleted.
    m_edits.pendingImageFile.swap(file);
    file.discard();
    // Held under a shared lock while it waits: a viewer that starts meanwhile leaves it alone
    // (RecoverPictureSaves).
    m_edits.pendingImageFile.lockAgainstWriters();
    markModified(RecordEdits::NewImage);
}

void RecordEditor::newStudent()
{
    switch (saveChanges(true))
    {
    case Cancelled:
        return;
    case Saved:
        // Cleared before the reload, so that a refill finds no shown student to select again.
        // save() does without this, because there the student should stay shown.
        clearRecord();
        m_view.reloadList();
        break;
    default:
        break;
    }
    startNewRecord();
}

void RecordEditor::save()
{
    if (saveChanges(false) == Saved)
        m_view.reloadList();
}

void RecordEditor::cancelChanges()
{
    // Reading the row again drops the changes and the pending picture. For a new student the row
    // is -1, which empties the view.
    showRow(m_edits.row);
}

bool RecordEditor::mayClose()
{
    // Declining the save also allows closing; only Cancelled keeps the window open.
    return saveChanges(true) != Cancelled;
}

bool RecordEditor::saveBeforeMobile()
{
    // Unlike saveBeforePrint, this leaves the record shown, and after a No its changes are still
    // there too.
    const int code = saveChanges(true);
    if (code == Cancelled)
        return false;
    if (code == Saved)
        m_view.reloadList();
    return true;
}

bool RecordEditor::saveBeforePrint()
{
    m_view.endGridEditing();
    if (!modified())
        return true;
    const int code = saveChanges(true);
    if (code == Cancelled)
        return false;
    // Drops the changes after a No as well, so printing starts with no edited record on screen.
    clearRecord();
    if (code == Saved)
        m_view.reloadList();
    return true;
}

bool RecordEditor::leaveRecord()
{
    // A cell still being edited holds a change too.
    m_view.endGridEditing();
    if (!modified())
        return true;
    if (saveChanges(true) == Cancelled)
        return false;
    clearRecord();
    return true;
}

bool RecordEditor::beforeReload()
{
    m_view.endGridEditing();
    if (!modified())
        return true;
    const int code = saveChanges(true);
    if (code == Cancelled)
        return false;
    // Declined: the student is shown as stored (a new one is no longer shown).
    if (code != Saved)
        showRow(m_edits.row);
    return true;
}

bool RecordEditor::beforeTransfer(const std::vector<std::string>& keys)
{
    m_view.endGridEditing();
    // A new student has an empty key and so can't be among the keys transferred.
    if (!modified() || m_key.empty() || std::find(keys.begin(), keys.end(), m_key) == keys.end())
        return true;
    return leaveRecord();
}

void RecordEditor::itemSelected()
{
    const long row = m_view.focusedOrSelectedRow();
    // The toolkit also tells of a focus that comes with no selected row (while the list is
    // filled again): that chooses no student.
    if (m_view.selectingProgrammatically() || row < 0)
        return;
    if (m_edits.shown)
    {
        if (row == m_edits.row)
            return;
        // The text of a cell still being edited belongs to the shown student: it is stored
        // (and marks the record changed) before the student is left.
        m_view.endGridEditing();
        if (m_edits.modified != 0)
        {
            const int64_t now = m_clock();
            // Within half a second of a cancelled prompt the old row is selected again without
            // asking: cancelled at 10000, an event at 10300 is swallowed, one at 10500 asks anew.
            // Zero means no prompt was cancelled.
            if (m_lastCancelledPrompt != 0 && now - m_lastCancelledPrompt < 500)
            {
                m_view.selectRow(m_edits.row);
                return;
            }
            int code = NothingSaved;
            try
            {
                code = saveChanges(true);
            }
            catch (...)
            {
                // The record stays shown with its changes, and so does its row.
                m_view.selectRow(m_edits.row);
                throw;
            }
            if (code == Cancelled)
            {
                m_view.selectRow(m_edits.row);
                // The clock is read again here, as the time the prompt stood open must not count
                // towards the half second.
                m_lastCancelledPrompt = m_clock();
                return;
            }
            if (code == Saved)
            {
                clearRecord();
                m_view.reloadList();
            }
        }
    }
    m_lastCancelledPrompt = 0;
    showRow(row);
}

// Works on the selected rows, or on the shown student when none is selected. If rows are selected
// but the shown student is not among them, it only beeps, so a record on screen is never passed
// over for others unnoticed.
void RecordEditor::deleteStudents()
{
    const bool shown = studentShown();
    const std::string shownKey = shown ? m_key : std::string();
    std::vector<std::string> keys;
    const std::vector<long> rows = m_view.selectedRows();
    if (rows.empty())
    {
        if (!shownKey.empty())
            keys.push_back(shownKey);
    }
    else
    {
        for (long row : rows)
            if (rowValid(row) && !m_view.rowKeys()[size_t(row)].empty())
                keys.push_back(m_view.rowKeys()[size_t(row)]);
        if (shown && std::find(keys.begin(), keys.end(), shownKey) == keys.end())
        {
            m_view.beep();
            return;
        }
    }
    if (keys.empty())
    {
        // With no key to delete, a changed new student is simply discarded: its row is -1, so
        // showRow empties the view.
        if (shown)
            showRow(m_edits.row);
        else
            m_view.beep();
        return;
    }
    if (m_view.askDelete(keys.size()))
    {
        try
        {
            SubjectImageLoader loader(&m_db);
            for (const std::string& key : keys)
            {
                // The picture file goes with its student, unless it is no plain name of the
                // images folder or another student still shows it.
                std::string picture;
                // The picture's name is asked for before the delete, while the student's entry
                // still exists; the file goes after it, so a failed delete keeps the picture.
                const Db::SubjectImage image = m_db.queryImage(key);
                if (image.kind == 1 && IsPlainFileName(image.fileName) &&
                    !m_db.imageFileNamedByOther(image.fileName, key))
                    picture = loader.imageFilePath(image.fileName);
                m_db.deleteSubject(key);
                if (key == shownKey)
                    clearRecord();
                struct stat st;
                // lstat doesn't follow links, so a symbolic link or a folder under that name is
                // left alone.
                if (!picture.empty() && ::lstat(picture.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    RemoveFile(picture);
            }
        }
        catch (...)
        {
            // Some students may be gone already when a later one fails, so the list is filled
            // again before the error passes on.
            m_view.refillList();
            throw;
        }
    }
    m_view.refillList();
}

void RecordEditor::listRefilled()
{
    if (!m_edits.shown || m_key.empty())
        return;
    const std::vector<std::string>& keys = m_view.rowKeys();
    const auto found = std::find(keys.begin(), keys.end(), m_key);
    if (found == keys.end())
    {
        clearRecord();
        return;
    }
    // If the student moved from row 3 to row 5, the row becomes 5 here; saveChanges would
    // otherwise answer RowGone. Changes not yet saved are kept.
    m_edits.row = long(found - keys.begin());
    m_view.selectRow(m_edits.row);
}

void RecordEditor::reshowIfUnchanged()
{
    // A new record is left out because showRow with its row of -1 would clear it.
    if (m_edits.shown && m_edits.modified == 0 && !m_key.empty())
        showRow(m_edits.row);
}
