// CTheDocumentZQB: the match slots of a job file: reading rows, flags, texts and the table lock,
// taking images and targets out of rows, removing blank rows, and matching rows to targets. The
// match table is kept in memory; job-file rows name their image by number.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"

namespace
{
constexpr char kMatchSourceName[] = "DocumentMatchZQB";

MatchTarget TargetOf(int kind, const ObjectID& object)
{
    return {kind, object, {}};
}

MatchTarget MiscTarget(const QString& text)
{
    return {ObjectKindMisc, {}, text};
}

void SetTarget(MatchRow& row, const MatchTarget& target)
{
    row.kind = target.kind;
    row.objectId = target.objectId;
    row.miscText = target.miscText;
}

ObjectID MatchedObject(const MatchRow& row, int kind, int line)
{
    if (row.kind != kind)
        throw CMyException(E_FAIL, "E_FAIL", kMatchSourceName, line);
    return row.objectId;
}
} // namespace

// ---- Helpers shared by the match files

ObjectID CTheDocumentZQB::NewMatchRowKey() const
{
    ObjectID key;
    do
        key = ObjectID(NewUniqueKey());
    while (m_matchTable.Contains(key));
    return key;
}

void CTheDocumentZQB::StoreMatchRow(const MatchRow& row)
{
    m_matchTable.SetRow(row.key, row);
}

MatchTable::Position CTheDocumentZQB::MatchPosition(const ObjectID& row) const
{
    MatchTable& table = TableForLookup();
    if (row.IsEmpty())
        return table.End();
    (void)table.GetRow(row); // a key the table does not hold throws E_INVALIDARG
    return table.Find(row);
}

ObjectIDList CTheDocumentZQB::MatchesOf(int kind, const ObjectID& object) const
{
    ObjectIDList keys;
    if (object.IsEmpty())
        return keys;
    MatchTable& table = TableForLookup();
    for (auto p = table.FindByObject(TargetOf(kind, object)); p.valid; p = table.Next(p))
    {
        const MatchRow& row = p.Row();
        if (row.kind != kind || row.objectId != object)
            break;
        keys << row.key;
    }
    return keys;
}

// ---- Reading

bool CTheDocumentZQB::IsMatchTableLocked() const
{
    return m_matchTable.Locked() != 0;
}

// Every row in table order, blank rows included.
MatchRowList CTheDocumentZQB::GetMatchRows() const
{
    MatchRowList rows;
    MatchTable& table = TableForLookup();
    for (auto p = table.Begin(); p.valid; p = table.Next(p))
        rows << p.Row();
    return rows;
}

// The row queries below throw CMyException E_INVALIDARG for a key the table does not hold
// (IsMatched answers false instead).
bool CTheDocumentZQB::MatchRowHasImage(const ObjectID& row) const
{
    return MatchTable::HasImage(m_matchTable.GetRow(row));
}

bool CTheDocumentZQB::IsMatched(const ObjectID& row) const
{
    return m_matchTable.Contains(row) && MatchTable::HasTarget(m_matchTable.GetRow(row));
}

bool CTheDocumentZQB::IsMatchedToFolder(const ObjectID& row) const
{
    return m_matchTable.GetRow(row).kind == ObjectKindFolder;
}

bool CTheDocumentZQB::IsMatchedToSubject(const ObjectID& row) const
{
    return m_matchTable.GetRow(row).kind == ObjectKindSubject;
}

bool CTheDocumentZQB::IsMatchedToFamily(const ObjectID& row) const
{
    return m_matchTable.GetRow(row).kind == ObjectKindFamily;
}

bool CTheDocumentZQB::IsMatchedToMisc(const ObjectID& row) const
{
    return m_matchTable.GetRow(row).kind == ObjectKindMisc;
}

bool CTheDocumentZQB::IsMatchLocked(const ObjectID& row) const
{
    return MatchTable::IsLocked(m_matchTable.GetRow(row));
}

bool CTheDocumentZQB::IsMatchPrimary(const ObjectID& row) const
{
    return (m_matchTable.GetRow(row).flags & MatchTable::PrimaryFlag) != 0;
}

// -1 for a row without image.
int CTheDocumentZQB::GetMatchImageNumber(const ObjectID& row) const
{
    const MatchRow& r = m_matchTable.GetRow(row);
    return MatchTable::HasImage(r) ? r.number : -1;
}

ObjectID CTheDocumentZQB::GetMatchImage(const ObjectID& row) const
{
    const int number = GetMatchImageNumber(row);
    return number > 0 ? GetImageByNumber(number, IndividualImageType) : ObjectID();
}

// A row matched to another kind: CMyException E_FAIL.
ObjectID CTheDocumentZQB::GetMatchedFolder(const ObjectID& row) const
{
    return MatchedObject(m_matchTable.GetRow(row), ObjectKindFolder, __LINE__);
}

