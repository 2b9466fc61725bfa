/*
 * Keeps an ordered list of owner cells and works out which of them are selected, shown and due for
 * drawing, while virtual hooks do the comparing, notifying and window work. The selection, anchor,
 * focus, top index and draw queues all hold list indexes, and a separate table maps lasting keys
 * to current indexes, so code that moves cells must bring that table up to date. Clicks, keys and
 * scroll codes come down to Select, SelectCell or SetTopIndex, which change the state first and
 * then raise the event and the repaint.
 */
#include "shared/controls/OwnerCellCtlCore.h"

#include "shared/controls/ControlsLogInternal.h"

#include "platform/win/HResult.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/VectorGrowth.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// Key flags of mouse messages.
constexpr unsigned MouseShift = 0x0004;   // MK_SHIFT
constexpr unsigned MouseControl = 0x0008; // MK_CONTROL

// Virtual keys of the navigation.
constexpr unsigned KeyPrior = 0x21;
constexpr unsigned KeyNext = 0x22;
constexpr unsigned KeyEnd = 0x23;
constexpr unsigned KeyHome = 0x24;
constexpr unsigned KeyLeft = 0x25;
constexpr unsigned KeyUp = 0x26;
constexpr unsigned KeyRight = 0x27;
constexpr unsigned KeyDown = 0x28;

// Scroll-bar codes.
constexpr int LineUpCode = 0;
constexpr int LineDownCode = 1;
constexpr int PageUpCode = 2;
constexpr int PageDownCode = 3;
constexpr int ThumbPositionCode = 4;
constexpr int ThumbTrackCode = 5;
} // namespace

// Both counts are raised to at least 1 because the paging code divides by m_columns and by the
// page size.
COwnerCellCtlCore::COwnerCellCtlCore(int columns, int rows, unsigned style)
    : m_columns(std::max(columns, 1)), m_rows(std::max(rows, 1)), m_style(style)
{
    m_keyIndex.push_back(-1); // key 0 is never given out
}

// VARIANT is a plain structure that frees nothing by itself, so each value is cleared here. The
// derived part that implements the hooks is already gone when this runs.
COwnerCellCtlCore::~COwnerCellCtlCore()
{
    for (CELL& cell : m_cells)
        VariantClear(&cell.value);
}

// A kind-0 index comes back unchecked, so callers test it against the cell count. A key that was
// never given out, or whose cell is gone, gives -1.
int COwnerCellCtlCore::Resolve(const CELLREF& ref) const
{
    if (ref.kind == 0)
        return ref.index;
    if (ref.kind == 1)
        return ref.key < m_keyIndex.size() ? m_keyIndex[ref.key] : -1;
    return -1;
}

// The reference returned points into a vector, so it must not be kept across an insertion or
// deletion.
const COwnerCellCtlCore::CELL& COwnerCellCtlCore::GetCell(const CELLREF& ref) const
{
    int index = Resolve(ref);
    if (index < 0 || index >= GetCellCount())
        THROW_MYEXCEPTION(E_INVALIDARG);
    return m_cells[index];
}

void COwnerCellCtlCore::SetCellData(const CELLREF& ref, void* data)
{
    const_cast<CELL&>(GetCell(ref)).data = data;
}

void* COwnerCellCtlCore::GetCellData(const CELLREF& ref) const
{
    // Unlike SetCellData, a reference to no cell gives a null pointer here instead of an
    // exception, which looks the same as a cell stored with null data.
    int index = Resolve(ref);
    return index >= 0 && index < GetCellCount() ? m_cells[index].data : nullptr;
}

unsigned COwnerCellCtlCore::GetCellKey(int index) const
{
    return index >= 0 && index < GetCellCount() ? m_cells[index].key : 0;
}

int COwnerCellCtlCore::FindCellByKey(unsigned key) const
{
    return Resolve(CELLREF::Key(key));
}

