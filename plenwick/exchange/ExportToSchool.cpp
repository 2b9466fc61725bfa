/*
 * Writes a school as one folder: a SQLite database, JPEG pictures, graphics and set-up files.
 * Begin checks the settings and opens the database in a staging folder; ExportSubject names a
 * picture and queues its preparation; FinishSubject writes file and rows in the order the subjects
 * came; End empties the queue, closes the database, adds the set-up files and commits the stage.
 * Database, name sets and files are touched on the caller's thread alone, while the pool only
 * prepares and encodes. Begin must have succeeded before subjects are handed over, and End closes
 * the run, keeping or dropping the whole folder.
 */
#include "plenwick/exchange/ExportToSchool.h"

#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/CorrectedBitmap.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportImages.h"
#include "plenwick/exchange/ExportValues.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRunnable>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

#ifdef PW_VIEWER_INSTALLER
#include <span>

// The installer made from the built viewer (folidex/window/installer).
std::span<const unsigned char> ViewerInstallerImage();
#endif

namespace
{
constexpr unsigned kMbOk = 0x0, kMbIconExclamation = 0x30;

// The key under which used file names are remembered. "Anna.jpg" and "ANNA.jpg" fold to the same
// key, so one cannot overwrite the other on a file system that ignores case.
QString Folded(const QString& name)
{
    return name.toCaseFolded();
}

// Converts through BSTR, so numbers and dates come out as text too. A value that cannot be
// converted gives the same empty string as a missing one; callers cannot tell them apart.
QString VariantText(const VARIANT& value)
{
    Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || !text.bstrVal)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.bstrVal),
                              int(SysStringLen(text.bstrVal)));
}

VARTYPE ColumnType(int32_t fieldType)
{
    switch (fieldType)
    {
    case DetailFieldInteger:
        return VT_I4;
    case DetailFieldReal:
        return VT_R8;
    case DetailFieldDate:
        return VT_DATE;
    case DetailFieldCurrency:
        return VT_CY;
    case DetailFieldYesNo:
        return VT_BOOL;
    // Text lands here, and so does a graphic field: its column holds the name of the exported
    // file, not the picture.
    default:
        return VT_BSTR;
    }
}

void Message(const QString& text, unsigned style)
{
    GetUiServices().MessageBox(text, ApplicationName(), style);
}

// A text file of the export folder; a failure throws with the file's name.
void WriteSetupFile(const QString& path, const QByteArray& bytes)
{
    if (!WriteExportFile(path, bytes))
        throw std::runtime_error(("Cannot write the file " + QDir::toNativeSeparators(path)).toStdString());
}

// A failure that ends the whole export (the disk refused a write), with the text to show.
class ExportFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Device names that Windows reserves. They count with an extension as well, so only the part
// before the first dot is compared: "con.txt" and "CON .a" are both caught.
bool IsReservedName(const QString& text)
{
    static const QStringList reserved = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),  QStringLiteral("NUL"),
        QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
        QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
        QStringLiteral("LPT4"), QStringLiteral("LPT5"), QStringLiteral("LPT6"), QStringLiteral("LPT7"),
        QStringLiteral("LPT8"), QStringLiteral("LPT9")};
    return reserved.contains(text.section(QLatin1Char('.'), 0, 0).trimmed(), Qt::CaseInsensitive);
}

// True only when the folder lies strictly below the parent; the parent itself gives false. The
// slash added to the parent keeps "/out/ab" from passing as a child of "/out/a", and cleanPath
// resolves ".." before the texts are compared.
bool IsSameOrBelow(const QString& folder, const QString& parent)
{
    const QString f = QDir::cleanPath(QDir(folder).absolutePath());
    const QString p = QDir::cleanPath(QDir(parent).absolutePath());
    return f.startsWith(p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/')) && f.size() > p.size();
}
} // namespace

QByteArray ViewerInstallerBytes()
{
#ifdef PW_VIEWER_INSTALLER
    const std::span<const unsigned char> image = ViewerInstallerImage();
    // fromRawData does not copy: the array points into the linked image, which therefore has to
    // live as long as any array made from it. An empty array is how a build without the installer
    // shows itself to WriteInstaller.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
#else
    return QByteArray();
#endif
}

// Makes one path component that is also valid on Windows, where names may not end in a dot or a
// space. The result can be empty, for instance for a name of spaces only, and callers must handle
// that: Begin refuses the export, ExportSubject falls back to a number.
QString SchoolFolderName(const QString& name)
{
    QString text = MakeValidFileName(name);
    text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    while (!text.isEmpty() && (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' '))))
        text.chop(1);
    while (!text.isEmpty() && text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    if (!text.isEmpty() && IsReservedName(text))
        text.prepend(QLatin1Char('_'));
    // Shortening can cut just behind a dot or a space, so the ends are trimmed once more
    // afterwards.
    text = FitFileName(text, QString());
    while (!text.isEmpty() && (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(' '))))
        text.chop(1);
    return text;
}

