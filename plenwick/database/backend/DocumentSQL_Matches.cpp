// CTheDocumentSQL: the matches of a database job: the match cache loaded in one statement, the
// per-object image lists, the single-row and batched writes, and the match operations.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// Bits of MatchRow::flags. The table keeps them as two separate 0/1 columns, so the bit positions
// matter in memory alone.
constexpr uint32_t kLocked = 1u << 0;
constexpr uint32_t kPrimary = 1u << 15;

// Replaces the whole target, so no object id or text of the former kind is left behind. The flags
// are not touched; callers that want them cleared do it themselves.
void WriteTarget(MatchRow& row, const MatchTarget& target)
{
    row.kind = target.kind;
    row.objectId = target.objectId;
    row.miscText = target.miscText;
}

// The seven values of a row's ImageMatches columns, from parameter `first` on.
void BindMatchRow(sql::PreparedStmt& statement, int first, const ObjectID& image, const MatchRow& row)
{
    statement.SetParam(first, sql::Value(image.Text()));
    statement.SetParam(first + 1, sql::Value(int16_t((row.flags & kLocked) ? 1 : 0)));
    statement.SetParam(first + 2, sql::Value(int16_t((row.flags & kPrimary) ? 1 : 0)));
    // The kind decides which of the four target columns carries the value: 2 SubjectID, 4
    // FamilyID, 1 FolderID, 3 Miscellaneous. The load in GetMatchCache maps the columns back the
    // same way, so both places must change together.
    statement.SetParam(first + 3, sql::Value(row.kind == 2 ? row.objectId.Text() : QString()));
    statement.SetParam(first + 4, sql::Value(row.kind == 4 ? row.objectId.Text() : QString()));
    statement.SetParam(first + 5, sql::Value(row.kind == 1 ? row.objectId.Text() : QString()));
    statement.SetParam(first + 6, sql::Value(row.kind == 3 ? row.miscText : QString()));
}

const char kMatchColumns[] =
    "INSERT INTO ImageMatches (ImageID,IsLocked,IsPrimary,SubjectID,FamilyID,FolderID,"
    "Miscellaneous) VALUES";
// An image has one row, so a second match overwrites the first. Every target column is listed,
// which clears the old one when the kind changes, for instance from subject to folder.
const char kMatchUpdate[] = " ON DUPLICATE KEY UPDATE IsLocked=VALUES(IsLocked),IsPrimary=VALUES(IsPrimary),"
                            "SubjectID=VALUES(SubjectID),FamilyID=VALUES(FamilyID),FolderID=VALUES(FolderID),"
                            "Miscellaneous=VALUES(Miscellaneous)";

// The batch statements come in a few sizes only (1, 2, 4, ... 32 rows), so that the statement
// cache holds few of them; a short batch repeats its last row, which writes the same values.
int BatchShape(int count)
{
    // Rounds up to a power of two: 5 rows go 1, 2, 4, 8 and use the statement for 8.
    int shape = 1;
    while (shape < count)
        shape *= 2;
    return shape;
}

// Raised by the typed getters when a row is asked for a target of another kind.
[[noreturn]] void NotMatchedToThatKind()
{
    throw CMyException(E_FAIL, "E_FAIL", "DocumentMatchSQL", __LINE__);
}
} // namespace

// ---- The cache

MatchCache& CTheDocumentSQL::GetMatchCache() const
{
    // The cache is filled on first use and again whenever reload is set. The LEFT JOIN also
    // returns images without a match, so each image of the job gets a row, with kind 0 if nothing
    // is matched.
    MatchCache& cache = m_matches.cache;
    if (!cache.reload)
        return cache;
    cache.Clear();
    auto statement =
        m_statements->Prepare("SELECT ImageID,m.IsLocked,m.IsPrimary,m.SubjectID,m.FamilyID,m.FolderID,"
                              "m.Miscellaneous FROM Images AS i LEFT JOIN ImageMatches AS m USING "
                              "(ImageID) WHERE JobID=?",
                              1);
    statement->SetParam(0, sql::Value(m_jobId));
    auto result = statement->Execute();
    sql::Value value;
    while (result->Next())
    {
        MatchRow row;
        result->Get(0, &value);
        row.key = ObjectID(value.ToString());
        row.imageId = row.key;
        static const int kindOfColumn[] = {2, 4, 1};
        // The first column that isn't NULL wins, in the order subject, family, folder, text,
        // because the loop stops once kind is set. With SubjectID NULL and FamilyID filled, column
        // 4 takes kindOfColumn[1], which is kind 4.
        for (int column = 3; column <= 6 && row.kind == 0; ++column)
        {
            result->Get(column, &value);
            if (value.IsNull())
                continue;
            if (column == 6)
            {
                row.kind = 3;
                row.miscText = value.ToString();
            }
            else
            {
                row.kind = kindOfColumn[column - 3];
                row.objectId = ObjectID(value.ToString());
            }
        }
        result->Get(1, &value);
        if (!value.IsNull() && value.ToInt() != 0)
            row.flags |= kLocked;
        result->Get(2, &value);
        if (!value.IsNull() && value.ToInt() != 0)
            row.flags |= kPrimary;
        cache.Index(row.key, row);
        // The key is copied before the row is moved, since the map index must not be read from a
        // row being moved from.
        const ObjectID image = row.key;
        cache.rows[image] = std::move(row);
    }
    // Cleared last: if the statement throws, reload is still set and the next call starts over
    // with an empty cache.
    cache.reload = false;
    return cache;
}