// Rewrites the key table for the cells whose index an insertion or deletion at first has shifted;
// the cells before it keep their entries.
void COwnerCellCtlCore::ReindexFrom(int first)
{
    for (int i = std::max(first, 0); i < GetCellCount(); ++i)
        m_keyIndex[m_cells[i].key] = i;
}

// ---------------------------------------------------------------------------------------------
// Cells

COwnerCellCtlCore::CELLID COwnerCellCtlCore::InsertCellSorted(void* data, const VARIANT& value)
{
    CELLID id;
    try
    {
        int low = 0;
        int high = GetCellCount();
        const int count = high;
        // A cell that goes after the last (a list filled in order) is appended at once.
        if (count > 0 && RaiseCompareCells(count - 1, m_cells[count - 1].data, count, data) < 0)
            low = high;
        // Binary search; a negative answer means the middle cell sorts before the new one. With
        // cells 10, 20, 30 and a new 25, middle 1 moves low to 2, middle 2 moves high to 2, and
        // the cell goes in at 2. The new cell has no index yet, so the comparison gets the count
        // in its place.
        while (low != high)
        {
            int middle = low + (high - low) / 2;
            int c = RaiseCompareCells(middle, m_cells[middle].data, count, data);
            if (c < 0)
                low = middle + 1;
            else if (c == 0)
            {
                // An equal cell ends the search, and the new one goes in directly before it.
                low = middle;
                break;
            }
            else
                high = middle;
        }
        InsertAt(low, data, value, id);
        return id;
    }
    catch (...)
    {
        LogSwallowedException(ControlsLog(), "a cell was not inserted");
        return CELLID{};
    }
}

void COwnerCellCtlCore::InsertAt(int p, void* data, const VARIANT& value, CELLID& id)
{
    // Everything that can fail for lack of memory comes first, so a failure changes nothing.
    Variant copy(value); // throws _com_error when the value cannot be copied
    ReserveOneMore(m_cells);
    ReserveOneMore(m_keyIndex);
    // Selected indexes at p or after move up by one in a copy: with p 2, {1, 2, 5} becomes {1, 3,
    // 6}. The order stays the same, so each entry belongs at the end.
    std::map<int, unsigned> selection;
    for (const auto& [index, stamp] : m_selection)
        selection.emplace_hint(selection.end(), index >= p ? index + 1 : index, stamp);
    CELL cell;
    cell.data = data;
    // Detach hands the value over to the cell, so the destructor of copy no longer clears it.
    cell.value = copy.Detach();
    const unsigned key = ++m_keyCounter;
    cell.key = key;

    m_cells.insert(m_cells.begin() + p, std::move(cell));
    // Adds the slot of the new key, which keeps the table one entry longer than the highest key;
    // ReindexFrom then fills in the real index.
    m_keyIndex.push_back(-1);
    ReindexFrom(p);
    m_selection.swap(selection);

    RaiseCellInserted(p, data);
    if (m_drawing)
    {
        // Cells before p kept their places, so the repaint starts at the new cell or at the top of
        // the page.
        for (int i = std::max(p, m_top); i < std::min(GetCellCount(), m_top + GetPageSize()); ++i)
            InvalidateIndex(i);
        RaiseUpdateScrollBars();
    }
    id.index = p;
    id.key = key;
}

