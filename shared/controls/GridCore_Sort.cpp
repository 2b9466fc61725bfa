// Sorting the grid's rows: heading-click keys, the in-place shell sort with SwapRows, and the
// row, cell and text comparisons with the numeric-prefix rule and the stable tie-break.
#include "shared/controls/GridCore.h"

#include "shared/controls/GridCellValues.h"

#include <QCollator>
#include <QRegularExpression>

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
const QCollator& Collator()
{
    thread_local QCollator collator;
    thread_local QString name;
    const QLocale locale;
    if (name != locale.name() || name.isEmpty())
    {
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        name = locale.name();
    }
    return collator;
}

} // namespace

int CGridCore::GetColumnCompareType(int col) const
{
    if (col < 0 || col >= GetColumnCount())
        return TypeText;
    const ITEM& cellTemplate = m_columns[size_t(col)].cellTemplate;
    return (cellTemplate.mask & MaskType) ? cellTemplate.type : TypeText;
}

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
    const auto first =
        std::find_if(keys.begin(), keys.end(), [col](const SORTKEY& key) { return key.column == col; });
    keys.erase(first, keys.end());
    keys.push_back({col, ascending});
    return keys;
}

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

void CGridCore::Resort()
{
    SortRows(m_sortKeys, m_fixedRows, -1);
}

void CGridCore::SortRows(const std::vector<SORTKEY>& keys, int first, int end)
{
    NotifyParent(GVN_SORTBEGIN);
    if (end < 0)
        end = GetRowCount(false);
    const int n = end - first;
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = 0; i < n - gap; ++i)
            for (int j = i; j >= 0 && CompareRows(first + j, first + j + gap, keys) > 0; j -= gap)
                SwapRows(first + j, first + j + gap);
    NotifyParent(GVN_SORTEND);
}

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
        return Sign((long long)va.lVal - vb.lVal);
    case TypeDouble:
    case TypeDate:
        return SignD(va.dblVal - vb.dblVal);
    case TypeCurrency:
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
    return Sign(Collator().compare(a, b));
}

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
    if (!ok)
        value = 0;
    return QStringLiteral("%1").arg(value, 10);
}
