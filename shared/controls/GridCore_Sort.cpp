// Sorting the grid's rows: heading-click keys, the in-place shell sort with SwapRows, and the
// row, cell and text comparisons with the numeric-prefix rule and the stable tie-break.
#include "shared/controls/GridCore.h"

#include "shared/controls/GridCellValues.h"

#include <QCollator>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <optional>

using namespace grid;

namespace
{

int Sign(long long v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

int SignD(double v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The collation of the user's locale (Qt's default locale), case-insensitive; made again when
// the default locale changes.
// Each collation Collator() makes, on any thread, takes the next number; the kept sort keys are
// checked against the number of the one that made them.
std::atomic<unsigned> g_collations{0};
// Number of the collation this thread's collator has now. It stays 0 until the first Collator()
// call on the thread, and numbers given out start at 1.
thread_local unsigned t_collation = 0;

const QCollator& Collator()
{
    thread_local QCollator collator;
    thread_local QString name;
    const QLocale locale;
    // The name is still empty on a thread's first call, which forces the setup. Later calls return
    // the same collator until the default locale has another name.
    if (name != locale.name() || name.isEmpty())
    {
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        name = locale.name();
        // Drawn from the shared counter, so collators of two threads differ in number even for the
        // same locale, and a key made by one is not taken for a key of the other.
        t_collation = ++g_collations;
    }
    return collator;
}

} // namespace

// A column outside the grid, or one whose template doesn't have MaskType set, compares as text.
// The type field counts only together with that mask bit.
int CGridCore::GetColumnCompareType(int col) const
{
    if (col < 0 || col >= GetColumnCount())
        return TypeText;
    const ITEM& cellTemplate = m_columns[size_t(col)].cellTemplate;
    return (cellTemplate.mask & MaskType) ? cellTemplate.type : TypeText;
}

// Without Ctrl the result is one key: a repeated click on the only sorted column turns its
// direction, whatever Shift says, and another column starts ascending, or descending with Shift.
// With Ctrl the list is extended, or turned at its last key.
std::vector<CGridCore::SORTKEY> CGridCore::KeysAfterHeadingClick(std::vector<SORTKEY> keys, int col,
                                                                 bool ctrl, bool shift)
{
    const bool ascending = !shift;
    if (!ctrl)
    {
        if (keys.size() == 1 && keys[0].column == col)
            return {{col, !keys[0].ascending}};
        return {{col, ascending}};
    }
    if (keys.empty())
        return {{col, ascending}};
    if (keys.back().column == col)
    {
        keys.back().ascending = !keys.back().ascending;
        return keys;
    }
    // A column already in the list before the last place cuts the list there. With keys on columns
    // 1, 2, 3, a Ctrl-click on 2 drops 2 and 3 and appends 2 again, giving 1, 2; the direction
    // comes from Shift, not from the dropped key. If the column isn't found, first is the end and
    // nothing is erased.
    const auto first =
        std::find_if(keys.begin(), keys.end(), [col](const SORTKEY& key) { return key.column == col; });
    keys.erase(first, keys.end());
    keys.push_back({col, ascending});
    return keys;
}

// Outside list mode the click selects: everything when it falls in the fixed columns, else the
// column. In list mode it sorts, except on fixed columns, on columns with ColumnNoHeaderSort, or
// with HeaderSort off.
void CGridCore::OnFixedRowClick(CELLID cell)
{
    if (!ListMode)
    {
        m_mouseMode = cell.col < m_fixedCols ? MouseSelectAll : MouseSelectCol;
        OnSelecting(cell);
        return;
    }
    if (!HeaderSort || cell.col < m_fixedCols || (GetColumnFlags(cell.col) & ColumnNoHeaderSort))
        return;
    OnHeaderSortWait(true);
    m_sortKeys = KeysAfterHeadingClick(m_sortKeys, cell.col, IsCtrlHeld(), IsShiftHeld());
    Resort();
    InvalidateGrid();
    OnHeaderSortWait(false);
}

void CGridCore::SortByColumn(int col, bool ascending)
{
    m_sortKeys = {{col, ascending}};
    Resort();
}

// Sorts again by the keys last set, from below the fixed rows; the end of -1 makes SortRows go to
// the last row.
void CGridCore::Resort()
{
    SortRows(m_sortKeys, m_fixedRows, -1);
}

// What one cell compares by: the numeric-prefix key and the collation key of a text, or a typed
// value, with what it was made from, so that a cell keeps it from one sort to the next.
struct grid::CellSortKey
{
    // Holding a copy keeps the string's buffer shared with the cell. A write to the cell's text
    // detaches it into another buffer, so isSharedWith can tell a change without comparing
    // characters.
    QString source; // the cell's stored text
    int type = TypeText;
    bool numericPrefix = false;
    unsigned collation = 0;
    bool empty = false;
    QString prefix;
    // Set for text, string and choice columns only; the comparison dereferences it for just these
    // types.
    std::optional<QCollatorSortKey> text;
    long long integer = 0;
    double number = 0;
};

namespace
{
// One column of a sort: its compare type, flags and direction (1 or -1).
struct SortColumn
{
    int col = 0;
    int type = TypeText;
    bool numericPrefix = false;
    int direction = 1;
    // Borrowed pointers, null until a comparison first needs the row. The key itself belongs to
    // its cell, or to choiceKeys for a choice column or a row without a cell.
    std::vector<const CellSortKey*> keys; // by original row, from the sort's first row
};
} // namespace

// Sorts the rows from first up to, not including, end. It orders row indexes with keys made once
// per cell, then moves the rows in one pass and maps focus and selections to the new places. The
// order matches that of CompareRows, so a change to one comparison needs the same change in the
// other.
void CGridCore::SortRows(const std::vector<SORTKEY>& keys, int first, int end)
{
    NotifyParent(GVN_SORTBEGIN);
    if (end < 0)
        end = GetRowCount(false);
    const int n = end - first;
    // A range with fewer than two rows or reaching outside the grid is left as it is, but the
    // parent still gets GVN_SORTEND for the GVN_SORTBEGIN already sent.
    if (n < 2 || first < 0 || end > int(m_rows.size()))
    {
        NotifyParent(GVN_SORTEND);
        return;
    }
    // The columns in the order CompareRows asks them: the keys, then the tie-break columns.
    std::vector<SortColumn> columns;
    auto add = [&](int col, int direction)
    {
        SortColumn column;
        column.col = col;
        column.type = GetColumnCompareType(col);
        column.numericPrefix = (m_columns[size_t(col)].flags & ColumnNumericPrefix) != 0;
        column.direction = direction;
        column.keys.resize(static_cast<size_t>(n));
        columns.push_back(std::move(column));
    };
    const int cols = GetColumnCount();
    // Keys for columns that don't exist are skipped, since add indexes m_columns unchecked. A
    // sorted column may come up again as a tie-break; it then compares equal once more and changes
    // nothing.
    for (const SORTKEY& key : keys)
        if (key.column >= 0 && key.column < cols)
            add(key.column, key.ascending ? 1 : -1);
    for (int col = m_fixedCols; col < cols; ++col)
        if (!(m_columns[size_t(col)].flags & ColumnNoTieBreak))
            add(col, 1);
    for (int col = 0; col < m_fixedCols && col < cols; ++col)
        if (!(m_columns[size_t(col)].flags & ColumnNoTieBreak))
            add(col, 1);

    const QCollator& collator = Collator();
    // Read after the Collator() call, which may have just made a new collation and changed the
    // number.
    const unsigned collation = t_collation;
    // The keys of choice cells follow their values, not their texts: they live for this sort.
    std::vector<std::shared_ptr<const CellSortKey>> choiceKeys;
    // Gives the key of one cell: the pointer already noted in this sort, else the cell's key from
    // an earlier sort if it still fits, else a new one. It reads by original row number, which
    // holds because no row moves until the sort is done.
    auto keyOf = [&](SortColumn& column, int index) -> const CellSortKey&
    {
        const CellSortKey*& kept = column.keys[size_t(index)];
        if (kept)
            return *kept;
        const int row = first + index;
        const CGridCell* cell = Cell(row, column.col);
        // A text changed since the key was made is another string: the key holds the old one.
        if (cell && column.type != TypeChoice && cell->sortKey &&
            cell->sortKey->source.isSharedWith(cell->text) && cell->sortKey->type == column.type &&
            cell->sortKey->numericPrefix == column.numericPrefix && cell->sortKey->collation == collation)
            return *(kept = cell->sortKey.get());
        auto key = std::make_shared<CellSortKey>();
        key->source = cell ? cell->text : QString();
        key->type = column.type;
        key->numericPrefix = column.numericPrefix;
        key->collation = collation;
        switch (column.type)
        {
        case TypeText:
        case TypeString:
        case TypeChoice:
        {
            const QString text = column.type == TypeChoice ? ChoiceText(GetItemValue(row, column.col),
                                                                        m_columns[size_t(column.col)].choices)
                                                           : GetItemSortText(row, column.col);
            if (column.numericPrefix)
                key->prefix = NumericSortKey(text);
            key->text = collator.sortKey(text);
            break;
        }
        case TypeCustom:
        case TypeExpander:
        case TypeButton:
            key->empty = true;
            break;
        default:
        {
            const Variant value = TextToValue(GetItemText(row, column.col), column.type);
            key->empty = value.IsEmpty();
            if (key->empty)
                break;
            if (column.type == TypeInteger)
                key->integer = value.lVal;
            else if (column.type == TypeCurrency)
                key->integer = value.cyVal.int64;
            else if (column.type == TypeDouble || column.type == TypeDate)
                key->number = value.dblVal;
            break;
        }
        }
        // The pointer is taken before the moves below leave key null.
        kept = key.get();
        if (cell && column.type != TypeChoice)
            cell->sortKey = std::move(key);
        else
            choiceKeys.push_back(std::move(key));
        return *kept;
    };
    auto compare = [&](SortColumn& column, int a, int b) -> int
    {
        const CellSortKey& ka = keyOf(column, a);
        const CellSortKey& kb = keyOf(column, b);
        switch (column.type)
        {
        case TypeText:
        case TypeString:
        case TypeChoice:
            if (column.numericPrefix)
                if (const int byKey = Sign(ka.prefix.compare(kb.prefix)))
                    return byKey;
            return Sign(ka.text->compare(*kb.text));
        case TypeCustom:
        case TypeExpander:
        case TypeButton:
            return 0;
        default:
            // An empty cell comes before one with a value, and two empty cells are equal. The
            // direction is applied by the caller, so a descending sort puts the empty ones last.
            if (ka.empty || kb.empty)
                return ka.empty == kb.empty ? 0 : ka.empty ? -1 : 1;
            if (column.type == TypeDouble || column.type == TypeDate)
                return SignD(ka.number - kb.number);
            return ka.integer < kb.integer ? -1 : ka.integer > kb.integer ? 1 : 0;
        }
    };
    // A stable sort of the rows' original indexes: equal rows keep their order.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b)
                     {
                         for (SortColumn& column : columns)
                             if (const int r = compare(column, a, b))
                                 return r * column.direction < 0;
                         return false;
                     });

