// The aspect ratios of a database job with its image trims and head guides: the list of each
// image type assembled from the rows of the installation, the job's season and workspace and
// the job itself, cached per type, and written back as the job's own rows.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"

namespace
{
// Keeps the aspect ratios, image trim and head guide of each image type in a cached record and
// moves them between that record and the database. Reads go through AspectRatiosOf, which loads a
// stale entry from the rows and otherwise answers from memory. A change goes into the cached
// record first and is then stored for the job in one transaction; if storing fails, the entry is
// marked stale so that the next read brings back what the database holds. The change event follows
// a successful store. Inherited ratios sit in the list as locked entries and are not written with
// the job.
constexpr int kGroupImageType = -1;

// COLORREF (0x00BBGGRR) to the table's 0xRRGGBB and back: the red and blue bytes swap.
uint32_t SwapRedBlue(uint32_t colour)
{
    // Masking each byte drops the unused top byte, and the same swap serves both directions. For
    // example 0x00112233 gives 0x330000 | 0x2200 | 0x11 = 0x332211, and swapping again gives
    // 0x112233.
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// A fraction of the picture as the whole percentage the table holds.
int32_t ToPercent(float fraction)
{
    // Adding 0.5 before the cast rounds a non-negative fraction to the nearest percent: 0.125
    // becomes 12.5 + 0.5 = 13. Loading divides by 100, so that value comes back as 0.13; finer
    // steps than a hundredth do not survive a save.
    return static_cast<int32_t>(static_cast<double>(fraction) * 100.0 + 0.5);
}

// Id 0 means "no such scope" and is bound as NULL. LoadAspectRatios relies on this, since a NULL
// JobID is how it recognises an inherited row.
sql::Value IdOrNull(int32_t id)
{
    return id == 0 ? sql::Value() : sql::Value(static_cast<uint32_t>(id));
}
} // namespace

// Returns a reference into the cache, not a copy: whatever a caller assigns through it is what
// later reads see, whether or not it has been stored.
AspectRatios& CTheDocumentSQL::AspectRatiosOf(int imageType) const
{
    AspectRatiosEntry& entry = m_aspectRatios[imageType];
    if (entry.stale)
    {
        // Loading goes into a fresh local record. If a query throws, the entry keeps its old
        // contents and stays stale, so the next call tries again.
        AspectRatios record;
        LoadAspectRatios(imageType, record, m_seasonId, m_workspaceId, m_accountId, m_jobId);
        entry.record = record;
        entry.stale = false;
    }
    return entry.record;
}

// Appends the ratios to `record` without clearing it, so the caller must pass one with no entries
// or the list doubles. The trim and head guide are overwritten in either case, from the job's row
// or from the defaults.
void CTheDocumentSQL::LoadAspectRatios(int imageType, AspectRatios& record, int32_t season, int32_t workspace,
                                       int32_t account, int32_t job) const
{
    const ScopeFilter scope = MakeScopeFilter(season, workspace, account, job);
    // Inherited rows first: the job's own rows have no season or workspace of their own, so the
    // scope columns alone would sort them before a season's rows.
    auto list = m_statements->Prepare(
        "SELECT JobID,Description,X,Y,Color,IsOn FROM AspectRatios WHERE (" + scope.text +
        ") AND ImageType=? ORDER BY JobID IS NOT NULL,SeasonID,WorkspaceID,JobID,"
        "Sequence");
    // Bind fills the scope's own placeholders and returns the index after them, which belongs to
    // ImageType. The number of scope placeholders can therefore change without touching this code.
    const int typeIndex = scope.Bind(*list);
    list->SetParam(typeIndex, sql::Value(static_cast<int32_t>(imageType)));
    auto rows = list->Execute();
    while (rows->Next())
    {
        sql::Value jobId, description, x, y, colour, on;
        rows->Get(0, &jobId);
        rows->Get(1, &description);
        rows->Get(2, &x);
        rows->Get(3, &y);
        rows->Get(4, &colour);
        rows->Get(5, &on);
        AspectRatios::Entry entry;
        entry.locked = jobId.IsNull(); // inherited from the installation, season or workspace
        entry.description = description.ToString();
        entry.width = x.ToInt();
        entry.height = y.ToInt();
        entry.color = SwapRedBlue(static_cast<uint32_t>(colour.ToInt()));
        entry.on = on.ToInt() != 0;
        record.Append(entry);
    }

    // Trims are looked up by the job alone, with no scope filter: unlike the ratios, they are not
    // inherited from a season or workspace.
    auto trims = m_statements->Prepare("SELECT IsOn,X,Y FROM ImageTrims WHERE JobID=? AND ImageType=?", 2);
    trims->SetParam(0, sql::Value(static_cast<uint32_t>(job)));
    trims->SetParam(1, sql::Value(static_cast<int32_t>(imageType)));
    auto trim = trims->Execute();
    if (trim->Next())
    {
        sql::Value on, x, y;
        trim->Get(0, &on);
        trim->Get(1, &x);
        trim->Get(2, &y);
        record.trim = on.ToInt() != 0;
        record.trimWidth = x.ToInt();
        record.trimHeight = y.ToInt();
    }
    else
    {
        // Without a row the values come from a default-constructed record, so the defaults are
        // defined in one place, in AspectRatios itself.
        const AspectRatios defaults;
        record.trim = defaults.trim;
        record.trimWidth = defaults.trimWidth;
        record.trimHeight = defaults.trimHeight;
    }

    auto guides = m_statements->Prepare(
        "SELECT IsOn,X,Y,Top,Bottom,Center FROM HeadGuides WHERE JobID=? AND ImageType=?", 2);
    guides->SetParam(0, sql::Value(static_cast<uint32_t>(job)));
    guides->SetParam(1, sql::Value(static_cast<int32_t>(imageType)));
    auto guide = guides->Execute();
    if (guide->Next())
    {
        sql::Value on, x, y, top, bottom, centre;
        guide->Get(0, &on);
        guide->Get(1, &x);
        guide->Get(2, &y);
        guide->Get(3, &top);
        guide->Get(4, &bottom);
        guide->Get(5, &centre);
        record.headGuide = on.ToInt() != 0;
        record.ovalWidth = x.ToInt();
        record.ovalHeight = y.ToInt();
        // The table holds whole percentages and the record holds fractions: 45 becomes 0.45.
        // ToPercent is the way back when saving.
        record.headTop = static_cast<float>(top.ToDouble() / 100.0);
        record.headBottom = static_cast<float>(bottom.ToDouble() / 100.0);
        record.headCentre = static_cast<float>(centre.ToDouble() / 100.0);
    }
    else
    {
        const AspectRatios defaults;
        record.headGuide = defaults.headGuide;
        record.headCentre = defaults.headCentre;
        record.headTop = defaults.headTop;
        record.headBottom = defaults.headBottom;
        record.ovalWidth = defaults.ovalWidth;
        record.ovalHeight = defaults.ovalHeight;
    }
}

// Writes the list, the trim and the head guide as one transaction, so a failure in any of the
// three leaves the earlier rows as they were. The exception is passed on after the rollback;
// bringing the cache back in line is left to StoreJobAspectRatios.
void CTheDocumentSQL::SaveAspectRatios(int imageType, const AspectRatios& record, int32_t season,
                                       int32_t workspace, int32_t account, int32_t job)
{
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        // The ?:10 stands for the ten parameters 0 to 9. The first four are the same for the whole
        // list and are set once; the loop changes the remaining six and executes the same
        // statement again.
        auto insert = m_statements->Prepare(
            "INSERT INTO AspectRatios "
            "(SeasonID,WorkspaceID,JobID,ImageType,Sequence,Description,X,Y,Color,IsOn) "
            "VALUES (?:10) ON DUPLICATE KEY UPDATE Description=VALUES(Description),X=VALUES(X),Y=VALUES(Y),"
            "Color=VALUES(Color),IsOn=VALUES(IsOn)",
            10);
        insert->SetParam(0, IdOrNull(season));
        insert->SetParam(1, IdOrNull(workspace));
        insert->SetParam(2, IdOrNull(job));
        insert->SetParam(3, sql::Value(static_cast<int32_t>(imageType)));
        int16_t written = 0;
        for (const AspectRatios::Entry& entry : record.entries)
        {
            if (job != 0 && entry.locked)
                continue; // inherited rows belong to their own scope
            // Counting after the skip numbers the written rows from 1 without gaps. With two
            // locked entries followed by two of the job's own, the own ones get Sequence 1 and 2,
            // not 3 and 4.
            ++written;
            insert->SetParam(4, sql::Value(written));
            insert->SetParam(5, sql::Value(entry.description));
            insert->SetParam(6, sql::Value(entry.width));
            insert->SetParam(7, sql::Value(entry.height));
            insert->SetParam(8, sql::Value(SwapRedBlue(entry.color)));
            insert->SetParam(9, sql::Value(static_cast<int16_t>(entry.on ? 1 : 0)));
            insert->Execute();
        }

        // Removes what a longer earlier list left behind. Going from five rows to three leaves
        // `written` at 3 and deletes 4 and 5; a list with nothing to write leaves it at 0, so
        // every numbered row of this scope and type goes.
        auto remove =
            server.Prepare("DELETE FROM AspectRatios WHERE (" +
                           MakeExactScopeFilter(season != 0, workspace != 0, account != 0, job != 0) +
                           ") AND ImageType=? AND Sequence > ?");
        int index = 0;
        // Ids of 0 have no placeholder in the filter, so the index advances for the others alone,
        // in the filter's order. For a plain job save the job is parameter 0, the image type 1 and
        // `written` 2.
        for (const int32_t id : {season, workspace, account, job})
        {
            if (id != 0)
                remove->SetParam(index++, sql::Value(static_cast<uint32_t>(id)));
        }
        remove->SetParam(index++, sql::Value(static_cast<int32_t>(imageType)));
        remove->SetParam(index, sql::Value(written));
        remove->Execute();

        auto trims = m_statements->Prepare("INSERT INTO ImageTrims (JobID,ImageType,IsOn,X,Y) VALUES(?:5) ON "
                                           "DUPLICATE KEY UPDATE IsOn=VALUES(IsOn),X=VALUES(X),Y=VALUES(Y)",
                                           5);
        trims->SetParam(0, sql::Value(static_cast<uint32_t>(job)));
        trims->SetParam(1, sql::Value(static_cast<int32_t>(imageType)));
        trims->SetParam(2, sql::Value(static_cast<int16_t>(record.trim ? 1 : 0)));
        trims->SetParam(3, sql::Value(static_cast<int16_t>(record.trimWidth)));
        trims->SetParam(4, sql::Value(static_cast<int16_t>(record.trimHeight)));
        trims->Execute();

        if (imageType != kGroupImageType) // group images have no head guides
        {
            auto guides = m_statements->Prepare(
                "INSERT INTO HeadGuides (JobID,ImageType,IsOn,X,Y,Top,Bottom,Center) VALUES(?:8) ON "
                "DUPLICATE "
                "KEY UPDATE IsOn=VALUES(IsOn),X=VALUES(X),Y=VALUES(Y),Top=VALUES(Top),Bottom=VALUES(Bottom),"
                "Center=VALUES(Center)",
                8);
            guides->SetParam(0, sql::Value(static_cast<uint32_t>(job)));
            guides->SetParam(1, sql::Value(static_cast<int32_t>(imageType)));
            guides->SetParam(2, sql::Value(static_cast<int16_t>(record.headGuide ? 1 : 0)));
            guides->SetParam(3, sql::Value(record.ovalWidth));
            guides->SetParam(4, sql::Value(record.ovalHeight));
            guides->SetParam(5, sql::Value(ToPercent(record.headTop)));
            guides->SetParam(6, sql::Value(ToPercent(record.headBottom)));
            guides->SetParam(7, sql::Value(ToPercent(record.headCentre)));
            guides->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        server.Rollback();
        throw;
    }
}

// Expects `record` to be the cached one, already changed. Scope ids of 0 for season, workspace and
// account make the rows the job's own.
void CTheDocumentSQL::StoreJobAspectRatios(int imageType, const AspectRatios& record)
{
    try
    {
        SaveAspectRatios(imageType, record, 0, 0, 0, m_jobId);
    }
    catch (...)
    {
        // The cached record already holds what failed to be stored: read the rows again.
        m_aspectRatios[imageType].stale = true;
        throw;
    }
    // Reached after the commit, since a failed save has left through the exception. Listeners that
    // read the ratios again therefore get stored values.
    FireEvent(AspectRatiosChangeEvent());
}

AspectRatios CTheDocumentSQL::GetAspectRatios(int imageType) const
{
    return AspectRatiosOf(imageType);
}

void CTheDocumentSQL::SetAspectRatios(int imageType, const AspectRatios& list)
{
    // Fetching the record first also loads a stale entry and clears its flag. Otherwise the next
    // read would load from the rows over the list assigned here.
    AspectRatios& record = AspectRatiosOf(imageType);
    record = list;
    StoreJobAspectRatios(imageType, record);
}

bool CTheDocumentSQL::EditAspectRatios(QWidget* parent)
{
    const int imageType = IndividualImageType;
    // The dialog works on a copy, so cancelling leaves the cached record untouched and nothing is
    // stored.
    AspectRatios edited = AspectRatiosOf(imageType);
    if (!edited.Edit(parent))
        return false;
    // The record is fetched again after the dialog, which brings a stale entry up to date before
    // the edited list replaces it.
    AspectRatios& record = AspectRatiosOf(imageType);
    record = edited;
    StoreJobAspectRatios(imageType, record);
    return true;
}