// Cuts the base so that base and suffix together take at most 255 bytes of UTF-8, a common limit
// for one file name. The suffix is only measured, not appended; the caller adds it. With ".jpg"
// 251 bytes are left, so 200 letters "ä" of 2 bytes each are cut to 125.
QString FitFileName(const QString& base, const QString& suffix)
{
    constexpr qsizetype kMaxBytes = 255;
    const qsizetype room = kMaxBytes - suffix.toUtf8().size();
    if (base.toUtf8().size() <= room)
        return base;
    QString text;
    qsizetype bytes = 0;
    for (int i = 0; i < base.size();)
    {
        // A surrogate pair is taken as one step of two units; cutting between them would leave
        // half a character, which has no valid UTF-8 form.
        const int n = base.at(i).isHighSurrogate() && i + 1 < base.size() ? 2 : 1;
        const qsizetype b = base.mid(i, n).toUtf8().size();
        if (bytes + b > room)
            break;
        text += base.mid(i, n);
        bytes += b;
        i += n;
    }
    return text;
}

// Unlike SchoolFolderName this keeps dots and spaces at the ends and does not shorten;
// UniquePictureName and ExportGraphic fit the length once the suffix is known.
QString SafeFileTitle(const QString& name)
{
    QString text = MakeValidFileName(name);
    text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    if (text.isEmpty())
        return text;
    // A title made of dots alone would name the current or the parent folder, so it gets an
    // underscore in front.
    if (text.count(QLatin1Char('.')) == text.size())
        return QLatin1Char('_') + text;
    if (IsReservedName(text))
        return QLatin1Char('_') + text;
    return text;
}

const char* const CExportToSchool::ImagesFolderName = "images";
const char* const CExportToSchool::GraphicsFolderName = "graphics";
const char* const CExportToSchool::TemplatesFolderName = "templates";

namespace
{
std::atomic<int> g_pictureThreads{0};

// A chosen count above 0 wins; 0 means one thread for each usable processor.
int PictureThreads()
{
    const int chosen = g_pictureThreads.load();
    return chosen > 0 ? chosen : UsableProcessors();
}
} // namespace

void CExportToSchool::SetPictureThreads(int threads)
{
    // Negative counts become 0, the automatic choice. The constructor reads the value, so a change
    // affects only objects made afterwards.
    g_pictureThreads = std::max(0, threads);
}

CExportToSchool::CExportToSchool(CSchool* engine) : m_engine(engine), m_document(engine->GetDocument())
{
    // With a single thread no pool is made. ExportSubject then runs each picture at once on the
    // caller's thread, and m_pending stays empty.
    if (const int threads = PictureThreads(); threads > 1)
    {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(threads);
    }
}

CExportToSchool::~CExportToSchool()
{
    // Pictures still on the pool are waited for and dropped.
    if (m_pool)
        m_pool->waitForDone();
}

bool CExportToSchool::CreateFolders()
{
    for (const QString& folder : {m_exportFolder, m_imagesFolder, m_graphicsFolder, m_templatesFolder})
        if (!CreateDirectoryPath(folder))
        {
            // The folders are made in the stage, but the message names the place they were meant
            // for, which is the path the user chose.
            Message(QStringLiteral("Unable to create directory %1")
                        .arg(QDir::toNativeSeparators(m_stage.TargetPath(folder))),
                    kMbOk);
            return false;
        }
    return true;
}