    // The rows move to their places; focus and selections follow them.
    std::vector<int> newRow(static_cast<size_t>(n));
    {
        std::vector<std::vector<std::unique_ptr<CGridCell>>> cells(static_cast<size_t>(n));
        std::vector<ROW> rows(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            // order tells which old row comes to place i; newRow is its inverse. With first 1 and
            // order 2, 0, 1, old row 3 moves to row 1, and newRow becomes 2, 3, 1, so a focus on
            // row 1 goes to row 2.
            const int from = first + order[size_t(i)];
            cells[size_t(i)] = std::move(m_cells[size_t(from)]);
            rows[size_t(i)] = std::move(m_rows[size_t(from)]);
            newRow[size_t(order[size_t(i)])] = first + i;
        }
        // The rows go back only after all have been taken out, as writing straight into place
        // would overwrite rows not yet moved.
        for (int i = 0; i < n; ++i)
        {
            m_cells[size_t(first + i)] = std::move(cells[size_t(i)]);
            m_rows[size_t(first + i)] = std::move(rows[size_t(i)]);
        }
    }
    auto moved = [&](int row) { return row >= first && row < end ? newRow[size_t(row - first)] : row; };
    m_focus.row = m_focus.row >= 0 ? moved(m_focus.row) : m_focus.row;
    auto moveCells = [&](std::set<CELLID>& set)
    {
        // Elements of a std::set are ordered by their value and can't be changed in place, so a
        // new set is built. No two rows share a new place, so no entries merge.
        std::set<CELLID> result;
        for (const CELLID& cell : set)
            result.insert({moved(cell.row), cell.col});
        set.swap(result);
    };
    auto moveRows = [&](std::set<int>& set)
    {
        std::set<int> result;
        for (int row : set)
            result.insert(moved(row));
        set.swap(result);
    };
    moveCells(m_selectedCells);
    moveCells(m_keptCells);
    moveRows(m_selectedRows);
    moveRows(m_keptRows);
    if (m_redraw)
        InvalidateGrid();
    NotifyParent(GVN_SORTEND);
}

