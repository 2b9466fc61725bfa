// The window as the record editing sees it, for the tests and the helpers that drive the record
// editing without a window.
#pragma once

#include "folidex/window/RecordEditor.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fxwtest
{
/// The window as the record editing sees it: the list's rows, its selection, the grid's values
/// and the answers the user gives, all recorded.
class FakeView : public RecordView
{
public:
    FakeView(DbInterface& db, const GridFields& fields) : db(db), grid(fields) {}

    const std::vector<std::string>& rowKeys() const override { return keys; }
    long focusedOrSelectedRow() const override { return focused; }
    std::vector<long> selectedRows() const override { return selected; }
    bool selectingProgrammatically() const override { return false; }
    void selectRow(long row) override { selections.push_back(row); }
    std::optional<std::string> selectedClassKey() const override { return classKey; }
    void reloadList() override
    {
        db.querySubjects(classKey.value_or(""));
        refillList();
        editor->reshowIfUnchanged();
    }
    void refillList() override
    {
        keys.clear();
        for (const auto& [key, subject] : *db.subjects())
            keys.push_back(key);
        editor->listRefilled();
    }
    GridValues& gridValues() override { return grid; }
    /// Ends an open cell edit as the grid does: the text goes into the value and the record
    /// is marked changed (the grid's cell-changed event).
    void endGridEditing() override
    {
        if (!cellEdit)
            return;
        const auto [row, text] = *cellEdit;
        cellEdit.reset();
        grid.setText(row, 0, text);
        editor->markModified(RecordEdits::Values);
    }
    void enableGrid(bool on) override { gridEnabled = on; }
    void startEditingFirstCell() override {}
    void showImage(const ImagePtr& image) override { pane = image; }
    void paneSize(int& width, int& height) const override
    {
        width = 200;
        height = 260;
    }
    void enableImageTools(bool on) override { imageTools = on; }
    void enableSaveCancel(bool on) override { saveCancel = on; }
    Answer askSave() override
    {
        ++saveQuestions;
        Answer answer = answers.empty() ? Answer::Cancel : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    bool askDelete(size_t count) override
    {
        deleteQuestions.push_back(count);
        return deleteAnswer;
    }
    void warn(const std::string& text) override { warnings.push_back(text); }
    void beep() override { ++beeps; }

    /// The user clicks a row: it becomes the only selected and the focused one.
    void click(long row)
    {
        focused = row;
        selected = {row};
        editor->itemSelected();
    }

    DbInterface& db;
    RecordEditor* editor = nullptr;
    /// A cell edit under way (row, text typed), not yet ended.
    std::optional<std::pair<int, std::string>> cellEdit;
    GridValues grid;
    std::vector<std::string> keys;
    long focused = -1;
    std::vector<long> selected;
    std::vector<long> selections;
    std::optional<std::string> classKey = std::string();
    std::deque<Answer> answers;
    int saveQuestions = 0;
    std::vector<size_t> deleteQuestions;
    bool deleteAnswer = true;
    std::vector<std::string> warnings;
    int beeps = 0;
    ImagePtr pane;
    bool gridEnabled = false, imageTools = false, saveCancel = false;
};
} // namespace fxwtest