// Settings are checked before the stage is prepared, so a refusal for one of them leaves nothing
// on the disk. Once the stage exists, each failure goes through Abandon. Exceptions from the
// database and file work are reported here and turned into false.
bool CExportToSchool::Begin()
{
    m_failed.clear();
    m_exportPath = GetExportValues().path;
    const QString folderName = SchoolFolderName(m_engine->GetFolderName());
    if (m_exportPath.trimmed().isEmpty())
    {
        Message(QStringLiteral("Please choose an output path for the export."), kMbOk);
        return false;
    }
    if (folderName.isEmpty())
    {
        Message(QStringLiteral("The folder name \"%1\" cannot be used for the export. Please choose a name "
                               "made of letters or digits.")
                    .arg(m_engine->GetFolderName()),
                kMbOk);
        return false;
    }
    m_outerFolder = CombinePath(ToSystemPath(m_exportPath), folderName);
    // A last check on the joined path: whatever the name holds, the result has to lie below the
    // output path, since the finished stage takes the place of this folder.
    if (!IsSameOrBelow(m_outerFolder, ToSystemPath(m_exportPath)))
    {
        Message(QStringLiteral("The folder name \"%1\" cannot be used for the export.")
                    .arg(m_engine->GetFolderName()),
                kMbOk);
        return false;
    }
    if (m_engine->GetSubjectFields().isEmpty())
    {
        Message(QStringLiteral("Please include at least one subject field in the export."), kMbOk);
        return false;
    }
    // The export is written into a new folder beside the target, which takes the target's
    // place only when it is whole.
    const QString refused = m_stage.Prepare(m_outerFolder);
    if (!refused.isEmpty())
    {
        Message(refused, kMbOk);
        return false;
    }
    // From here to the commit in End these paths point into the stage; End sets them to the final
    // folder.
    m_exportFolder = CombinePath(m_stage.Path(), QStringLiteral("Folidex"));
    m_imagesFolder = CombinePath(m_exportFolder, QString::fromLatin1(ImagesFolderName));
    m_graphicsFolder = CombinePath(m_exportFolder, QString::fromLatin1(GraphicsFolderName));
    m_templatesFolder = CombinePath(m_exportFolder, QString::fromLatin1(TemplatesFolderName));
    if (!CreateFolders())
    {
        Abandon();
        return false;
    }
    m_databasePath = CombinePath(m_exportFolder, QStringLiteral("school.db"));
    try
    {
        // Tables and columns have to exist before the first value is added, so this comes before
        // WriteFileValues.
        CreateDatabase();
        WriteFileValues();
        return true;
    }
    catch (const ExportWriteError& e)
    {
        Message(FailureText(e), kMbOk);
    }
    catch (const SchoolDb::Error& e)
    {
        int error = 0;
        Message(AsDiskFailure(e, error) ? FailureText(ExportWriteError(error, m_databasePath))
                                        : e.GetErrorMessage(),
                kMbOk);
    }
    catch (...)
    {
        ReportCurrentException();
    }
    Abandon();
    return false;
}

void CExportToSchool::Abandon()
{
    // Pictures still on the pool are dropped with the folder they would have gone into.
    m_pending.clear();
    // The database object goes before the stage that holds its file. Tasks already running need no
    // stop: they own their bitmaps and write no file, and the destructor waits for them.
    m_writer.reset();
    m_stage.Discard();
}

QString CExportToSchool::FailureText(const ExportWriteError& e) const
{
    // Both texts go in through one arg call. A path that happens to contain "%2" is therefore not
    // taken for a place marker, as it would be with two calls in a row.
    return QStringLiteral("The export failed: %1 could not be written.\n\n%2\n\nNothing of this export "
                          "was kept.")
        .arg(QDir::toNativeSeparators(m_stage.TargetPath(e.Path())), e.SystemText());
}

// Tells a disk that is full or failing from other database errors, so that the user gets the same
// text as for a failed file. Leaves `error` untouched when it returns false.
bool CExportToSchool::AsDiskFailure(const SchoolDb::Error& e, int& error) const
{
    const auto* sqlite = dynamic_cast<const Sqlite3Exception*>(&e);
    // SQLite's extended codes carry the primary one in the low byte: SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xFF gives 10, SQLITE_IOERR.
    const int primary = sqlite ? sqlite->Code() & 0xFF : 0;
    if (primary != SQLITE_FULL && primary != SQLITE_IOERR)
        return false;
    error = SchoolDbLastWriteErrno();
    // Without a recorded errno a matching one is chosen, so that the message still has a system
    // text.
    if (!error)
        error = primary == SQLITE_FULL ? ENOSPC : EIO;
    return true;
}

// A field carries one flag, and the first match wins. An ID field that also serves as the last
// name is marked as ID only. The first and last name keys count in name mode 0, the whole name key
// in mode 1.
int32_t CExportToSchool::SubjectFlag(const DetailsField& field) const
{
    if (field.type == DetailFieldGraphic)
        return SchoolFlagGraphic;
    if (field.key == m_engine->GetIdKey())
        return SchoolFlagId;
    if (m_engine->GetNameMode() == 0 && field.key == m_engine->GetFirstNameKey())
        return SchoolFlagFirstName;
    if (m_engine->GetNameMode() == 0 && field.key == m_engine->GetLastNameKey())
        return SchoolFlagLastName;
    if (m_engine->GetNameMode() == 1 && field.key == m_engine->GetWholeNameKey())
        return SchoolFlagWholeName;
    if (field.specialCode == DetailSpecialBirthDate)
        return SchoolFlagBirthDate;
    if (field.specialCode == DetailSpecialOrder)
        return SchoolFlagOrder;
    return SchoolFlagNone;
}

