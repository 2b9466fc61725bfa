// CTheDocumentSQL: moving matched objects along the individual images: the two shifts that carry
// targets, the four commands and their update rules. Flags stay with their rows; locked rows
// are fixed points; a target that would fall off goes to a new image without picture. The rows
// a shift changes are queued and written by the deferred writer.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "plenwick/document/DocumentEvents.h"
#include "shared/imaging/ImageAdjustments.h"

#include <stdexcept>

namespace
{
// Moves matches along the table of individual images by carrying a target from row to row until an
// empty row, a locked row or the table's edge ends the walk. A command turns its row key into a
// position, the slide commands then go to an edge of the surrounding run, and MoveRightFrom or
// MoveLeftFrom either refuses or starts a shift with a default target. The shifts share m_matches
// with the deferred writer: batch is set while rows are stored, and pending rows are scheduled
// afterwards. The Can... tests apply the same conditions without changing anything.
bool IsLockedRow(const MatchRow& row)
{
    return (row.flags & 1u) != 0;
}

// A new row holding only the target.
MatchRow RowWithTarget(const ObjectID& key, const MatchTarget& target)
{
    MatchRow row;
    row.key = key;
    row.kind = target.kind;
    row.objectId = target.objectId;
    row.miscText = target.miscText;
    return row;
}

// Checked access: inside a shift the exception ends up in the shift's own catch block, elsewhere
// it reaches the caller.
const ObjectID& At(const std::vector<ObjectID>& rows, int position)
{
    if (position < 0 || size_t(position) >= rows.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return rows[size_t(position)];
}
} // namespace

ObjectID CTheDocumentSQL::AddBlankIndividualImage(int position)
{
    return AddImage(IndividualImageType, position, ImageImportItem(), 0, ImageAdjustments());
}

// The row at start is the first to be overwritten. With rows A, B, C, empty, start 1 and target X,
// the walk writes X over B, B over C and C into the empty row, giving A, X, B, C.
void CTheDocumentSQL::ShiftMatchesRight(int start, const MatchTarget& target)
{
    FireEvent(MatchMovingEvent());
    m_matches.batch = true;
    std::vector<ObjectID> changed;
    try
    {
        std::vector<ObjectID> rows = MatchTableRows();
        MatchTarget carried = target;
        int d = start;
        for (; d < int(rows.size()); ++d)
        {
            MatchRow row = MatchOf(At(rows, d));
            if (row.kind == 0 || IsLockedRow(row))
                break;
            // The old target must be saved before the row is overwritten, since it is what the
            // next row receives.
            const MatchTarget taken = MatchTarget::Of(row);
            row.kind = carried.kind;
            row.objectId = carried.objectId;
            row.miscText = carried.miscText;
            StoreMatch(rows[size_t(d)], row);
            // Recorded only after StoreMatch has returned, so a row whose store threw is not
            // announced as changed.
            changed.push_back(rows[size_t(d)]);
            carried = taken;
        }
        // The walk ran past the last row, so the target still in hand gets a new image of its own.
        if (d == int(rows.size()))
        {
            const ObjectID added = AddBlankIndividualImage(-1);
            StoreMatch(added, RowWithTarget(added, carried));
        }
        else
        {
            MatchRow row = MatchOf(At(rows, d));
            if (row.kind == 0)
            {
                row.kind = carried.kind;
                row.objectId = carried.objectId;
                row.miscText = carried.miscText;
                StoreMatch(rows[size_t(d)], row);
                changed.push_back(rows[size_t(d)]);
            }
            else
            {
                // In front of the locked row.
                AddBlankIndividualImage(d);
                // The insertion moved the locked row from d to d + 1, so the key list is read
                // again to find the new image at d.
                rows = MatchTableRows();
                StoreMatch(At(rows, d), RowWithTarget(rows[size_t(d)], carried));
            }
        }
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the match shift forward stopped early");
        // The rows changed so far stay changed; the closing steps still run.
    }
    // Reached after success and failure alike: batch is cleared before any listener hears of a
    // change, and every MatchMovingEvent that went out is followed by its MatchMovedEvent.
    m_matches.batch = false;
    for (const ObjectID& key : changed)
        FireEvent(MatchChangedEvent(key));
    if (!m_matches.pending.empty())
        ScheduleDeferredWrites();
    FireEvent(MatchMovedEvent());
}

// Here start is exclusive: the first row overwritten is start - 1. With rows empty, A, B, C, start
// 3 and target X, X replaces B, B replaces A and A fills the empty row, giving A, B, X, C. Because
// of this, start may equal the row count.
void CTheDocumentSQL::ShiftMatchesLeft(int start, const MatchTarget& target)
{
    FireEvent(MatchMovingEvent());
    m_matches.batch = true;
    std::vector<ObjectID> changed;
    try
    {
        std::vector<ObjectID> rows = MatchTableRows();
        MatchTarget carried = target;
        int c = start - 1;
        for (; c >= 0; --c)
        {
            MatchRow row = MatchOf(At(rows, c));
            if (row.kind == 0 || IsLockedRow(row))
                break;
            const MatchTarget taken = MatchTarget::Of(row);
            row.kind = carried.kind;
            row.objectId = carried.objectId;
            row.miscText = carried.miscText;
            StoreMatch(rows[size_t(c)], row);
            changed.push_back(rows[size_t(c)]);
            carried = taken;
        }
        // Everything down to row 0 was filled and unlocked, so the first target moves to a new
        // image at the front.
        if (c == -1)
        {
            const ObjectID added = AddBlankIndividualImage(0);
            StoreMatch(added, RowWithTarget(added, carried));
        }
        else
        {
            MatchRow row = MatchOf(At(rows, c));
            if (row.kind == 0)
            {
                row.kind = carried.kind;
                row.objectId = carried.objectId;
                row.miscText = carried.miscText;
                StoreMatch(rows[size_t(c)], row);
                changed.push_back(rows[size_t(c)]);
            }
            else
            {
                // Right behind the locked row.
                AddBlankIndividualImage(c + 1);
                // The locked row keeps index c; the new image sits at c + 1, and its key is known
                // only from a fresh list.
                rows = MatchTableRows();
                StoreMatch(At(rows, c + 1), RowWithTarget(rows[size_t(c) + 1], carried));
            }
        }
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the match shift backward stopped early");
        // The rows changed so far stay changed; the closing steps still run.
    }
    m_matches.batch = false;
    for (const ObjectID& key : changed)
        FireEvent(MatchChangedEvent(key));
    if (!m_matches.pending.empty())
        ScheduleDeferredWrites();
    FireEvent(MatchMovedEvent());
}

// ---- Positions and runs

bool CTheDocumentSQL::CanMoveRightFrom(const std::vector<ObjectID>& rows, int position) const
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is not
    // below the row count. An empty row passes, as a shift can stop there at once.
    return size_t(unsigned(position)) < rows.size() && !IsLockedRow(MatchOf(rows[size_t(position)]));
}