void COwnerCellCtlCore::DeleteCell(const CELLREF& ref)
{
    try
    {
        // Resolved before anything changes, because a key reference would give -1 once its table
        // entry is reset. The owner hears of the deletion while the cell is still whole, and an
        // exception from GetCell leaves the list as it was.
        const int b = Resolve(ref);
        RaiseDeleteCell(GetCell(ref).data);
        m_keyIndex[m_cells[b].key] = -1;
        m_selection.erase(b);
        VariantClear(&m_cells[b].value);
        m_cells.erase(m_cells.begin() + b);
        ReindexFrom(b);
        // Moves the selected indexes after b down by one and keeps their stamps: for b 3, {1, 4,
        // 7} becomes {1, 3, 6}. Going upward, the index below is free by the time an entry needs
        // it.
        for (auto it = m_selection.upper_bound(b); it != m_selection.end();)
        {
            auto node = m_selection.extract(it++);
            node.key() -= 1;
            m_selection.insert(it, std::move(node));
        }
        if (m_top >= GetCellCount())
            SetTopIndex(CELLREF::Index(m_top - m_columns));
        // At b or later, the anchor and focus would now name a different cell, so they are dropped
        // instead of shifted.
        if (m_anchor >= b)
            m_anchor = -1;
        if (m_focus >= b)
            m_focus = -1;
        // Runs to the end of the page even past the last cell, so the position that lost its cell
        // is repainted too.
        for (int i = std::max(b, m_top); i < m_top + GetPageSize(); ++i)
            InvalidateIndex(i);
        if (m_drawing)
            RaiseUpdateScrollBars();
    }
    catch (...)
    {
        LogSwallowedException(ControlsLog(), "the deletion of cells stopped early");
        // A failing owner callback ends the deletion early; the caller goes on.
    }
}

void COwnerCellCtlCore::DeleteAllCells()
{
    for (const CELL& cell : m_cells)
        RaiseDeleteCell(cell.data);
    for (CELL& cell : m_cells)
    {
        // The entry stays in the table as -1, so an old key cannot resolve to a cell inserted
        // later.
        m_keyIndex[cell.key] = -1;
        VariantClear(&cell.value);
    }
    m_selection.clear();
    m_cells.clear();
    m_top = 0;
    m_anchor = -1;
    m_focus = -1;
    if (CoreWindowExists())
        CoreRedraw();
    if (m_drawing)
        RaiseUpdateScrollBars();
}

void COwnerCellCtlCore::SwapCells(int a, int b)
{
    // The value moves with its record, both keys are pointed at the new places, and a selection
    // stamp follows its cell to the other index.
    std::swap(m_cells[a], m_cells[b]);
    m_keyIndex[m_cells[a].key] = a;
    m_keyIndex[m_cells[b].key] = b;
    auto sa = m_selection.find(a);
    auto sb = m_selection.find(b);
    if (sa != m_selection.end() && sb != m_selection.end())
        std::swap(sa->second, sb->second);
    else if (sa != m_selection.end())
    {
        unsigned stamp = sa->second;
        m_selection.erase(sa);
        m_selection.emplace(b, stamp);
    }
    else if (sb != m_selection.end())
    {
        unsigned stamp = sb->second;
        m_selection.erase(sb);
        m_selection.emplace(a, stamp);
    }
    InvalidateIndex(a);
    InvalidateIndex(b);
}