// The column lists follow the engine's lists of keys. WriteSubjectRecord and ExportFolder walk the
// same lists to build their values, so value and column match by position; skipping or reordering
// a key in one place would shift the data into the wrong columns.
void CExportToSchool::CreateDatabase()
{
    QFile::remove(m_databasePath);
    m_writer = std::make_unique<SchoolSqliteDb>();
    m_writer->Open(m_databasePath);
    const DetailsFields subjectFields = m_document->GetSubjectFields();
    const DetailsFields folderFields = m_document->GetFolderFields();
    SchoolColumns subjects, folders;
    for (const QString& key : m_engine->GetSubjectFields())
    {
        const DetailsField& field = subjectFields.GetFieldByKey(key);
        subjects.push_back({ColumnType(field.type), field.name, SubjectFlag(field)});
    }
    for (const QString& key : m_engine->GetFolderFields())
    {
        const DetailsField& field = folderFields.GetFieldByKey(key);
        folders.push_back({ColumnType(field.type), field.name,
                           field.type == DetailFieldGraphic ? SchoolFlagGraphic : SchoolFlagNone});
    }
    m_writer->CreateTables(folders, subjects);
    m_exportedFolders.clear();
}

// A graphic is exported on the way and its file name becomes the value. When it cannot be exported
// the value stays an empty variant, but it is still returned, as the row needs one value for each
// column.
Variant CExportToSchool::ColumnValue(const DetailsField& field, const VARIANT& value,
                                     const QString& preferredName)
{
    Variant out;
    if (field.type == DetailFieldGraphic)
    {
        const QString name = ExportGraphic(VariantText(value), preferredName);
        if (!name.isEmpty())
            out = Variant(std::u16string_view(name.toStdU16String()));
        return out;
    }
    ConvertToFieldType(value, field.type, out);
    return out;
}

void CExportToSchool::WriteFileValues()
{
    const DetailsFields fields = m_document->GetFileFields();
    const DetailsValues values = m_document->GetFileDetails();
    for (const QString& key : m_engine->GetFileFields())
    {
        const DetailsField& field = fields.GetFieldByKey(key);
        if (field.type == DetailFieldGraphic)
        {
            const QString name = ExportGraphic(VariantText(values.GetValue(key)), field.name);
            // File values are stored by name, not by position, so a graphic without a file can
            // simply be left out.
            if (!name.isEmpty())
                m_writer->AddFileValue(field.name, Variant(std::u16string_view(name.toStdU16String())),
                                       SchoolFlagGraphic);
            continue;
        }
        Variant value;
        ConvertToFieldType(values.GetValue(key), field.type, value);
        m_writer->AddFileValue(field.name, value, SchoolFlagNone);
    }
}

// Writes the chain of parents first, then the folder, so a parent's row comes before its
// children's. Folders already written end the recursion early, and an empty parent ID ends it at
// the top. Parents are written even when the folder filter does not list them, because the filter
// is checked only for a subject's home folder.
void CExportToSchool::ExportFolder(const ObjectID& folder)
{
    if (m_exportedFolders.count(folder.Text()))
        return;
    const ObjectID parent = m_document->GetParentFolder(folder);
    if (!parent.IsEmpty())
        ExportFolder(parent);
    const QString name = m_document->GetFolderName(folder);
    const DetailsFields fields = m_document->GetFolderFields();
    const DetailsValues details = m_document->GetFolderDetails(folder);
    std::vector<Variant> values;
    for (const QString& key : m_engine->GetFolderFields())
    {
        const DetailsField& field = fields.GetFieldByKey(key);
        // Graphics of a folder are offered the name "folder_field", which keeps the same field of
        // different folders recognisable in the graphics folder.
        values.push_back(ColumnValue(field, details.GetValue(key), name + QLatin1Char('_') + field.name));
    }
    m_writer->AddFolder(folder.Text(), parent.Text(), name, values);
    m_exportedFolders.insert(folder.Text());
}

void CExportToSchool::WriteSubjectRecord(const ObjectID& subject, const QString& pictureName)
{
    const ObjectID home = m_document->GetSubjectHomeFolder(subject);
    const DetailsFields fields = m_document->GetSubjectFields();
    const DetailsValues details = m_document->GetSubjectDetails(subject);
    std::vector<Variant> values;
    // The preferred name is empty here, so a subject's graphic is named after its source file or,
    // without one, after its reference.
    for (const QString& key : m_engine->GetSubjectFields())
        values.push_back(ColumnValue(fields.GetFieldByKey(key), details.GetValue(key), QString()));
    m_writer->AddSubject(subject.Text(), home.Text(), pictureName, values);
}

// Finds a free name and reserves it at once. With "Anna.jpg" taken, "anna" becomes "anna(2).jpg".
// The base is fitted again for each suffix, since "(10).jpg" needs one byte more than "(9).jpg".
// The name stays reserved even if the picture fails later.
QString CExportToSchool::UniquePictureName(const QString& base)
{
    QString name = FitFileName(base, QStringLiteral(".jpg")) + QStringLiteral(".jpg");
    for (int k = 2; m_pictureNamesFolded.count(Folded(name)); ++k)
    {
        const QString suffix = QStringLiteral("(%1).jpg").arg(k);
        name = FitFileName(base, suffix) + suffix;
    }
    m_pictureNamesFolded.insert(Folded(name));
    return name;
}