// The reference points into the cache. Methods that change a match copy the row first and hand the
// copy to StoreMatch, which compares it with the cached one.
const MatchRow& CTheDocumentSQL::MatchOf(const ObjectID& image) const
{
    return GetMatchCache().Find(image);
}

// The path by which the match operations change a row: it updates the cache, its index and the
// per-object lists, then writes to the database or, in batch mode, notes the image for
// FlushPendingMatches. It fires no event; that is left to the callers.
void CTheDocumentSQL::StoreMatch(const ObjectID& image, const MatchRow& row)
{
    MatchCache& cache = GetMatchCache();
    MatchRow& cached = cache.rows[image];
    if (cached.kind != row.kind || cached.objectId != row.objectId)
    {
        // Both the old and the new object lose their cached list, as the image leaves one and
        // joins the other. Moving an image from subject A to subject B drops the lists of A and B,
        // and BuildMatchList makes them again on demand. ListsOf gives null for kinds without
        // lists, hence the test.
        for (const MatchRow* side : {static_cast<const MatchRow*>(&cached), &row})
            if (auto* lists = m_matches.ListsOf(side->kind))
                lists->erase(side->objectId);
        // This has to happen before the cached row is overwritten, because Unindex needs the old
        // kind and object to find the entry.
        cache.Unindex(image, cached);
        cache.Index(image, row);
    }
    cached = row;
    // The set holds an image once however often it changes, and the flush reads the row from the
    // cache, so several changes in a batch end in one write of the last state.
    if (m_matches.batch)
        m_matches.pending.insert(image);
    else
        WriteMatchRow(image, row);
}

// An unmatched image has no row in ImageMatches at all, so kind 0 deletes instead of storing empty
// columns. The load turns the absent row back into kind 0.
void CTheDocumentSQL::WriteMatchRow(const ObjectID& image, const MatchRow& row)
{
    if (row.kind == 0)
    {
        auto remove = m_statements->Prepare("DELETE FROM ImageMatches WHERE ImageID=?", 1);
        remove->SetParam(0, sql::Value(image.Text()));
        remove->Execute();
        return;
    }
    auto upsert = m_statements->Prepare(QByteArray(kMatchColumns) + "(?:7)" + kMatchUpdate, 7);
    BindMatchRow(*upsert, 0, image, row);
    upsert->Execute();
}