// Tie-break columns compare ascending whatever the keys' directions, the fixed columns last. The
// row numbers settle what is still equal, so the result is 0 only for a row against itself.
int CGridCore::CompareRows(int a, int b, const std::vector<SORTKEY>& keys) const
{
    for (const SORTKEY& key : keys)
    {
        const int r = CompareCells(a, b, key.column);
        if (r != 0)
            return key.ascending ? r : -r;
    }
    const int cols = GetColumnCount();
    for (int col = m_fixedCols; col < cols; ++col)
        if (!(m_columns[size_t(col)].flags & ColumnNoTieBreak))
            if (const int r = CompareCells(a, b, col))
                return r;
    for (int col = 0; col < m_fixedCols && col < cols; ++col)
        if (!(m_columns[size_t(col)].flags & ColumnNoTieBreak))
            if (const int r = CompareCells(a, b, col))
                return r;
    return a < b ? -1 : a > b ? 1 : 0;
}

int CGridCore::CompareCells(int a, int b, int col) const
{
    if (col < 0 || col >= GetColumnCount())
        return 0;
    const int type = GetColumnCompareType(col);
    const bool numericPrefix = m_columns[size_t(col)].flags & ColumnNumericPrefix;
    switch (type)
    {
    case TypeText:
    case TypeString:
        return CompareSortTexts(GetItemSortText(a, col), GetItemSortText(b, col), numericPrefix);
    case TypeChoice:
    {
        const ChoiceList& choices = m_columns[size_t(col)].choices;
        return CompareSortTexts(ChoiceText(GetItemValue(a, col), choices),
                                ChoiceText(GetItemValue(b, col), choices), numericPrefix);
    }
    case TypeCustom:
    case TypeExpander:
    case TypeButton:
        return 0;
    default:
        break;
    }
    const Variant va = TextToValue(GetItemText(a, col), type);
    const Variant vb = TextToValue(GetItemText(b, col), type);
    if (va.IsEmpty() || vb.IsEmpty())
        return va.IsEmpty() == vb.IsEmpty() ? 0 : va.IsEmpty() ? -1 : 1;
    switch (type)
    {
    case TypeInteger:
        // Widened before subtracting: 2000000000 minus -2000000000 doesn't fit in 32 bits.
        return Sign((long long)va.lVal - vb.lVal);
    case TypeDouble:
    case TypeDate:
        return SignD(va.dblVal - vb.dblVal);
    case TypeCurrency:
        // Compared rather than subtracted, because the difference of two 64-bit amounts can
        // overflow.
        return va.cyVal.int64 < vb.cyVal.int64 ? -1 : va.cyVal.int64 > vb.cyVal.int64 ? 1 : 0;
    default:
        return 0;
    }
}