// With a pool, true means only that the subject was handed over; a failure that shows later is
// added to m_failed by FinishSubject. Without a pool the result is that of the finished subject.
bool CExportToSchool::ExportSubject(const ObjectID& subject, BitmapPtr image, BitmapPtr mask,
                                    BitmapPtr background, const CropScale& cropScale,
                                    const ChromaKey& chromaKey, int)
{
    if (!m_writer || m_writer->LostRows())
        return false;
    try
    {
        const ObjectID home = m_document->GetSubjectHomeFolder(subject);
        if (!home.IsEmpty())
        {
            // A subject outside the filter is skipped, not failed, so the result is true. One
            // without a home folder is not filtered at all.
            if (m_engine->IsFolderFilterSet() && !m_engine->GetFolderFilter().count(home.Text()))
                return true;
        }
        QString base;
        if (!m_engine->GetIdKey().isEmpty())
            base = SchoolFolderName(
                SafeFileTitle(VariantText(m_document->GetSubjectDetail(subject, m_engine->GetIdKey()))));
        // Without an ID field, or when the ID leaves no usable name, a running number serves:
        // "0001", "0002". The counter moves only for such subjects.
        if (base.isEmpty())
            base = QString::asprintf("%.4d", ++m_pictureCounter);
        // Chosen here and not in the task, so "(2)" and "(3)" follow the order of the subjects and
        // do not depend on which thread is done first.
        const QString pictureName = UniquePictureName(base);

        // A picture keyed by the outside keyer is filled with the keyer's backing colour.
        jvxImage::COLORREF fill = 0xFFFFFF;
        if (chromaKey.enabled && chromaKey.mode == 1)
            KeyerBackgroundColor(chromaKey.keyerSettings, fill);

        // The picture is prepared and encoded, on the pool when there is one; its folder, file
        // and rows are written in the subjects' order when its turn comes.
        PendingSubject pending;
        pending.subject = subject;
        pending.home = home;
        pending.pictureName = pictureName;
        // Has to be noted before the bitmap is moved into the task below; afterwards `image` is
        // empty.
        pending.hasImage = bool(image);
        if (image)
        {
            const ExportValues& settings = GetExportValues();
            const ExportTransparency transparency{settings.transparencyUse, settings.transparencyColor};
            // A picture over a background is drawn by the render devices here, on the loop's
            // thread; only its encoding goes to the pool. A failure is told in the subjects' order,
            // as the pool's are.
            ExportBitmap drawn;
            std::exception_ptr drawError;
            const bool drawnHere = background && m_overBackground;
            if (drawnHere)
            {
                try
                {
                    drawn = PrepareExportBitmap(image.Get(), mask.Get(), background.Get(), cropScale, false,
                                                400, 500, true, m_tone, m_sharpen, fill, transparency,
                                                m_overBackground);
                }
                catch (...)
                {
                    drawError = std::current_exception();
                }
                // The drawn bitmap replaces the three inputs, so they are let go now instead of
                // being held in the queue until the task runs.
                image.Reset();
                mask.Reset();
                background.Reset();
            }
            // The task takes its own copies of tone, sharpening and the other settings, so it
            // reads no member of this object from a pool thread. It is held by a shared pointer
            // because a packaged_task cannot be copied, and the closure given to the pool has to
            // keep it alive after this function returns.
            auto task = std::make_shared<std::packaged_task<PreparedPicture()>>(
                [image = std::move(image), mask = std::move(mask), background = std::move(background),
                 cropScale, fill, tone = m_tone, sharpen = m_sharpen, transparency, drawn = std::move(drawn),
                 drawnHere, drawError, toSrgb = m_toSrgb]() mutable
                {
                    PreparedPicture out;
                    try
                    {
                        if (drawError)
                            std::rethrow_exception(drawError);
                        ExportBitmap prepared =
                            drawnHere ? std::move(drawn)
                                      : PrepareExportBitmap(image.Get(), mask.Get(), background.Get(),
                                                            cropScale, false, 400, 500, true, tone, sharpen,
                                                            fill, transparency, {}, toSrgb);
                        image.Reset();
                        mask.Reset();
                        background.Reset();
                        out.ok = prepared && EncodeBitmapBytes(prepared.Get(), kSaveJpeg, 24, 300, out.jpeg);
                    }
                    catch (...)
                    {
                        // The error travels inside the result, and FinishSubject throws it again
                        // on the loop's thread, where messages may be shown.
                        out.error = std::current_exception();
                    }
                    return out;
                });
            // The future has to be taken before the task is started and moves into the queue with
            // the subject; it is the only link back to the result.
            pending.picture = task->get_future();
            if (m_pool)
                m_pool->start(QRunnable::create([task] { (*task)(); }));
            else
                (*task)();
        }
        if (!m_pool)
            return FinishSubject(pending);
        m_pending.push_back(std::move(pending));
        // Each new subject also gives finished ones the chance to be written, so files and rows
        // are produced during the run and not only in End.
        FinishPending(false);
        return true;
    }
    catch (const ExportFailed&)
    {
        throw;
    }
    catch (const SchoolDb::Error& e)
    {
        Message(e.GetErrorMessage(), 0x00010000 | 0x00040000);
    }
    catch (...)
    {
        ReportCurrentException();
    }
    m_failed << m_document->GetSubjectDisplayName(subject);
    return false;
}