// Writes one batch of pending rows and returns true while more remain, so a caller can repeat it
// until it gives false. Works from the cached rows as they are now, not as they were when they
// were marked.
bool CTheDocumentSQL::FlushPendingMatches()
{
    if (m_matches.pending.empty())
        return false;
    const MatchCache& cache = GetMatchCache();
    // The work is done on a copy, so the member set stays complete if a statement throws.
    ObjectIDSet rest = m_matches.pending;
    std::vector<ObjectID> deletions;
    std::vector<std::pair<ObjectID, const MatchRow*>> upserts;
    int handled = 0;
    while (!rest.empty() && handled < kMatchFlushBatch)
    {
        const ObjectID image = *rest.begin();
        rest.erase(rest.begin());
        const auto row = cache.rows.find(image);
        if (row == cache.rows.end())
            continue; // the image was deleted since
        // Images that are gone from the cache don't count towards the batch limit; they just drop
        // out of the pending set.
        ++handled;
        if (row->second.kind == 0)
            deletions.push_back(image);
        else
            upserts.emplace_back(image, &row->second);
    }
    // Every id and value is a bound parameter.
    if (!deletions.empty())
    {
        const int shape = BatchShape(int(deletions.size()));
        auto remove = m_statements->Prepare(
            "DELETE FROM ImageMatches WHERE ImageID IN (?:" + QByteArray::number(shape) + ")", shape);
        for (int i = 0; i < shape; ++i)
            remove->SetParam(i, sql::Value(deletions[std::min(size_t(i), deletions.size() - 1)].Text()));
        remove->Execute();
    }
    if (!upserts.empty())
    {
        const int shape = BatchShape(int(upserts.size()));
        QByteArray text = kMatchColumns;
        for (int i = 0; i < shape; ++i)
            text += i ? ",(?:7)" : "(?:7)";
        // Each row takes 7 parameters, so row i starts at 7 * i: 3 rows use shape 4 and 28
        // parameters, and the fourth group at 21 repeats the third row.
        auto insert = m_statements->Prepare(text + kMatchUpdate, 7 * shape);
        for (int i = 0; i < shape; ++i)
        {
            const auto& [image, row] = upserts[std::min(size_t(i), upserts.size() - 1)];
            BindMatchRow(*insert, 7 * i, image, *row);
        }
        insert->Execute();
    }
    // Only after both statements succeeded: a failed step is written again by the next flush.
    m_matches.pending = std::move(rest);
    return !m_matches.pending.empty();
}

// Gives a new image an unmatched row in the cache. Nothing is written, since an unmatched image
// has no row in the table.
void CTheDocumentSQL::AddImageMatchRow(const ObjectID& image)
{
    if (m_matches.cache.reload)
        return; // the load reads it
    MatchRow& row = m_matches.cache.rows[image];
    row = MatchRow();
    row.key = image;
    row.imageId = image;
}

// Takes a deleted image out of the cache, its index and the list of the object it was matched to.
// It uses the member directly, so it doesn't trigger a load. An id still pending is skipped by the
// next flush.
void CTheDocumentSQL::RemoveImageMatchRows(const ObjectID& image)
{
    MatchCache& cache = m_matches.cache;
    const auto row = cache.rows.find(image);
    if (row == cache.rows.end())
        return;
    if (auto* lists = m_matches.ListsOf(row->second.kind))
        lists->erase(row->second.objectId);
    cache.Unindex(image, row->second);
    cache.rows.erase(row);
}

// ---- Per-object lists

const ObjectIDList& CTheDocumentSQL::BuildMatchList(int kind, const ObjectID& object) const
{
    // The cache must be loaded before the index is read. The kind must be 1, 2 or 4, the ones that
    // have lists; GetMatchesOfKind filters the rest.
    const MatchCache& cache = GetMatchCache();
    auto& lists = *m_matches.ListsOf(kind);
    const auto cached = lists.find(object);
    if (cached != lists.end())
        return cached->second;
    std::vector<std::pair<int, ObjectID>> numbered;
    const auto& index = *cache.IndexOf(kind);
    const auto entry = index.find(object);
    // The index has no useful order, so the images are paired with their numbers and sorted. The
    // number is fetched once per image here and not in each comparison.
    if (entry != index.end())
        for (const ObjectID& image : entry->second)
            numbered.emplace_back(GetImageNumber(image), image);
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ObjectIDList images;
    for (const auto& item : numbered)
        images.append(item.second);
    // An object without images gets an empty list, cached like the others. The returned reference
    // ends when StoreMatch or RemoveImageMatchRows drops that list, so callers that change matches
    // should hold a copy.
    return lists.emplace(object, std::move(images)).first->second;
}

const ObjectIDList& CTheDocumentSQL::SubjectMatchList(const ObjectID& subject) const
{
    return BuildMatchList(2, subject);
}

const ObjectIDList& CTheDocumentSQL::FamilyMatchList(const ObjectID& family) const
{
    return BuildMatchList(4, family);
}

const ObjectIDList& CTheDocumentSQL::FolderMatchList(const ObjectID& folder) const
{
    return BuildMatchList(1, folder);
}

// Returns a copy, unlike the list methods above, so it can be walked while matches are being
// stored. Free text and unmatched rows have no object and give an empty list.
ObjectIDList CTheDocumentSQL::GetMatchesOfKind(int kind, const ObjectID& object) const
{
    if (kind == 1 || kind == 2 || kind == 4)
        return BuildMatchList(kind, object);
    return {};
}

