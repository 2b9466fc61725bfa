// The colour space of each image type of a database job: a colour-space number, or an ICC
// profile kept once per job and content; and the program's default applied at open.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "platform/icm/ColorProfiles.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/Base64.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/Md5.h"
#include "shared/foundation/UiServices.h"

#include <QFile>

#include <algorithm>

namespace
{
// Keeps one colour choice per image type of a job: a plain number, or the bytes of an ICC profile.
// Reads go through GetColorProfileRecord, which fills m_colorProfiles on first use. Writes end in
// StoreColorProfile, which commits to the database, then replaces the cached record, then emits
// icmChanged. A profile given as a file is passed on as a stream, so both sources share one
// reading loop. ApplyDefaultColorSpace walks the image types and gives the program's default to
// those whose kind is still 0, or to all of them on request.
constexpr ULONG kPiece = 0x40000; // profiles move in pieces of 256 KiB
// Marks a record whose bytes are the profile. The database does not hold this number: ColorSpace
// is stored as NULL, and a non-NULL Image brings the kind back on reading.
constexpr int32_t kEmbeddedKind = -2;
} // namespace

// The reference points into the cache, and a later StoreColorProfile for the same type overwrites
// what it shows. A type without a row is cached as well, so it is queried only once.
const CTheDocumentSQL::ColorProfileRecord& CTheDocumentSQL::GetColorProfileRecord(int imageType) const
{
    const auto found = m_colorProfiles.find(imageType);
    if (found != m_colorProfiles.end())
        return found->second;
    // The LEFT JOIN keeps a choice that has a number but no profile; its Image then reads as NULL.
    auto statement = m_statements->Prepare(
        "SELECT ColorSpace,ColorProfiles.Image FROM ImageDefaultColors LEFT JOIN ColorProfiles USING "
        "(ColorProfileID) WHERE ImageDefaultColors.JobID=? AND ImageType=?",
        2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value(static_cast<int16_t>(imageType)));
    auto row = statement->Execute();
    ColorProfileRecord record;
    if (row->Next())
    {
        sql::Value space;
        sql::Value image;
        row->Get(0, &space);
        row->Get(1, &image);
        // A profile wins over whatever ColorSpace holds. Without one, only the numbers 1 to 9 are
        // taken: 4 becomes the kind, while 12 leaves the record's default.
        if (!image.IsNull())
        {
            record.kind = kEmbeddedKind;
            record.bytes = image.GetType() == sql::Value::Binary
                               ? image.GetBytes()
                               : QByteArray::fromStdString(image.ToStdString());
        }
        else if (!space.IsNull() && space.ToInt() >= 1 && space.ToInt() <= 9)
            record.kind = space.ToInt();
    }
    return m_colorProfiles[imageType] = record;
}

void CTheDocumentSQL::StoreColorProfile(const ColorProfileRecord& record, int imageType)
{
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        sql::Value profileId; // NULL without a profile
        if (record.kind == kEmbeddedKind && !record.bytes.isEmpty())
        {
            uint8_t digest[16];
            MD5Digest(record.bytes.constData(), static_cast<size_t>(record.bytes.size()), digest);
            // Content already stored for this job hits the duplicate branch, where
            // LAST_INSERT_ID(ColorProfileID) makes the existing row's id the one reported. Two
            // image types given the same profile thus share one ColorProfiles row.
            auto insert =
                m_statements->Prepare("INSERT INTO ColorProfiles (JobID,ColorProfileKey,Image) VALUES "
                                      "(?:3) ON DUPLICATE KEY UPDATE "
                                      "ColorProfileID=LAST_INSERT_ID(ColorProfileID)",
                                      3);
            insert->SetParam(0, sql::Value(m_jobId));
            insert->SetParam(1, sql::Value(DigestToBase64Url(digest)));
            sql::Value blob;
            blob.SetBytes(record.bytes);
            insert->SetParam(2, blob);
            insert->Execute();
            // Read before the next INSERT runs, since that statement could change the reported id.
            const int64_t id = server.LastInsertId();
            if (id != 0)
                profileId = sql::Value(static_cast<int32_t>(id));
        }
        // Both columns are overwritten on a duplicate, so changing from a profile to a number also
        // clears the reference to the profile.
        auto choice = m_statements->Prepare(
            "INSERT INTO ImageDefaultColors (JobID,ImageType,ColorSpace,ColorProfileID) "
            "VALUES (?:4) ON DUPLICATE KEY UPDATE ColorSpace=VALUES(ColorSpace),"
            "ColorProfileID=VALUES(ColorProfileID)",
            4);
        choice->SetParam(0, sql::Value(m_jobId));
        choice->SetParam(1, sql::Value(static_cast<int16_t>(imageType)));
        if (record.kind == kEmbeddedKind)
            choice->SetParam(2);
        else
            choice->SetParam(2, sql::Value(static_cast<int16_t>(record.kind)));
        if (profileId.IsNull())
            choice->SetParam(3);
        else
            choice->SetParam(3, profileId);
        choice->Execute();
        server.Commit();
    }
    catch (...)
    {
        server.Rollback();
        throw;
    }
    // Reached only after the commit, so a failed store leaves the cached choice as it was and
    // sends no signal.
    m_colorProfiles[imageType] = record;
    emit icmChanged();
}