void COwnerCellCtlCore::SortCells()
{
    const int count = GetCellCount();
    // A list in order already (the usual case after a reload) is left as it is.
    int sorted = 1;
    while (sorted < count &&
           RaiseCompareCells(sorted - 1, m_cells[sorted - 1].data, sorted, m_cells[sorted].data) <= 0)
        ++sorted;
    if (sorted >= count)
        return;
    // Shell sort in place: cells that lie gap apart are put in order, and the gap halves until the
    // pass with gap 1 finishes the list. Ten cells use the gaps 5, 2 and 1. SwapCells keeps keys
    // and selection in step after each exchange. Equal cells may change their relative order.
    for (int gap = count / 2; gap > 0; gap /= 2)
    {
        for (int n = 0; n + gap < count; ++n)
        {
            for (int j = n, i = n + gap; j >= 0; j -= gap, i -= gap)
            {
                if (RaiseCompareCells(j, m_cells[j].data, i, m_cells[i].data) <= 0)
                    break;
                SwapCells(j, i);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Selection

unsigned COwnerCellCtlCore::IsCellSelected(const CELLREF& ref) const
{
    // Stamps start at 1, since m_stampCounter is incremented before use, which leaves 0 free to
    // mean not selected.
    auto it = m_selection.find(Resolve(ref));
    return it == m_selection.end() ? 0 : it->second;
}

COwnerCellCtlCore::CELLID COwnerCellCtlCore::GetFirstSelectedCell() const
{
    if (m_selection.empty())
        return CELLID{};
    int index = m_selection.begin()->first;
    return CELLID{index, m_cells[index].key};
}

COwnerCellCtlCore::CELLID COwnerCellCtlCore::GetNextSelectedCell(const CELLREF& ref) const
{
    // The search includes the referenced index itself, so a walk over the selection must ask for
    // the index after the last one it got: with {2, 5}, index 2 gives 2 again and index 3 gives 5.
    auto it = m_selection.lower_bound(Resolve(ref));
    if (it == m_selection.end())
        return CELLID{};
    return CELLID{it->first, m_cells[it->first].key};
}

void COwnerCellCtlCore::Select(int index, bool selected)
{
    if (index < 0 || index >= GetCellCount())
        return;
    // Asking for the state a cell already has raises no event and keeps its stamp.
    const bool is = m_selection.count(index) != 0;
    if (is == selected)
        return;
    if (selected)
        m_selection.emplace(index, ++m_stampCounter);
    else
        m_selection.erase(index);
    RaiseCellSelChanged(index);
    InvalidateIndex(index);
    // When one cell is left in the selection, the next range extends from it.
    if (m_selection.size() == 1)
        m_anchor = m_selection.begin()->first;
}

void COwnerCellCtlCore::SetCellSelected(const CELLREF& ref, bool selected)
{
    Select(Resolve(ref), selected);
}

void COwnerCellCtlCore::SelectCell(const CELLREF& ref, bool ensureVisible)
{
    int c = Resolve(ref);
    if (c < 0 || c >= GetCellCount())
        c = -1;
    if (m_selection.size() == 1 && m_selection.begin()->first == c)
        return;
    auto found = m_selection.find(c);
    const bool wasSelected = found != m_selection.end();
    // A cell that stays selected keeps its old stamp, so its place in the order of selecting does
    // not change.
    const unsigned stamp = wasSelected ? found->second : ++m_stampCounter;

    // The new selection is in place before the event is raised, so the owner sees the final state.
    // The old one is kept only to repaint the cells that lost their selection.
    std::map<int, unsigned> previous;
    previous.swap(m_selection);
    if (c != -1)
    {
        m_selection.emplace(c, stamp);
        m_anchor = c;
        m_focus = c;
    }
    bool othersLost = false;
    for (const auto& [index, oldStamp] : previous)
    {
        (void)oldStamp;
        if (index == c)
            continue;
        othersLost = true;
        InvalidateIndex(index);
    }
    const bool changed = !wasSelected || othersLost;
    // One event covers the whole change. Clearing the selection, with c at -1, is reported only
    // under OCS_NOTIFYEMPTY.
    if (changed && (c != -1 || (m_style & OCS_NOTIFYEMPTY)))
    {
        RaiseCellSelChanged(c);
        if (c != -1)
            InvalidateIndex(c);
    }
    if (ensureVisible && c != -1 && !IsVisible(c))
        EnsureVisible(CELLREF::Index(c));
}

void COwnerCellCtlCore::ExtendSelection(const CELLREF& ref)
{
    const int a = Resolve(ref);
    if (a < 0 || a >= GetCellCount())
        return;
    if (m_anchor == -1)
    {
        SelectCell(CELLREF::Index(a), true);
        return;
    }
    // Kept aside because Select moves m_anchor whenever a single cell is selected; it is put back
    // at the end.
    const int anchor = m_anchor;
    m_focus = a;
    const int lo = std::min(a, anchor);
    const int hi = std::max(a, anchor);
    // A copy, because Select erases from m_selection during the walk. With anchor 3, a 6 and {1,
    // 3, 8} selected, 1 and 8 are dropped and 4, 5 and 6 are added.
    const std::map<int, unsigned> before = m_selection;
    for (const auto& entry : before)
        if (entry.first < lo)
            Select(entry.first, false);
    for (const auto& entry : before)
        if (entry.first > hi)
            Select(entry.first, false);
    const int step = a >= anchor ? 1 : -1;
    // Walking from the anchor outward gives newly selected cells rising stamps towards a. The test
    // comes after Select so that a itself is included, also when it equals the anchor.
    for (int i = anchor;; i += step)
    {
        Select(i, true);
        if (i == a)
            break;
    }
    m_anchor = anchor;
}

void COwnerCellCtlCore::DefaultCellClick(unsigned keyFlags, int index)
{
    if (m_style & OCS_MULTISELECT)
    {
        // Ctrl is tested first, so it wins when Shift is held as well.
        if (keyFlags & MouseControl)
        {
            CELLREF ref = CELLREF::Index(index);
            SetCellSelected(ref, IsCellSelected(ref) == 0);
            return;
        }
        if (keyFlags & MouseShift)
        {
            ExtendSelection(CELLREF::Index(index));
            return;
        }
    }
    SelectCell(CELLREF::Index(index), true);
}

// ---------------------------------------------------------------------------------------------
// Page and scrolling

bool COwnerCellCtlCore::IsVisible(int index) const
{
    // The cell count plays no part, so an empty position on the page counts as visible.
    return index >= 0 && index >= m_top && index < m_top + GetPageSize();
}

bool COwnerCellCtlCore::IsCellVisible(const CELLREF& ref) const
{
    return IsVisible(Resolve(ref));
}

void COwnerCellCtlCore::SetTopIndex(const CELLREF& ref)
{
    const int count = GetCellCount();
    int t = count == 0 ? -1 : std::clamp(Resolve(ref), 0, count - 1);
    // Limits how far down the page may start. For 10 cells in 3 columns and 2 rows, row mode gives
    // 10 - 1 - 3 = 6 and cell mode gives 10 - 6 + 1 = 5. A short list can make the limit negative,
    // which the step below turns into 0.
    if (CoreScrollMode() == CellScrollMode::CellWise)
        t = std::min(t, count - GetPageSize() + 1);
    else
        t = std::min(t, count - (count % m_columns) - (m_rows - 1) * m_columns);
    t = std::max(t, 0);
    if (t == m_top)
        return;
    m_top = t;
    RaiseTopIndexChanged();
    CoreRedraw();
    if (m_drawing)
        RaiseUpdateScrollBars();
}

void COwnerCellCtlCore::ScrollToRowOf(const CELLREF& ref)
{
    const int i = Resolve(ref);
    SetTopIndex(CELLREF::Index(i - i % m_columns));
}

void COwnerCellCtlCore::PageUp()
{
    if (m_top <= 0)
        return;
    ScrollToRowOf(CELLREF::Index(std::max(0, m_top - GetPageSize())));
}

void COwnerCellCtlCore::PageDown()
{
    const int page = GetPageSize();
    // Near the end, the jump is shortened so that the last row is still reached on a filled page.
    // With 20 cells and a page of 3 x 2, the top goes 0, 6, 12 and then 17, which ScrollToRowOf
    // rounds down to 15.
    const int n =
        m_top + 2 * page < GetCellCount() ? m_top + page : GetCellCount() - (m_rows - 1) * m_columns;
    ScrollToRowOf(CELLREF::Index(n));
}

void COwnerCellCtlCore::EnsureVisible(const CELLREF& ref)
{
    int i = Resolve(ref);
    if (IsVisible(i))
        return;
    if (CoreScrollMode() == CellScrollMode::CellWise)
    {
        // Scrolls just far enough to bring the cell to the last position: for cell 10 and a page
        // of 6, the top becomes 5. A cell above the page becomes the top itself.
        if (i >= m_top + GetPageSize())
            i = i + 1 - GetPageSize();
    }
    else
        i = i - i % m_columns;
    if (i != m_top)
        SetTopIndex(CELLREF::Index(i));
}

void COwnerCellCtlCore::SetLayout(int columns, int rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    if (columns == m_columns && rows == m_rows)
        return;
    // Picks the page that holds the focus cell, or else the old top, counting whole pages from 0:
    // focus 7 with a page of 6 gives top 6.
    const int base = m_focus != -1 ? m_focus : m_top;
    m_columns = columns;
    m_rows = rows;
    const int page = GetPageSize();
    const int top = page * (base / page);
    const bool changed = top != m_top;
    m_top = top;
    if (changed)
        RaiseTopIndexChanged();
    CoreRedraw();
    if (m_drawing)
        RaiseUpdateScrollBars();
}

void COwnerCellCtlCore::LineUp()
{
    const CellScrollMode mode = CoreScrollMode();
    if (mode == CellScrollMode::None)
        return;
    const int t = m_top - (mode == CellScrollMode::CellWise ? 1 : m_columns);
    if (t >= 0)
        SetTopIndex(CELLREF::Index(t));
}

void COwnerCellCtlCore::LineDown()
{
    const CellScrollMode mode = CoreScrollMode();
    if (mode == CellScrollMode::None)
        return;
    const int t = m_top + (mode == CellScrollMode::CellWise ? 1 : m_columns);
    if (t < GetCellCount())
        SetTopIndex(CELLREF::Index(t));
}

void COwnerCellCtlCore::DefaultMouseWheel(int delta)
{
    // A delta of 300 gives two lines; the remainder is not carried over to the next message.
    const int notches = std::abs(delta / 120);
    for (int n = 0; n < notches; ++n)
    {
        if (delta > 0)
            LineUp();
        else
            LineDown();
    }
}

void COwnerCellCtlCore::OnScrollCode(int code, int position)
{
    switch (code)
    {
    case LineUpCode:
        LineUp();
        break;
    case LineDownCode:
        LineDown();
        break;
    case PageUpCode:
        PageUp();
        break;
    case PageDownCode:
        PageDown();
        break;
    case ThumbPositionCode:
    case ThumbTrackCode:
        // In row mode the bar position counts rows, as ScrollBarInfo reports it, so it is
        // multiplied back into a cell index.
        if (CoreScrollMode() == CellScrollMode::CellWise)
            SetTopIndex(CELLREF::Index(position));
        else
            ScrollToRowOf(CELLREF::Index(position * m_columns));
        break;
    default:
        break;
    }
}

void COwnerCellCtlCore::DefaultKeyDown(unsigned vk, bool shift)
{
    const int page = GetPageSize();
    // Targets are counted from the focus as it was before paging; with no focus (-1), Right leads
    // to cell 0.
    const int f = m_focus;
    int a;
    switch (vk)
    {
    case KeyPrior:
        if (page > 1)
        {
            PageUp();
            a = f - page;
        }
        else
            a = f - 1;
        break;
    case KeyNext:
        if (page > 1)
        {
            PageDown();
            a = f + page;
        }
        else
            a = f + 1;
        break;
    case KeyEnd:
        a = GetCellCount() - 1;
        break;
    case KeyHome:
        a = 0;
        break;
    case KeyLeft:
        a = f - 1;
        break;
    case KeyRight:
        a = f + 1;
        break;
    case KeyUp:
        a = f - m_columns;
        break;
    case KeyDown:
        a = f + m_columns;
        break;
    default:
        return;
    }
    if (a >= 0 && a < GetCellCount())
    {
        if ((m_style & OCS_MULTISELECT) && shift)
            ExtendSelection(CELLREF::Index(a));
        else
            SelectCell(CELLREF::Index(a), true);
    }
    // Also reached when the target lies outside the list and nothing was selected; SetTopIndex
    // then limits the scroll to the nearer end.
    EnsureVisible(CELLREF::Index(a));
}

CellScrollInfo COwnerCellCtlCore::ScrollBarInfo() const
{
    return CellScrollBarInfo(CoreScrollMode(), GetCellCount(), m_columns, m_rows, m_top);
}

RECT COwnerCellCtlCore::CellRect(int index) const
{
    return PagePositionRect(CoreClientRect(), m_columns, m_rows, index - m_top);
}

void COwnerCellCtlCore::InvalidateIndex(int index)
{
    // While drawing is off nothing is invalidated; SetRedraw makes up for that with a full redraw
    // when it is turned on.
    if (m_drawing && IsVisible(index))
        CoreInvalidateRect(CellRect(index));
}

void COwnerCellCtlCore::InvalidateCell(const CELLREF& ref)
{
    InvalidateIndex(Resolve(ref));
}

bool COwnerCellCtlCore::SetRedraw(bool on)
{
    const bool previous = m_drawing;
    m_drawing = on;
    if (on)
    {
        CoreRedraw();
        RaiseUpdateScrollBars();
    }
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void COwnerCellCtlCore::PaintCells(const RECT& client, const RECT& clip, const DrawCellFn& draw)
{
    const int page = GetPageSize();
    if (page < 1)
        return;
    for (int p = 0; p < page; ++p)
    {
        const RECT cell = PagePositionRect(client, m_columns, m_rows, p);
        RECT part;
        if (!IntersectRect(&part, &cell, &clip))
            continue;
        const int index = m_top + p < GetCellCount() ? m_top + p : -1;
        if ((m_style & OCS_DEFERDRAW) && index != -1)
        {
            if (!draw(index, cell, part, QuickDraw))
                QueueDeferredDraw(index, part);
        }
        else
            draw(index, cell, part, FullDraw);
    }
}

void COwnerCellCtlCore::QueueDeferredDraw(int index, const RECT& clip)
{
    CoreWantIdle();
    auto [it, added] = m_deferred.emplace(index, clip);
    if (!added)
    {
        RECT both;
        IntersectRect(&both, &it->second, &clip);
        it->second = both;
    }
}

bool COwnerCellCtlCore::RunDeferredDraw()
{
    if (m_deferred.empty())
        return false;
    // Copied and taken out of the queue before drawing, so a draw that the hook queues for the
    // same cell is not lost.
    const auto [index, clip] = *m_deferred.begin();
    m_deferred.erase(m_deferred.begin());
    // The list may have been scrolled or shortened since the draw was queued.
    if (index < GetCellCount() && IsVisible(index))
        RaiseDrawCellDeferred(index, CellRect(index), clip);
    return true;
}

void COwnerCellCtlCore::RedrawCellNow(const CELLREF& ref)
{
    const int i = Resolve(ref);
    if (!IsVisible(i))
        return;
    RaiseDrawCellNow(i, CellRect(i));
    m_deferred.erase(i);
}

void COwnerCellCtlCore::RedrawCellDelayed(const CELLREF& ref, UINT delay)
{
    CoreKillTimedRedrawTimer();
    // A reference that resolves to no cell is queued as -1 and later skipped by the visibility
    // check of RedrawCellNow.
    m_timed.insert(Resolve(ref));
    CoreSetTimedRedrawTimer(delay);
}

void COwnerCellCtlCore::OnTimedRedrawTimer()
{
    CoreKillTimedRedrawTimer();
    if (m_timed.empty())
        return;
    // One cell is drawn per timer message, and the rest wait for a newly armed timer, so other
    // messages can run between the draws.
    const int index = *m_timed.begin();
    m_timed.erase(m_timed.begin());
    RedrawCellNow(CELLREF::Index(index));
    if (!m_timed.empty())
        CoreSetTimedRedrawTimer(10);
}

void COwnerCellCtlCore::DropPendingDraws()
{
    m_deferred.clear();
    CoreKillTimedRedrawTimer();
    m_timed.clear();
}