bool CTheDocumentSQL::HasSubjectMatches(const ObjectID& subject) const
{
    return !SubjectMatchList(subject).isEmpty();
}

ObjectIDList CTheDocumentSQL::GetSubjectMatches(const ObjectID& subject) const
{
    return SubjectMatchList(subject);
}

bool CTheDocumentSQL::HasFamilyMatches(const ObjectID& family) const
{
    return !FamilyMatchList(family).isEmpty();
}

ObjectIDList CTheDocumentSQL::GetFamilyMatches(const ObjectID& family) const
{
    return FamilyMatchList(family);
}

bool CTheDocumentSQL::HasFolderMatches(const ObjectID& folder) const
{
    return !FolderMatchList(folder).isEmpty();
}

ObjectIDList CTheDocumentSQL::GetFolderMatches(const ObjectID& folder) const
{
    return FolderMatchList(folder);
}

// ---- The match table: the individual images

std::vector<ObjectID> CTheDocumentSQL::MatchTableRows() const
{
    // The table has no rows of its own: it is the list of individual images, in the order
    // GetImages gives them, and a row is named by its image id.
    const ObjectIDList images = GetImages(IndividualImageType);
    return std::vector<ObjectID>(images.begin(), images.end());
}

// Positions count from 0. An empty key means the place after the last row, an unknown key gives
// -1: in a table of 3 rows the empty key gives 3.
int CTheDocumentSQL::RowPosition(const std::vector<ObjectID>& rows, const ObjectID& key)
{
    if (key.IsEmpty())
        return int(rows.size());
    const auto at = std::find(rows.begin(), rows.end(), key);
    return at == rows.end() ? -1 : int(at - rows.begin());
}

bool CTheDocumentSQL::IsMatchTableLocked() const
{
    return false;
}

void CTheDocumentSQL::LockMatchTable(bool) {}

MatchRowList CTheDocumentSQL::GetMatchRows() const
{
    MatchRowList rows;
    for (const ObjectID& image : MatchTableRows())
    {
        // The row is copied and its key and image set again, so the result names the image even
        // where the cached row has had its image cleared.
        MatchRow row = MatchOf(image);
        row.key = image;
        row.imageId = image;
        rows.append(row);
    }
    return rows;
}

bool CTheDocumentSQL::IsImageInMatchTable(const ObjectID& id) const
{
    const std::vector<ObjectID> rows = MatchTableRows();
    return std::find(rows.begin(), rows.end(), id) != rows.end();
}

// The row id and the image id are the same here, which is why the row queries below take either.
ObjectID CTheDocumentSQL::GetImageMatchRow(const ObjectID& id) const
{
    return id;
}

// ---- Row queries

bool CTheDocumentSQL::MatchRowHasImage(const ObjectID& row) const
{
    // A row has no image when both its image id is empty and its number is 0, the state
    // ClearMatchImage leaves behind.
    const MatchRow& match = MatchOf(row);
    return !(match.imageId.IsEmpty() && match.number == 0);
}

bool CTheDocumentSQL::IsMatched(const ObjectID& row) const
{
    return MatchOf(row).kind != 0;
}

bool CTheDocumentSQL::IsMatchedToFolder(const ObjectID& row) const
{
    return MatchOf(row).kind == 1;
}

bool CTheDocumentSQL::IsMatchedToSubject(const ObjectID& row) const
{
    return MatchOf(row).kind == 2;
}

bool CTheDocumentSQL::IsMatchedToFamily(const ObjectID& row) const
{
    return MatchOf(row).kind == 4;
}

bool CTheDocumentSQL::IsMatchedToMisc(const ObjectID& row) const
{
    return MatchOf(row).kind == 3;
}

bool CTheDocumentSQL::IsMatchLocked(const ObjectID& row) const
{
    return (MatchOf(row).flags & kLocked) != 0;
}

bool CTheDocumentSQL::IsMatchPrimary(const ObjectID& row) const
{
    return (MatchOf(row).flags & kPrimary) != 0;
}

int CTheDocumentSQL::GetMatchImageNumber(const ObjectID& row) const
{
    const MatchRow& match = MatchOf(row);
    // The same test as MatchRowHasImage; a row without an image answers -1 rather than looking up
    // an empty id.
    if (match.imageId.IsEmpty() && match.number == 0)
        return -1;
    return GetImageNumber(match.imageId);
}