// Finishes subjects from the front only, which keeps the rows in the order of the subjects even
// when a later picture is ready first.
void CExportToSchool::FinishPending(bool all)
{
    // Limits how many pictures wait in memory. With 8 threads up to 16 may be unfinished; at 17
    // the loop goes on although the front is not ready, and FinishSubject blocks on it, which
    // slows the caller to the pace of the pool.
    const size_t keep = m_pool ? size_t(2 * m_pool->maxThreadCount()) : 0;
    while (!m_pending.empty())
    {
        PendingSubject& front = m_pending.front();
        const bool ready =
            !front.hasImage || front.picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (!all && !ready && m_pending.size() <= keep)
            break;
        // Taken out of the queue before it is finished: FinishSubject can throw ExportFailed, and
        // the entry, whose future can be read only once, must not still be at the front then.
        PendingSubject pending = std::move(front);
        m_pending.pop_front();
        FinishSubject(pending);
    }
}

// Adds the subject to m_failed when its own work fails, and lets the run go on. A failing disk is
// different: it leaves as ExportFailed and ends the export.
bool CExportToSchool::FinishSubject(PendingSubject& pending)
{
    const ObjectID& subject = pending.subject;
    try
    {
        if (!m_writer || m_writer->LostRows())
            return false;
        // The folder's row comes before the subject's, which refers to it by ID.
        if (!pending.home.IsEmpty())
            ExportFolder(pending.home);
        if (!pending.hasImage)
        {
            WriteSubjectRecord(subject, pending.pictureName);
            return true;
        }
        // Waits until the task is done when it is still running.
        PreparedPicture picture = pending.picture.get();
        if (picture.error)
            std::rethrow_exception(picture.error);
        // File first, row second: a picture that cannot be encoded or written leaves no row
        // pointing to a missing file.
        if (!picture.ok || !WriteExportFile(CombinePath(m_imagesFolder, pending.pictureName), picture.jpeg))
        {
            m_failed << m_document->GetSubjectDisplayName(subject);
            return false;
        }
        WriteSubjectRecord(subject, pending.pictureName);
        return true;
    }
    catch (const ExportWriteError& e)
    {
        // The disk failed: the whole export ends as failed.
        throw ExportFailed(FailureText(e).toStdString());
    }
    catch (const SchoolDb::Error& e)
    {
        int error = 0;
        if (AsDiskFailure(e, error))
            throw ExportFailed(FailureText(ExportWriteError(error, m_databasePath)).toStdString());
        Message(e.GetErrorMessage(), 0x00010000 | 0x00040000);
    }
    catch (...)
    {
        ReportCurrentException();
    }
    m_failed << m_document->GetSubjectDisplayName(subject);
    return false;
}