bool CTheDocumentSQL::MoveRightFrom(int position)
{
    if (!CanMoveRightFrom(MatchTableRows(), position))
        return false;
    ShiftMatchesRight(position, MatchTarget());
    // True means that the shift was started; it logs its own exceptions and does not report them
    // here.
    return true;
}

bool CTheDocumentSQL::MoveLeftFrom(int position)
{
    const std::vector<ObjectID> rows = MatchTableRows();
    // The row in front is the first one the shift would overwrite, so that row must be unlocked,
    // not the one at position. Testing position first keeps At from throwing for 0.
    if (position <= 0 || IsLockedRow(MatchOf(At(rows, position - 1))))
        return false;
    ShiftMatchesLeft(position, MatchTarget());
    return true;
}

// Looks only at the rows in front; the row at position is not tested. With empty, A, B, C and
// position 2 the result is 1.
int CTheDocumentSQL::StartOfRun(const std::vector<ObjectID>& rows, int position) const
{
    int b = position;
    while (b > 0)
    {
        const MatchRow& before = MatchOf(At(rows, b - 1));
        if (before.kind == 0 || IsLockedRow(before))
            break;
        --b;
    }
    return b;
}

// Returns the index just behind the run, which suits the exclusive start of ShiftMatchesLeft. With
// empty, A, B, C and position 2 the result is 4; an empty or locked row at position gives position
// itself.
int CTheDocumentSQL::EndOfRun(const std::vector<ObjectID>& rows, int position) const
{
    int e = position;
    while (e != int(rows.size()))
    {
        const MatchRow& row = MatchOf(At(rows, e));
        if (row.kind == 0 || IsLockedRow(row))
            break;
        ++e;
    }
    return e;
}

// A row key that is not an individual image has position -1. The update tests answer false for
// it (they run when menus open and at idle, where an error box would repeat); the commands do
// nothing.
bool CTheDocumentSQL::CanMoveMatchesRight(const ObjectID& row) const
{
    const std::vector<ObjectID> rows = MatchTableRows();
    return CanMoveRightFrom(rows, RowPosition(rows, row));
}

bool CTheDocumentSQL::CanMoveMatchesLeft(const ObjectID& row) const
{
    const std::vector<ObjectID> rows = MatchTableRows();
    const int p = RowPosition(rows, row);
    return p > 0 && !IsLockedRow(MatchOf(rows[size_t(p) - 1]));
}

bool CTheDocumentSQL::CanSlideMatchesRight(const ObjectID& row) const
{
    const std::vector<ObjectID> rows = MatchTableRows();
    const int p = RowPosition(rows, row);
    return p >= 0 && CanMoveRightFrom(rows, StartOfRun(rows, p));
}

bool CTheDocumentSQL::CanSlideMatchesLeft(const ObjectID& row) const
{
    const std::vector<ObjectID> rows = MatchTableRows();
    const int p = RowPosition(rows, row);
    if (p < 0)
        return false;
    const int e = EndOfRun(rows, p);
    // The same condition as in MoveLeftFrom, applied to the end of the run, so the test and the
    // command agree.
    return e > 0 && !IsLockedRow(MatchOf(rows[size_t(e) - 1]));
}

void CTheDocumentSQL::MoveMatchesRight(const ObjectID& row)
{
    // No check for -1 is needed here, because CanMoveRightFrom rejects it.
    MoveRightFrom(RowPosition(MatchTableRows(), row));
}

void CTheDocumentSQL::MoveMatchesLeft(const ObjectID& row)
{
    const int p = RowPosition(MatchTableRows(), row);
    // The row itself keeps its target; it is the rows in front of it that shift.
    if (p >= 0)
        MoveLeftFrom(p);
}

void CTheDocumentSQL::SlideMatchesRight(const ObjectID& row)
{
    const std::vector<ObjectID> rows = MatchTableRows();
    const int p = RowPosition(rows, row);
    // Starting at the first row of the run moves the whole run by one, whichever of its rows was
    // chosen.
    if (p >= 0)
        MoveRightFrom(StartOfRun(rows, p));
}

void CTheDocumentSQL::SlideMatchesLeft(const ObjectID& row)
{
    const std::vector<ObjectID> rows = MatchTableRows();
    const int p = RowPosition(rows, row);
    if (p >= 0)
        MoveLeftFrom(EndOfRun(rows, p));
}
