// A grid core with a pretend window for the tests: a client size, the notifications it sent,
// the editors it asked for and the scroll steps it posted.
#pragma once

#include "shared/controls/GridCore.h"
#include "shared/foundation/LocaleFunctions.h"

#include <QLocale>

#include <string>
#include <vector>

class TestGrid : public CGridCore
{
public:
    SIZE client{400, 300};
    std::vector<NOTIFY> notifications;
    std::vector<EditorRequest> editors;
    bool focused = true;
    bool editorFocused = false;
    /// Where the auto-scroll timer finds the cursor (client coordinates).
    POINT cursor{-1, -1};

    /// The codes sent since the last call, in order.
    std::vector<int> TakeCodes()
    {
        std::vector<int> codes;
        for (const NOTIFY& n : notifications)
            codes.push_back(n.code);
        notifications.clear();
        return codes;
    }

    /// rows × cols cells with `fixedRows`/`fixedCols` headings, each non-fixed cell holding
    /// "r,c"; rows 20 pixels high and columns 50 wide.
    void Build(int rows, int cols, int fixedRows = 1, int fixedCols = 1)
    {
        SetDefaultRowHeight(20);
        SetDefaultColumnWidth(50);
        SetColumnCount(cols);
        SetRowCount(rows);
        SetFixedRowCount(fixedRows);
        SetFixedColumnCount(fixedCols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                SetItemText(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
        notifications.clear();
    }

    using CGridCore::SetCaptureMouse;

protected:
    bool HasWindow() const override { return true; }
    SIZE GetClientSize() const override { return client; }
    intptr_t DeliverNotify(const NOTIFY& notify) override
    {
        notifications.push_back(notify);
        return 0;
    }
    void StartEditor(const EditorRequest& request) override { editors.push_back(request); }
    bool HasKeyboardFocus() const override { return focused; }
    bool HasEditorFocus() const override { return editorFocused; }
    void EndEditing() override { editorFocused = false; }
    POINT GetCursorClientPos() const override { return cursor; }
};

/// Sets Qt's default locale for the life of the object.
class PinnedLocale
{
public:
    explicit PinnedLocale(const char* name) : m_previous(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ResetLocaleCaches();
    }
    ~PinnedLocale()
    {
        QLocale::setDefault(m_previous);
        ResetLocaleCaches();
    }

private:
    QLocale m_previous;
};
