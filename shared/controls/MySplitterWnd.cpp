/*
 * Gives a QSplitter row and column sizes that can be saved and restored, and tells the parent
 * about layout changes through WM_NOTIFY. It splits along one axis only: into rows if there is
 * more than one, otherwise into columns. Each row and column keeps an ideal and a minimum size;
 * loading or setting them does not move the panes, so RecalcLayout has to follow. Until the
 * splitter is first shown the ideal sizes are reported as the current ones, and afterwards the
 * real sizes are.
 */
#include "shared/controls/MySplitterWnd.h"

#include "shared/foundation/UiServices.h"
#include "shared/window/Wnd.h"

#include "platform/win/RegistryStore.h"
#include "shared/settings/RegistryProfile.h"
#include "shared/settings/SettingsProfile.h"

#include <algorithm>

namespace
{
// These are the names under which sizes are stored, with the index in place of %1, as in "Row0
// Size". They must stay letter for letter, or saved layouts are no longer found.
const QString kRowSize = QStringLiteral("Row%1 Size");
const QString kRowMinimum = QStringLiteral("Row%1 Minumum");
const QString kColumnSize = QStringLiteral("Col%1 Size");
const QString kColumnMinimum = QStringLiteral("Col%1 Minumum");

RegistryProfile ProgramProfile()
{
    return RegistryProfile(RegistryStore::ForApplication(ApplicationName().toStdU16String()));
}
} // namespace

CMySplitterWnd::CMySplitterWnd(int rows, int columns, QWidget* parent, UINT id)
    : QSplitter(rows > 1 ? Qt::Vertical : Qt::Horizontal, parent), m_id(id),
      m_rows(size_t(std::max(rows, 1))), m_columns(size_t(std::max(columns, 1)))
{
    setObjectName(QStringLiteral("splitter%1").arg(id));
    // Dragging a handle cannot shrink a pane to nothing; it stops at the pane's minimum.
    setChildrenCollapsible(false);
    const int panes = SplitsRows() ? GetRowCount() : GetColumnCount();
    // Placeholders give each index a widget, so minimum sizes can be set before SetPane supplies
    // the real panes.
    for (int i = 0; i < panes; ++i)
        addWidget(new QWidget(this));
    QObject::connect(this, &QSplitter::splitterMoved, this, [this](int, int) { NotifyParent(); });
}

void CMySplitterWnd::SetPane(int row, int column, QWidget* pane)
{
    const int index = PaneIndex(row, column);
    if (index < 0 || index >= count() || !pane)
        return;
    QWidget* old = widget(index);
    // Without this check, setting the same pane twice would delete it below.
    if (old == pane)
        return;
    // The sizes are taken before the exchange and put back after it, so the new pane gets the room
    // of the old one. The old pane is deleted, and pointers to it become invalid.
    const QList<int> sizesBefore = sizes();
    replaceWidget(index, pane);
    delete old;
    setSizes(sizesBefore);
}

QWidget* CMySplitterWnd::GetPane(int row, int column) const
{
    return widget(PaneIndex(row, column));
}

void CMySplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    if (row < 0 || row >= GetRowCount())
        return;
    // The ideal size waits for RecalcLayout, but the minimum applies to the widget at once. A
    // negative minimum is stored as given and counts as 0 for the widget. On the axis that is not
    // split, the values are only stored.
    m_rows[size_t(row)] = Info{ideal, minimum};
    if (SplitsRows())
        widget(row)->setMinimumHeight(std::max(minimum, 0));
}

void CMySplitterWnd::SetColumnInfo(int column, int ideal, int minimum)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    m_columns[size_t(column)] = Info{ideal, minimum};
    if (!SplitsRows())
        widget(column)->setMinimumWidth(std::max(minimum, 0));
}

void CMySplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    current = minimum = 0;
    if (row < 0 || row >= GetRowCount())
        return;
    // Before the first show the ideal is returned, so saving a splitter that was never shown
    // writes back the sizes it was given. Later a split row reports its own size and an unsplit
    // one the full height.
    current = !m_shown ? m_rows[size_t(row)].ideal : SplitsRows() ? sizes().value(row) : height();
    minimum = m_rows[size_t(row)].minimum;
}

