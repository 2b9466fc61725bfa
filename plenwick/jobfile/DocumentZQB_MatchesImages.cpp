// CTheDocumentZQB: match rows following the individual images: rows gain, lose, shift and
// renumber images as images are added, inserted, removed and renumbered; the table built
// afresh from the images.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentEvents.h"

#include <algorithm>
#include <utility>
#include <vector>

// Keeps the match table in step with the numbered images: each method finds a row by image number,
// changes a copy of it, stores it and fires events. Adding an image fills a waiting blank row,
// appends or inserts a row, or hands over to ShiftImagesDown, which pushes the following images
// one row on while targets stay put. Two methods work on the whole table: RenumberMatchRows closes
// the gaps in the numbers, and RebuildMatchTable replaces the table with bare rows.
void CTheDocumentZQB::AddImageRow(int number)
{
    MatchTable& table = m_matchTable;
    const auto own = table.FindByImageNumber(number);
    if (own.valid)
    {
        FireEvent(MatchChangedEvent(own.Row().key));
        FireEvent(MatchImageAddedEvent(number));
        return;
    }

    // The image goes before the next image's row, into the first of the rows without image
    // that lie just before it.
    auto at = table.LowerBoundByImageNumber(number + 1);
    // With rows 1, 2, blank, blank, 5, adding 3 starts at row 5 and steps back to the first blank,
    // so the second one stays free for 4.
    for (auto before = table.Previous(at); before.valid && MatchTable::IsBlank(before.Row());
         before = table.Previous(at))
        at = before;

    // An image that already has a row returned above, so repeating an add marks nothing as
    // changed.
    SetDirty();
    if (!at.valid)
    {
        MatchRow added;
        added.key = NewMatchRowKey();
        added.number = number;
        table.Append(added);
        FireEvent(MatchAddedEvent(added.key, {}));
    }
    else if (MatchTable::IsBlank(at.Row()))
    {
        MatchRow r = at.Row();
        r.number = number;
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
    }
    else if (!m_matchNoShift && !MatchTable::IsLocked(at.Row()))
    {
        // With rows 1, 2, 4, adding 3 gives the row of 4 the number 3, and 4 moves to a new last
        // row. The target that was beside 4 is now beside 3.
        ShiftImagesDown(at, number);
    }
    else
    {
        MatchRow added;
        added.key = NewMatchRowKey();
        added.number = number;
        const ObjectID before = at.Row().key;
        table.Insert(at, added);
        FireEvent(MatchAddedEvent(added.key, before));
    }
    FireEvent(MatchImageAddedEvent(number));
}

void CTheDocumentZQB::ShiftImagesDown(MatchTable::Position from, int number)
{
    MatchTable& table = m_matchTable;
    FireEvent(MatchMovingEvent());
    // The new image enters by number alone; its row gets an empty image id.
    ObjectID carriedId;
    int carriedNumber = number;
    auto at = from;
    // Each row takes the carried image and gives up its own, until a blank row, a locked row or
    // the end stops the run. A locked row keeps its image, and the carried one gets a new row
    // before it.
    for (; at.valid && MatchTable::HasImage(at.Row()) && !MatchTable::IsLocked(at.Row()); at = table.Next(at))
    {
        MatchRow r = at.Row();
        std::swap(r.imageId, carriedId);
        std::swap(r.number, carriedNumber);
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
    }
    MatchRow carried;
    carried.imageId = carriedId;
    carried.number = carriedNumber;
    if (at.valid && MatchTable::IsBlank(at.Row()))
    {
        MatchRow r = at.Row();
        r.imageId = carriedId;
        r.number = carriedNumber;
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
    }
    else if (at.valid)
    {
        carried.key = NewMatchRowKey();
        const ObjectID before = at.Row().key;
        table.Insert(at, carried);
        FireEvent(MatchAddedEvent(carried.key, before));
    }
    else
    {
        carried.key = NewMatchRowKey();
        table.Append(carried);
        FireEvent(MatchAddedEvent(carried.key, {}));
    }
    SetDirty();
    FireEvent(MatchMovedEvent());
}

void CTheDocumentZQB::RemoveImageRow(int number)
{
    const auto own = m_matchTable.FindByImageNumber(number);
    if (!own.valid)
        return;
    MatchRow r = own.Row();
    SetDirty();
    if (MatchTable::HasTarget(r))
    {
        // The target waits in a blank row for another image.
        r.imageId = ObjectID();
        // Number 0 marks a row without image.
        r.number = 0;
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
        return;
    }
    m_matchTable.Erase(r.key);
    // r is a copy, so its key still serves once the row is erased.
    FireEvent(MatchRemovedEvent(r.key));
}

// The new number comes first in the arguments. The image id is dropped with the old number;
// GetImageMatchRow needs only the number.
void CTheDocumentZQB::RenumberImageRow(int newNumber, int oldNumber)
{
    const auto own = m_matchTable.FindByImageNumber(oldNumber);
    if (!own.valid)
        return;
    MatchRow r = own.Row();
    r.imageId = ObjectID();
    r.number = newNumber;
    StoreMatchRow(r);
    SetDirty();
    FireEvent(MatchChangedEvent(r.key));
}

void CTheDocumentZQB::TouchImageRow(int number)
{
    const auto own = m_matchTable.FindByImageNumber(number);
    if (own.valid)
        FireEvent(MatchChangedEvent(own.Row().key));
}

void CTheDocumentZQB::RenumberMatchRows()
{
    MatchTable& table = m_matchTable;
    ObjectIDList numbered;
    int next = 1;
    for (auto p = table.Begin(); p.valid; p = table.Next(p))
    {
        // The number is written straight into the table, past StoreMatchRow, which is why the
        // index must be rebuilt afterwards. Numbers 3, 0, 7 become 1, 0, 2.
        MatchRow& row = table.RowAt(p);
        if (row.number == 0)
            continue;
        row.number = next++;
        numbered << row.key;
    }
    // The index is rebuilt before anyone hears of the change, so listeners of the bracket
    // already find rows by their new numbers.
    table.RebuildImageNumberIndex();
    SetDirty();
    FireEvent(MatchMultipleBeginEvent());
    for (const ObjectID& key : numbered)
        FireEvent(MatchChangedEvent(key));
    FireEvent(MatchMultipleEndEvent());
}

void CTheDocumentZQB::RebuildMatchTable()
{
    std::vector<int> numbers;
    for (const ObjectID& id : GetImages(IndividualImageType))
        if (const int number = GetImageNumber(id); number > 0)
            numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    // Targets, flags and row keys are lost here, and no event is fired. Image numbers 5, 2, 5, 0
    // yield two rows, 2 and 5.
    m_matchTable.Clear();
    for (const int number : numbers)
    {
        MatchRow row;
        row.key = NewMatchRowKey();
        row.number = number;
        m_matchTable.Append(row);
    }
    SetDirty();
}