// Returns the name of the file in the graphics folder, or an empty string. Successful results are
// remembered by reference, so a logo used by 500 subjects is written once; failures are not
// remembered and are tried again at the next use.
QString CExportToSchool::ExportGraphic(const QString& reference, const QString& preferredName)
{
    if (reference.isEmpty())
        return QString();
    if (auto it = m_graphicByReference.find(reference); it != m_graphicByReference.end())
        return it->second;
    const GraphicValue graphic = m_document->GetGraphic(reference, 0);
    const QString source = m_document->GetGraphicSource(reference);
    if (graphic.IsEmpty())
    {
        // A graphic of the job whose file is gone cannot be written; a reference to nothing
        // just leaves the value empty.
        if (!source.isEmpty() && !m_failedGraphics.contains(source))
            m_failedGraphics << source;
        return QString();
    }
    // A mask is kept in the job, not in the source file. Copying the file would lose it, so a
    // masked graphic is written anew even when it has a source.
    const bool masked = graphic.Mask() || graphic.MaskColor() != -1;

    auto uniqueName = [this](const QString& base, const QString& extension)
    {
        const QString dot = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
        QString name = FitFileName(base, dot) + dot;
        for (int k = 2; m_graphicNamesFolded.count(Folded(name)); ++k)
        {
            const QString suffix = QStringLiteral("(%1)").arg(k) + dot;
            name = FitFileName(base, suffix) + suffix;
        }
        m_graphicNamesFolded.insert(Folded(name));
        return name;
    };

    QString name;
    bool written = false;
    // Files written in this branch are not entered by source path, since two references may use
    // the same source with different masks.
    if (source.isEmpty() || masked)
    {
        QString base = SafeFileTitle(!preferredName.isEmpty() ? preferredName
                                     : !source.isEmpty()      ? FileTitleOf(source)
                                                              : reference);
        if (base.isEmpty())
            base = QStringLiteral("graphic");
        // PNG is lossless and can carry transparency, which a masked bitmap needs.
        if (graphic.GetKind() == GraphicValue::kBitmap)
        {
            name = uniqueName(base, QStringLiteral("png"));
            written =
                SaveBitmapFile(CombinePath(m_graphicsFolder, name), graphic.Bitmap().Get(), kSavePng, 0, -1);
        }
        else
        {
            // A vector picture kept only in the job is written in its own form, an SVG document.
            std::string svg;
            if (const ComPtr<jvxImage::IGraphicVector> vector =
                    graphic.Graphic() ? graphic.Graphic().As<jvxImage::IGraphicVector>()
                                      : ComPtr<jvxImage::IGraphicVector>();
                vector && vector->GetSvg(&svg) == S_OK && !svg.empty())
            {
                name = uniqueName(base, QStringLiteral("svg"));
                written = WriteExportFile(CombinePath(m_graphicsFolder, name),
                                          QByteArray(svg.data(), qsizetype(svg.size())));
            }
        }
    }
    else
    {
        // A graphic taken from a file, raster or vector, is copied as it is.
        if (auto it = m_graphicBySourceFolded.find(Folded(source)); it != m_graphicBySourceFolded.end())
            return it->second;
        QString base = SafeFileTitle(!preferredName.isEmpty() ? preferredName : FileTitleOf(source));
        if (base.isEmpty())
            base = QStringLiteral("graphic");
        const QString fileName = FileNameOf(source);
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        // The original extension is kept because the bytes are copied unchanged. For "crest.tif"
        // the part after the last dot is used; a name without a dot gets no extension.
        name = uniqueName(base, dot < 0 ? QString() : SafeFileTitle(fileName.mid(dot + 1)));
        const QString target = CombinePath(m_graphicsFolder, name);
        QFile in(ToSystemPath(source));
        written = in.open(QIODevice::ReadOnly) && WriteExportFile(target, in.readAll());
        // Other references to the same source now find this file and share it.
        if (written)
            m_graphicBySourceFolded[Folded(source)] = name;
    }
    if (!written)
    {
        const QString shown = !source.isEmpty()          ? source
                              : !preferredName.isEmpty() ? preferredName
                                                         : reference;
        // The list holds each graphic once, however many subjects use it.
        if (!m_failedGraphics.contains(shown))
            m_failedGraphics << shown;
        return QString();
    }
    m_graphicByReference[reference] = name;
    return name;
}

// With ok false, or without an open database, the stage is dropped in silence. Otherwise the steps
// below either all succeed or throw after Abandon, so the target folder is replaced by a whole
// export or not touched by an unfinished one.
void CExportToSchool::End(bool ok)
{
    if (!ok || !m_writer)
    {
        Abandon();
        return;
    }
    // A failure here throws, so that the export counts as failed; nothing of it is left.
    try
    {
        // The subjects handed over are finished first.
        FinishPending(true);
        // The queue adds rows, so it comes before Close. Close comes before Commit because late
        // write errors can still show there and the file should not be open when its folder takes
        // the target's place. The set-up files are added in between, as part of the stage.
        m_writer->Close();
        m_writer.reset();
        Finish();
        m_stage.Commit();
    }
    catch (const ExportFailed&)
    {
        Abandon();
        throw;
    }
    catch (const ExportWriteError& e)
    {
        // The text is made before Abandon, as it needs the stage to translate the path into the
        // target's.
        const QString text = FailureText(e);
        Abandon();
        throw std::runtime_error(text.toStdString());
    }
    catch (const SchoolDb::Error& e)
    {
        int error = 0;
        // The errno of the last write is read here, before Abandon does further work on the disk.
        const QString text = AsDiskFailure(e, error)
                                 ? FailureText(ExportWriteError(error, m_databasePath))
                                 : e.GetErrorMessage() + QStringLiteral("\n\nThe export is not complete; "
                                                                        "nothing of it was kept.");
        Abandon();
        throw std::runtime_error(text.toStdString());
    }
    catch (...)
    {
        Abandon();
        throw;
    }
    // The stage has become the target, so the paths move along: for an outer folder "/out/Spring"
    // the database is now "/out/Spring/Folidex/school.db".
    m_exportFolder = CombinePath(m_outerFolder, QStringLiteral("Folidex"));
    m_imagesFolder = CombinePath(m_exportFolder, QString::fromLatin1(ImagesFolderName));
    m_graphicsFolder = CombinePath(m_exportFolder, QString::fromLatin1(GraphicsFolderName));
    m_templatesFolder = CombinePath(m_exportFolder, QString::fromLatin1(TemplatesFolderName));
    m_databasePath = CombinePath(m_exportFolder, QStringLiteral("school.db"));
    // Single subjects or graphics that failed do not undo the export. It is already committed, and
    // the user is told what it lacks.
    QString missing;
    auto list = [](const QStringList& names)
    {
        // Keeps the message box to a readable height: of 23 names 20 are shown, then "...". The
        // number in the text is still the full 23.
        QStringList shown = names.mid(0, 20);
        if (names.size() > shown.size())
            shown << QStringLiteral("...");
        return shown.join(QLatin1Char('\n'));
    };
    if (!m_failed.isEmpty())
        missing =
            QStringLiteral("%1 subject(s) were left out because their pictures could not be prepared or "
                           "written:\n\n%2")
                .arg(m_failed.size())
                .arg(list(m_failed));
    if (!m_failedGraphics.isEmpty())
        missing +=
            (missing.isEmpty() ? QString() : QStringLiteral("\n\n")) +
            QStringLiteral("%1 graphic(s) could not be written to the graphics folder; their values are "
                           "left empty:\n\n%2")
                .arg(m_failedGraphics.size())
                .arg(list(m_failedGraphics));
    if (!missing.isEmpty())
        Message(QStringLiteral("The export is not complete: ") + missing, kMbIconExclamation);
}