void CMySplitterWnd::GetColumnInfo(int column, int& current, int& minimum) const
{
    current = minimum = 0;
    if (column < 0 || column >= GetColumnCount())
        return;
    current = !m_shown ? m_columns[size_t(column)].ideal : SplitsRows() ? width() : sizes().value(column);
    minimum = m_columns[size_t(column)].minimum;
}

BOOL CMySplitterWnd::LoadRowSizes(SettingsProfile& profile, const QString& section)
{
    for (int r = 0; r < GetRowCount(); ++r)
    {
        const int size = profile.GetProfileInt(section, kRowSize.arg(r), -1);
        const int minimum = profile.GetProfileInt(section, kRowMinimum.arg(r), -1);
        // -1 is the default for a missing entry, so a stored -1 also counts as missing. Rows read
        // before the gap keep their new values although the result is FALSE.
        if (size == -1 || minimum == -1)
            return FALSE;
        SetRowInfo(r, size, minimum);
    }
    for (int c = 0; c < GetColumnCount(); ++c)
    {
        const int size = profile.GetProfileInt(section, kColumnSize.arg(c), -1);
        const int minimum = profile.GetProfileInt(section, kColumnMinimum.arg(c), -1);
        if (size == -1 || minimum == -1)
            return FALSE;
        SetColumnInfo(c, size, minimum);
    }
    return TRUE;
}

void CMySplitterWnd::SaveRowSizes(SettingsProfile& profile, const QString& section) const
{
    int current = 0;
    int minimum = 0;
    for (int r = 0; r < GetRowCount(); ++r)
    {
        // The current size is what gets stored, and the next load makes it the ideal.
        GetRowInfo(r, current, minimum);
        profile.WriteProfileInt(section, kRowSize.arg(r), current);
        profile.WriteProfileInt(section, kRowMinimum.arg(r), minimum);
    }
    for (int c = 0; c < GetColumnCount(); ++c)
    {
        GetColumnInfo(c, current, minimum);
        profile.WriteProfileInt(section, kColumnSize.arg(c), current);
        profile.WriteProfileInt(section, kColumnMinimum.arg(c), minimum);
    }
}

BOOL CMySplitterWnd::LoadRowSizes(const QString& section)
{
    RegistryProfile profile = ProgramProfile();
    return LoadRowSizes(profile, section);
}

void CMySplitterWnd::SaveRowSizes(const QString& section) const
{
    RegistryProfile profile = ProgramProfile();
    SaveRowSizes(profile, section);
}

void CMySplitterWnd::RecalcLayout()
{
    const std::vector<Info>& panes = SplitsRows() ? m_rows : m_columns;
    QList<int> ideal;
    for (const Info& info : panes)
        ideal.append(std::max(info.ideal, 0));
    // The last pane takes what is left, as the window's own splitter does.
    const int total = SplitsRows() ? height() : width();
    // With height 300, handles of 5 and ideals 100, 80 and 50, the first two panes use 190 and the
    // last gets 110 instead of its 50. If the others already fill the space, the last gets 0.
    int used = 0;
    for (int i = 0; i + 1 < ideal.size(); ++i)
        used += ideal[i] + handleWidth();
    if (!ideal.isEmpty())
        ideal.back() = std::max(total - used, 0);
    setSizes(ideal);
    // setSizes does not raise splitterMoved, so the parent has to be told here.
    NotifyParent();
}

void CMySplitterWnd::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // Sent after the base class has arranged the panes, so the parent can read the new sizes.
    NotifyParent();
}

void CMySplitterWnd::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    // Not reset on hiding: a splitter that has been shown once keeps reporting real sizes.
    m_shown = true;
}

void CMySplitterWnd::NotifyParent()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // The header is on the stack and valid only until SendMessage returns.
    NMHDR header;
    header.hwndFrom = this;
    header.idFrom = m_id;
    header.code = NotifyLayout;
    SendMessage(parent, WM_NOTIFY, WPARAM(m_id), LPARAM(&header));
}