ObjectID CTheDocumentZQB::GetMatchedSubject(const ObjectID& row) const
{
    return MatchedObject(m_matchTable.GetRow(row), ObjectKindSubject, __LINE__);
}

ObjectID CTheDocumentZQB::GetMatchedFamily(const ObjectID& row) const
{
    return MatchedObject(m_matchTable.GetRow(row), ObjectKindFamily, __LINE__);
}

QString CTheDocumentZQB::GetMatchMiscText(const ObjectID& row) const
{
    return m_matchTable.GetRow(row).miscText;
}

ObjectID CTheDocumentZQB::GetImageMatchRow(const ObjectID& id) const
{
    // Rows name individual images by number; a group image with the same number is another
    // image and has no row.
    if (id.IsEmpty() || GetImageType(id) == GroupImageType)
        return {};
    const int number = GetImageNumber(id);
    if (number <= 0)
        return {};
    const auto p = TableForLookup().FindByImageNumber(number);
    return p.valid ? p.Row().key : ObjectID();
}

// Only individual images have rows: a group image never has one.
bool CTheDocumentZQB::IsImageInMatchTable(const ObjectID& id) const
{
    return !GetImageMatchRow(id).IsEmpty();
}

bool CTheDocumentZQB::HasSubjectMatches(const ObjectID& subject) const
{
    return !MatchesOf(ObjectKindSubject, subject).isEmpty();
}

ObjectIDList CTheDocumentZQB::GetSubjectMatches(const ObjectID& subject) const
{
    return MatchesOf(ObjectKindSubject, subject);
}

bool CTheDocumentZQB::HasFamilyMatches(const ObjectID& family) const
{
    return !MatchesOf(ObjectKindFamily, family).isEmpty();
}

ObjectIDList CTheDocumentZQB::GetFamilyMatches(const ObjectID& family) const
{
    return MatchesOf(ObjectKindFamily, family);
}

bool CTheDocumentZQB::HasFolderMatches(const ObjectID& folder) const
{
    return !MatchesOf(ObjectKindFolder, folder).isEmpty();
}

ObjectIDList CTheDocumentZQB::GetFolderMatches(const ObjectID& folder) const
{
    return MatchesOf(ObjectKindFolder, folder);
}

// ---- Flags, text and the lock

// Fires MatchTableLockEvent when the flag changes.
void CTheDocumentZQB::LockMatchTable(bool locked)
{
    if (IsMatchTableLocked() == locked)
        return;
    m_matchTable.SetLocked(locked ? 1 : 0);
    SetDirty();
    FireEvent(MatchTableLockEvent());
}

bool CTheDocumentZQB::SetMatchFlag(const ObjectID& row, uint32_t bit, bool on)
{
    MatchRow r = m_matchTable.GetRow(row);
    if (((r.flags & bit) != 0) == on)
        return false;
    r.flags = on ? (r.flags | bit) : (r.flags & ~bit);
    StoreMatchRow(r);
    SetDirty();
    FireEvent(MatchChangedEvent(row));
    return true;
}

void CTheDocumentZQB::SetMatchLocked(const ObjectID& row, bool locked)
{
    SetMatchFlag(row, MatchTable::LockedFlag, locked);
}

void CTheDocumentZQB::SetMatchPrimary(const ObjectID& row, bool primary)
{
    const MatchRow& r = m_matchTable.GetRow(row);
    if (primary && r.kind != 0 && !r.objectId.IsEmpty())
    {
        // Only one row of an object is its primary image.
        for (const ObjectID& other : MatchesOf(r.kind, r.objectId))
            if (other != row)
                SetMatchFlag(other, MatchTable::PrimaryFlag, false);
    }
    SetMatchFlag(row, MatchTable::PrimaryFlag, primary);
}

void CTheDocumentZQB::SetMatchMiscText(const ObjectID& row, const QString& text)
{
    MatchRow r = m_matchTable.GetRow(row);
    r.miscText = text;
    StoreMatchRow(r);
    SetDirty();
    FireEvent(MatchChangedEvent(row));
}

// ---- Taking images and targets out of rows

void CTheDocumentZQB::ClearMatchImage(const ObjectID& row)
{
    MatchRow r = m_matchTable.GetRow(row);
    r.flags &= ~(MatchTable::LockedFlag | MatchTable::PrimaryFlag);
    r.poses.clear();
    r.imageId = ObjectID();
    r.number = 0;
    StoreMatchRow(r);
    SetDirty();
    FireEvent(MatchChangedEvent(row));
}

void CTheDocumentZQB::Unmatch(const ObjectID& row)
{
    MatchRow r = m_matchTable.GetRow(row);
    FireEvent(UnmatchingWithEvent(row));
    r.flags &= ~(MatchTable::LockedFlag | MatchTable::PrimaryFlag);
    r.poses.clear();
    SetTarget(r, {});
    StoreMatchRow(r);
    SetDirty();
    FireEvent(MatchChangedEvent(row));
}