int CGridCore::CompareSortTexts(const QString& a, const QString& b, bool numericPrefix)
{
    if (numericPrefix)
    {
        // The keys compare by character code, so that numbers, then other texts, then empty
        // texts follow each other whatever the collation does with blanks, "?" and "_".
        if (const int byKey = Sign(NumericSortKey(a).compare(NumericSortKey(b))))
            return byKey;
    }
    // Reached with equal prefix keys too, so "12 a" and "12 b" are still ordered by their whole
    // texts.
    return Sign(Collator().compare(a, b));
}

// Turns the leading ASCII digits into a key of fixed width: "9 x" gives 9 and "12 x" gives 12,
// each padded with blanks on the left to ten characters, so 9 sorts before 12 by character code. A
// text with no leading digit, such as "-5", gives "?", which follows blanks and digits, and an
// empty text gives "_", which follows "?".
QString CGridCore::NumericSortKey(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("_");
    int digits = 0;
    while (digits < text.size() && text[digits] >= QLatin1Char('0') && text[digits] <= QLatin1Char('9'))
        ++digits;
    if (digits == 0)
        return QStringLiteral("?");
    bool ok = false;
    int value = text.left(digits).toInt(&ok, 10);
    // A number too large for int counts as 0 and shares the key of "0". The largest int,
    // 2147483647, has ten digits, so the width of ten holds every value.
    if (!ok)
        value = 0;
    return QStringLiteral("%1").arg(value, 10);
}