ObjectID CTheDocumentSQL::GetMatchImage(const ObjectID& row) const
{
    return MatchOf(row).imageId;
}

// Throws unless the row is matched to a folder, so callers ask IsMatchedToFolder first. The
// subject and family getters follow the same rule.
ObjectID CTheDocumentSQL::GetMatchedFolder(const ObjectID& row) const
{
    const MatchRow& match = MatchOf(row);
    if (match.kind != 1)
        NotMatchedToThatKind();
    return match.objectId;
}

ObjectID CTheDocumentSQL::GetMatchedSubject(const ObjectID& row) const
{
    const MatchRow& match = MatchOf(row);
    if (match.kind != 2)
        NotMatchedToThatKind();
    return match.objectId;
}

ObjectID CTheDocumentSQL::GetMatchedFamily(const ObjectID& row) const
{
    const MatchRow& match = MatchOf(row);
    if (match.kind != 4)
        NotMatchedToThatKind();
    return match.objectId;
}

// Doesn't check the kind: a row with another target returns whatever text it holds and does not
// throw.
QString CTheDocumentSQL::GetMatchMiscText(const ObjectID& row) const
{
    return MatchOf(row).miscText;
}

// ---- Matching

void CTheDocumentSQL::SetMatchTargetAt(int number, const MatchTarget& target)
{
    const std::vector<ObjectID> rows = MatchTableRows();
    if (number < 1 || size_t(number) > rows.size())
        throw std::out_of_range("invalid vector<T> subscript");
    const ObjectID image = rows[size_t(number) - 1];
    MatchRow row = MatchOf(image);
    row.flags &= ~kLocked;
    WriteTarget(row, target);
    StoreMatch(image, row);
    FireEvent(MatchChangedEvent(image));
}

// An empty id first adds a blank image, which then takes the target. Lock and primary flags are
// kept as they are.
void CTheDocumentSQL::SetMatchTarget(const ObjectID& given, const MatchTarget& target)
{
    const ObjectID image = given.IsEmpty() ? AddBlankIndividualImage(-1) : given;
    // In slide mode a target dropped on a matched row doesn't replace it: the work goes to
    // ShiftMatchesRight from that row's position. A row that is still free takes the normal path
    // below.
    if (GetOptions().matchTableSlide && MatchOf(image).kind != 0)
    {
        ShiftMatchesRight(RowPosition(MatchTableRows(), image), target);
        return;
    }
    MatchRow row = MatchOf(image);
    WriteTarget(row, target);
    StoreMatch(image, row);
    FireEvent(MatchChangedEvent(image));
    FireEvent(MatchedWithEvent(image));
}

void CTheDocumentSQL::UnmatchImageNumber(int number)
{
    // A default target means unmatched, so this shares the range check and the event of the other
    // number-based calls.
    SetMatchTargetAt(number, MatchTarget());
}

void CTheDocumentSQL::MatchImageNumberToFolder(int number, const ObjectID& folder)
{
    // The three values are kind, object id and text. The kinds are the numbers BindMatchRow and
    // the cache use: 1 folder, 2 subject, 3 text, 4 family.
    SetMatchTargetAt(number, {1, folder, {}});
}

void CTheDocumentSQL::MatchImageNumberToSubject(int number, const ObjectID& subject)
{
    SetMatchTargetAt(number, {2, subject, {}});
}

void CTheDocumentSQL::MatchImageNumberToFamily(int number, const ObjectID& family)
{
    SetMatchTargetAt(number, {4, family, {}});
}

void CTheDocumentSQL::MatchImageNumberToMisc(int number, const QString& text)
{
    SetMatchTargetAt(number, {3, ObjectID(), text});
}

void CTheDocumentSQL::MatchImageToFolder(const ObjectID& row, const ObjectID& folder)
{
    SetMatchTarget(row, {1, folder, {}});
}

void CTheDocumentSQL::MatchImageToSubject(const ObjectID& row, const ObjectID& subject)
{
    SetMatchTarget(row, {2, subject, {}});
}

void CTheDocumentSQL::MatchImageToFamily(const ObjectID& row, const ObjectID& family)
{
    SetMatchTarget(row, {4, family, {}});
}

void CTheDocumentSQL::MatchImageToMisc(const ObjectID& row, const QString& text)
{
    SetMatchTarget(row, {3, ObjectID(), text});
}