void CTheDocumentZQB::UnmatchAll()
{
    for (const MatchRow& row : GetMatchRows())
        if (m_matchTable.Contains(row.key)) // a listener may have removed it meanwhile
            Unmatch(row.key);
    SetDirty();
}

// Removes the row only when it has neither image nor target; true when removed.
bool CTheDocumentZQB::RemoveBlankMatch(const ObjectID& row)
{
    if (!MatchTable::IsFullyBlank(m_matchTable.GetRow(row)))
        return false;
    m_matchTable.Erase(row);
    SetDirty();
    FireEvent(MatchRemovedEvent(row));
    return true;
}

void CTheDocumentZQB::RemoveAllBlankMatches()
{
    for (const MatchRow& row : GetMatchRows())
    {
        if (!MatchTable::IsFullyBlank(row) || !m_matchTable.Contains(row.key))
            continue;
        m_matchTable.Erase(row.key);
        SetDirty();
        FireEvent(MatchRemovedEvent(row.key));
    }
}

// ---- Matching rows

void CTheDocumentZQB::MatchRowTo(const ObjectID& row, const MatchTarget& target)
{
    if (row.IsEmpty())
    {
        MatchRow added;
        added.key = NewMatchRowKey();
        SetTarget(added, target);
        m_matchTable.Append(added);
        SetDirty();
        FireEvent(MatchAddedEvent(added.key, {}));
        FireEvent(MatchedWithEvent(added.key));
        return;
    }
    MatchRow r = m_matchTable.GetRow(row);
    if (GetOptions().matchTableSlide && MatchTable::HasTarget(r))
    {
        SlideTargetsDown(m_matchTable.Find(row), target);
        return;
    }
    SetTarget(r, target);
    StoreMatchRow(r);
    SetDirty();
    FireEvent(MatchChangedEvent(row));
    FireEvent(MatchedWithEvent(row));
}

// An empty row key makes a new row without image.
void CTheDocumentZQB::MatchImageToFolder(const ObjectID& row, const ObjectID& folder)
{
    MatchRowTo(row, TargetOf(ObjectKindFolder, folder));
}

void CTheDocumentZQB::MatchImageToSubject(const ObjectID& row, const ObjectID& subject)
{
    MatchRowTo(row, TargetOf(ObjectKindSubject, subject));
}

void CTheDocumentZQB::MatchImageToFamily(const ObjectID& row, const ObjectID& family)
{
    MatchRowTo(row, TargetOf(ObjectKindFamily, family));
}

void CTheDocumentZQB::MatchImageToMisc(const ObjectID& row, const QString& text)
{
    MatchRowTo(row, MiscTarget(text));
}

void CTheDocumentZQB::MatchNumberTo(int number, const MatchTarget& target)
{
    // Image numbers start at 1; 0 stands for "no image" in a row.
    if (number < 1)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kMatchSourceName, __LINE__);
    MatchTable& table = m_matchTable;
    const auto own = table.FindByImageNumber(number);
    if (own.valid)
    {
        MatchRow r = own.Row();
        SetTarget(r, target);
        r.flags &= ~MatchTable::LockedFlag;
        StoreMatchRow(r);
        SetDirty();
        FireEvent(MatchChangedEvent(r.key));
        return;
    }

    // The row goes before the next image's row, into the first of the fully blank rows that
    // lie just before it.
    auto at = table.LowerBoundByImageNumber(number + 1);
    for (auto before = table.Previous(at); before.valid && MatchTable::IsFullyBlank(before.Row());
         before = table.Previous(at))
        at = before;

    MatchRow r;
    r.number = number;
    SetTarget(r, target);
    SetDirty();
    if (!at.valid)
    {
        r.key = NewMatchRowKey();
        table.Append(r);
        FireEvent(MatchAddedEvent(r.key, {}));
    }
    else if (MatchTable::IsFullyBlank(at.Row()))
    {
        r.key = at.Row().key;
        StoreMatchRow(r);
        FireEvent(MatchChangedEvent(r.key));
    }
    else
    {
        r.key = NewMatchRowKey();
        const ObjectID before = at.Row().key;
        table.Insert(at, r);
        FireEvent(MatchAddedEvent(r.key, before));
    }
}

void CTheDocumentZQB::UnmatchImageNumber(int number)
{
    MatchNumberTo(number, {});
}

void CTheDocumentZQB::MatchImageNumberToFolder(int number, const ObjectID& folder)
{
    MatchNumberTo(number, TargetOf(ObjectKindFolder, folder));
}

void CTheDocumentZQB::MatchImageNumberToSubject(int number, const ObjectID& subject)
{
    MatchNumberTo(number, TargetOf(ObjectKindSubject, subject));
}

void CTheDocumentZQB::MatchImageNumberToFamily(int number, const ObjectID& family)
{
    MatchNumberTo(number, TargetOf(ObjectKindFamily, family));
}

void CTheDocumentZQB::MatchImageNumberToMisc(int number, const QString& text)
{
    MatchNumberTo(number, MiscTarget(text));
}