// False means that this build has no installer, which Finish answers with a warning. A failed
// write or change of permissions throws instead and ends the export.
bool CExportToSchool::WriteInstaller(const QString& folder)
{
    const QByteArray bytes = ViewerInstallerBytes();
    if (bytes.isEmpty())
        return false;
    const QString path = CombinePath(folder, QStringLiteral("SETUP.EXE"));
    WriteSetupFile(path, bytes);
    // A program: whoever may read it may start it (from a file manager too).
    QFile installer(path);
    QFileDevice::Permissions permissions = installer.permissions();
    if (permissions & QFileDevice::ReadOwner)
        permissions |= QFileDevice::ExeOwner;
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    if (!installer.setPermissions(permissions))
        throw std::runtime_error(
            ("Cannot make the installer " + QDir::toNativeSeparators(path) + " a program").toStdString());
    return true;
}

void CExportToSchool::Finish()
{
    const QString folder = m_exportFolder;
    if (!WriteInstaller(folder))
    {
        const QString program = QCoreApplication::applicationFilePath();
        Message(QStringLiteral(
                    "Please note: This build of %1 does not contain the SETUP.EXE resource. Do not burn "
                    "these files to CD because the installer is missing!\n\n(Module path is: %2)")
                    .arg(QFileInfo(program).completeBaseName(), program),
                kMbIconExclamation);
    }
    WriteSetupIni(folder);
    WriteViewerIni(folder);
    WriteAutorun(folder, QStringLiteral("SETUP.EXE"));
    // The second AUTORUN.INF lies in the outer folder, one level higher, so its target needs the
    // subfolder in front. Each path is relative to the folder its file is in.
    WriteAutorun(m_stage.Path(), QStringLiteral("Folidex\\SETUP.EXE"));
}

namespace
{
// The trim ratio as the set-up files carry it; empty unless the trim is on with both sides set.
QByteArray TrimRatio()
{
    const ExportValues& s = GetExportValues();
    if (!s.trimOn || s.trimCx < 1 || s.trimCy < 1)
        return QByteArray();
    // Width by height with six significant digits and a point whatever the locale: 4 by 5 gives
    // 0.8, 5 by 7 gives 0.714286.
    return QByteArray::number(double(s.trimCx) / double(s.trimCy), 'g', 6);
}
} // namespace

void CExportToSchool::WriteSetupIni(const QString& folder)
{
    // The title is written in the system's 8-bit encoding here but in UTF-8 in WriteViewerIni, so
    // the two files can differ in their bytes for the same title.
    QByteArray bytes = "[SETUP]\r\nTitle=" + m_engine->GetTitle().toLocal8Bit() + "\r\n";
    const QByteArray ratio = TrimRatio();
    if (!ratio.isEmpty())
        bytes += "ImportAR=" + ratio + "\r\n";
    WriteSetupFile(CombinePath(folder, QStringLiteral("SETUP.INI")), bytes);
}

void CExportToSchool::WriteViewerIni(const QString& folder)
{
    // The viewer's own settings file, read when it runs from this folder.
    QByteArray bytes = "[Database]\r\nPath=.\r\nTitle=" + m_engine->GetTitle().toUtf8() + "\r\n";
    const QByteArray ratio = TrimRatio();
    if (!ratio.isEmpty())
        bytes += "[Images]\r\nImportAR=" + ratio + "\r\n";
    WriteSetupFile(CombinePath(folder, QStringLiteral("folidex.ini")), bytes);
}

void CExportToSchool::WriteAutorun(const QString& folder, const QString& target)
{
    WriteSetupFile(CombinePath(folder, QStringLiteral("AUTORUN.INF")),
                   "[AUTORUN]\r\nOPEN=" + target.toLocal8Bit() + "\r\n");
}