int CTheDocumentSQL::GetColorProfileKind(int imageType) const
{
    return GetColorProfileRecord(imageType).kind;
}

// Refuses 0, which stands for "no choice", and the embedded kind, which needs bytes and so must
// come through SetColorProfileFromStream.
bool CTheDocumentSQL::SetColorProfileKind(int kind, int imageType)
{
    if (kind == 0 || kind == kEmbeddedKind)
        return false;
    StoreColorProfile({kind, QByteArray()}, imageType);
    return true;
}

bool CTheDocumentSQL::WriteColorProfile(IStream* sink, int imageType)
{
    const ColorProfileRecord& record = GetColorProfileRecord(imageType);
    if (record.kind != kEmbeddedKind || !sink)
        return false;
    const QByteArray bytes = record.bytes; // the sink may change the cache
    for (qsizetype at = 0; at < bytes.size();)
    {
        // A profile of 600000 bytes goes out as 262144, 262144 and 75712.
        const ULONG count = static_cast<ULONG>(std::min<qsizetype>(kPiece, bytes.size() - at));
        ULONG written = 0;
        // A short write counts as a failure even when the call reports success. Pieces written
        // before it stay in the sink.
        if (FAILED(sink->Write(bytes.constData() + at, count, &written)) || written != count)
            return false;
        at += count;
    }
    return true;
}

// Nothing is stored until the source has been read to its end, so a read error halfway keeps the
// earlier choice.
bool CTheDocumentSQL::SetColorProfileFromStream(IStream* source, int imageType)
{
    if (!source)
        return false;
    QByteArray collected;
    QByteArray buffer(static_cast<qsizetype>(kPiece), Qt::Uninitialized);
    for (;;)
    {
        ULONG got = 0;
        if (FAILED(source->Read(buffer.data(), kPiece, &got)))
            return false;
        // Only a read of zero bytes ends the loop; a short read just adds what it brought.
        if (got == 0)
            break;
        // The limit keeps the append inside the buffer if a source reports more bytes than were
        // asked for.
        collected.append(buffer.constData(), static_cast<qsizetype>(std::min(got, kPiece)));
    }
    // A source without a byte holds no profile: storing the kind without one would leave the
    // cache saying "embedded" while the database reads back "no choice".
    if (collected.isEmpty())
        return false;
    StoreColorProfile({kEmbeddedKind, collected}, imageType);
    return true;
}

bool CTheDocumentSQL::SetColorProfile(const QString& path, int imageType)
{
    std::u16string profile = path.toStdU16String();
    if (!ResolveColorProfilePath(profile))
        return false;
    QFile file(QString::fromStdU16String(profile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so the error state must be checked or a
    // cut-off profile would be stored.
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    // The stream is built on the local bytes, which are declared earlier and therefore outlive it.
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
    return SetColorProfileFromStream(stream.Get(), imageType);
}

void CTheDocumentSQL::ApplyDefaultBitmapSpace(int imageType)
{
    const ColorManagementSettings& settings = GetColorManagementSettings();
    if (settings.BitmapSpace == kEmbeddedKind)
        SetColorProfile(QString::fromStdU16String(settings.BitmapSpaceIccFile), imageType);
    else
        SetColorProfileKind(settings.BitmapSpace, imageType);
}

// With always set, the default goes to each type even when colour management is off, and no
// success message appears. Otherwise only types of kind 0 are filled.
void CTheDocumentSQL::ApplyDefaultColorSpace(bool always)
{
    if (!always && !GetColorManagementSettings().Enabled)
        return;
    bool applied = false;
    // Still true in the handler only if reading a kind threw, which selects the wording of the
    // warning.
    bool whileReading = false;
    try
    {
        for (const int type : CTheDocument::GetAllImageTypes())
        {
            whileReading = true;
            const bool needed = always || GetColorProfileKind(type) == 0;
            whileReading = false;
            if (needed)
            {
                ApplyDefaultBitmapSpace(type);
                applied = true;
            }
        }
    }
    catch (...)
    {
        // Types still without a choice are given -1, so that their cached kind is no longer 0. An
        // explicit request (always) leaves them alone.
        if (!always)
        {
            for (const int type : CTheDocument::GetAllImageTypes())
            {
                // Each type has its own handler, so one failure does not keep the remaining types
                // from being reset.
                try
                {
                    if (GetColorProfileKind(type) == 0)
                        SetColorProfileKind(-1, type);
                }
                catch (...)
                {
                    LogSwallowedException(DatabaseBackEndLog(), "a colour-profile kind was not reset");
                    // The same failure again: the warning below says what to do.
                }
            }
        }
        const QString tail =
            QStringLiteral(" Color managagement has been temporarily disabled. Please go to File - "
                           "Color Management and set the color space.");
        GetUiServices().MessageBox(
            (whileReading
                 ? QStringLiteral("Unable to read the color space information from this job.")
                 : QStringLiteral("An error occurred reading the default color space information.")) +
                tail,
            ApplicationName(), MB_OK | MB_ICONWARNING);
        return;
    }
    if (applied && !always)
        GetUiServices().MessageBox(QStringLiteral("Default color space has been set in job."),
                                   ApplicationName(), MB_OK | MB_ICONINFORMATION);
}