void CTheDocumentSQL::SetMatchMiscText(const ObjectID& row, const QString& text)
{
    // Changes the text alone. As kind and object stay the same, StoreMatch leaves the index and
    // the per-object lists alone.
    MatchRow match = MatchOf(row);
    match.miscText = text;
    StoreMatch(row, match);
    FireEvent(MatchChangedEvent(row));
}

void CTheDocumentSQL::Unmatch(const ObjectID& row)
{
    // Fired while the old target is still stored, so a listener can still ask what the image was
    // matched to; the change event follows once it is gone.
    FireEvent(UnmatchingWithEvent(row));
    MatchRow match = MatchOf(row);
    match.flags &= ~(kLocked | kPrimary);
    match.poses.clear();
    WriteTarget(match, MatchTarget());
    StoreMatch(row, match);
    FireEvent(MatchChangedEvent(row));
}

void CTheDocumentSQL::UnmatchAll()
{
    // Walks a list taken at the start, so changes during the loop don't disturb it. Each image
    // fires its own pair of events.
    for (const ObjectID& image : MatchTableRows())
        Unmatch(image);
}

// Takes the image out of the row but keeps the target, the reverse of Unmatch. Lock, primary mark
// and poses belong to the image and go with it.
void CTheDocumentSQL::ClearMatchImage(const ObjectID& row)
{
    MatchRow match = MatchOf(row);
    match.flags &= ~(kLocked | kPrimary);
    match.poses.clear();
    match.imageId = ObjectID();
    match.number = 0;
    StoreMatch(row, match);
    FireEvent(MatchChangedEvent(row));
}

void CTheDocumentSQL::SetMatchLocked(const ObjectID& row, bool locked)
{
    MatchRow match = MatchOf(row);
    // Without a change nothing is written or fired. Past this test the bit is known to differ, so
    // flipping it gives the wanted state.
    if (((match.flags & kLocked) != 0) == locked)
        return;
    match.flags ^= kLocked;
    StoreMatch(row, match);
    FireEvent(MatchChangedEvent(row));
}

void CTheDocumentSQL::SetMatchPrimary(const ObjectID& row, bool primary)
{
    MatchRow match = MatchOf(row);
    // Free text has an empty object id and so has no group in which to be the one primary.
    if (primary && match.kind != 0 && !match.objectId.IsEmpty())
    {
        // An object has at most one primary image.
        for (const ObjectID& other : GetMatchesOfKind(match.kind, match.objectId))
        {
            if (other == row || (MatchOf(other).flags & kPrimary) == 0)
                continue;
            MatchRow cleared = MatchOf(other);
            cleared.flags &= ~kPrimary;
            StoreMatch(other, cleared);
            FireEvent(MatchChangedEvent(other));
        }
    }
    if (((match.flags & kPrimary) != 0) == primary)
        return;
    match.flags ^= kPrimary;
    StoreMatch(row, match);
    FireEvent(MatchChangedEvent(row));
}

// The new image takes over target, lock and poses. The primary mark stays with the source, since
// both now belong to the same object. No event is fired here.
void CTheDocumentSQL::CopyMatchWithoutPrimary(const ObjectID& newImage, const ObjectID& source)
{
    MatchRow row = MatchOf(source);
    row.flags &= ~kPrimary;
    row.key = newImage;
    row.imageId = newImage;
    StoreMatch(newImage, row);
}

// ---- Blank images

void CTheDocumentSQL::RemoveAllBlankMatches()
{
    // The LEFT JOIN also finds images with no bitmap row at all, as their Thumbnail is NULL as
    // well.
    auto statement =
        m_statements->Prepare("SELECT ImageID FROM Images AS Matches LEFT JOIN ImageBitmaps USING "
                              "(ImageID) WHERE JobID=? AND ISNULL(Thumbnail)",
                              1);
    statement->SetParam(0, sql::Value(m_jobId));
    ObjectIDList blanks;
    {
        auto result = statement->Execute();
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            blanks.append(ObjectID(value.ToString()));
        }
    }
    // The ids are collected first and the result is closed before the first deletion, so no rows
    // are being read while images are removed.
    for (const ObjectID& image : blanks)
        DeleteImage(image);
}

// Deletes the image when it is empty and unmatched, and returns whether it did.
// RemoveAllBlankMatches goes by the missing thumbnail alone and does not look at the match.
bool CTheDocumentSQL::RemoveBlankMatch(const ObjectID& row)
{
    if (!IsImageEmpty(row) || MatchOf(row).kind != 0)
        return false;
    DeleteImage(row);
    return true;
}
