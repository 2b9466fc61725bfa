// The subjects text import: the file is read, decoded and parsed whole before the job is
// touched; the rows are then applied with a record of every change, which is taken back when
// the job fails on the way, and the end events follow the begin events on every path.
#include "plenwick/exchange/SubjectsImport.h"

#include "platform/com/ComError.h"
#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DetailsConversions.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/PopulateSettings.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ImageColumns.h"
#include "plenwick/exchange/ImportRecord.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// Just these six characters count as trailing space. QChar::isSpace would also strip others, such
// as the no-break space, and so change the measured length of a line.
const QChar kTrailingSpace[] = {QLatin1Char(' '),  QLatin1Char('\t'), QLatin1Char('\r'),
                                QLatin1Char('\n'), QLatin1Char('\v'), QLatin1Char('\f')};

// Leading blanks stay, because fixed-width columns are counted from the start of the line. Parse
// and CheckImportSetup both use this, so the check measures lines at the length that is later
// parsed.
QString TrimTrailingWhiteSpace(const QString& line)
{
    int end = line.size();
    auto isSpace = [](QChar c)
    {
        for (QChar s : kTrailingSpace)
            if (c == s)
                return true;
        return false;
    };
    while (end > 0 && isSpace(line[end - 1]))
        --end;
    return line.left(end);
}

// A parsed line, kept until the whole file has been read; `name` and `kind` are derived from its
// values and decide what ApplyRow does with it.
struct Row
{
    int n = 0; // 1-based number of the row's line
    DetailsImportRecord record;
    QString name;
    ImportRowKind kind = ImportRowKind::Subject;
};

/// What the run changed, taken back in reverse order when it fails.
class Journal
{
public:
    // The undo must hold copies of the old values, since it runs after the document has changed.
    void Add(std::function<void()> undo) { m_undo.push_back(std::move(undo)); }
    // Newest first, because later changes build on earlier ones: a subject put into a folder made
    // by this run is deleted before that folder is.
    void Rollback() noexcept
    {
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        {
            try
            {
                (*it)();
            }
            catch (...)
            {
                // Taking back goes on with the other changes.
            }
        }
        // With the list empty, a second call does nothing.
        m_undo.clear();
    }

private:
    // The stored functions capture the ImportRun that owns this journal, so they must run while it
    // is alive and not moved.
    std::vector<std::function<void()>> m_undo;
};

// Character positions counted from 1 with both ends included: 5 to 5 is one character wide.
struct Range
{
    int from, to;
    QString name;
};

// Call this from inside a catch block only: it rethrows the exception being handled to find its
// type, and a bare throw without one ends the program.
QString ExceptionMessage()
{
    try
    {
        throw;
    }
    catch (const CMyException& e)
    {
        return QString::fromLocal8Bit(e.Message());
    }
    catch (const _com_error& e)
    {
        return ComErrorText(e).second;
    }
    catch (const std::exception& e)
    {
        return ExceptionText(e);
    }
    catch (...)
    {
        return UnexpectedErrorText();
    }
}

// Carries one import through a fixed order of calls: Parse, BuildTables, ApplyRow for each row,
// then ApplyPrimaryTable, with Rollback after a failure. The document, settings and options are
// held by reference and must outlive the run.
class ImportRun
{
public:
    ImportRun(CTheDocument& document, const DetailsImportSettings& settings,
              const SubjectsImportOptions& options, const QString& folder)
        : m_doc(document), m_s(settings), m_options(options), m_folder(folder)
    {
    }

    bool Parse(const QStringList& lines, const DetailsFields& fields, QString& error);
    void BuildTables();
    /// False when the user chose Abort.
    bool ApplyRow(const Row& row);
    void ApplyPrimaryTable();
    void Rollback() noexcept { m_journal.Rollback(); }
    const std::vector<Row>& Rows() const { return m_rows; }
    int OpenQuoteRows() const { return m_openQuoteRows; }

private:
    ObjectID FindOrCreateFolder(const QString& name);
    ObjectID FindOrCreateFamily(const QString& name);
    ObjectID HandleSubject(const Row& row, ObjectID folder, bool& ambiguous);
    int ImageNumber(const Row& row, bool& abort);
    void MatchImage(const Row& row, int number, const ObjectID& folder, const ObjectID& family,
                    const ObjectID& subject, ObjectRef& object);
    void ApplyImageColumns(const DetailsImportRecord& r, int number, const ObjectRef& object);
    void JournalMatch(const ObjectID& image);
    ObjectID CachedPicture(std::map<QString, ObjectID>& cache, const QString& text, bool mask);
    void AddToFamilies(const ObjectID& subject, const QString& name, bool onlyEmpty);

    CTheDocument& m_doc;
    const DetailsImportSettings& m_s;
    const SubjectsImportOptions& m_options;
    // Folder of the import file, ending in a slash; passed along when picture files are looked up.
    QString m_folder;
    DetailsFields m_fields;
    std::vector<Row> m_rows;
    QString m_keyField; // "{key}", a field key, or empty
    // The name tables are multimaps because a name shared by several objects must be recognised:
    // it is handled differently from a name found once.
    std::multimap<QString, ObjectID> m_subjects;
    std::multimap<QString, ObjectID> m_folders;
    // Families are found without regard to case, so "Smith" and "SMITH" share an entry; folder
    // names must agree exactly.
    std::multimap<QString, ObjectID, CaseInsensitiveLess> m_families;
    // Member counts as they were before the first row. They are not updated during the run, so a
    // family that began empty can take members from many rows.
    std::map<ObjectID, int, ObjectIDLess> m_memberCounts;
    // The image chosen as primary for each object, by kind and id text. A later row for the same
    // object replaces the earlier choice.
    std::map<std::pair<int, QString>, ObjectID> m_primary;
    std::map<QString, ObjectID> m_masks, m_backgrounds;
    // Set once the user chooses to ignore all load failures and handed to each later load.
    bool m_ignoreAll = false;
    QString m_previousCode;
    // The last image number given out by the sequence matching in ImageNumber; 0 until the first
    // row asks.
    int m_sequence = 0;
    int m_openQuoteRows = 0;
    Journal m_journal;
};

// Touches no document data, so the first invalid value can end the import with nothing to take
// back. Blank lines are dropped but still counted, which keeps the numbers in step with the file.
bool ImportRun::Parse(const QStringList& lines, const DetailsFields& fields, QString& error)
{
    m_fields = fields;
    const bool fixed = m_s.fileType == 0;
    const QChar delimiter = m_s.Delimiter();
    for (int i = 0; i < lines.size(); ++i)
    {
        const int n = i + 1;
        if (n == 1 && m_s.skipFirstLine)
            continue;
        // One record per line: a quotation left open ends its field at the line's end.
        const QString line = TrimTrailingWhiteSpace(lines[i]);
        if (line.isEmpty())
            continue;
        // Counted and reported in the result, but the row is still imported.
        if (!fixed && EndsInOpenQuote(line, delimiter))
            ++m_openQuoteRows;
        Row row;
        row.n = n;
        try
        {
            row.record =
                fixed ? ParseFixedImportLine(line, m_s, fields) : ParseDelimitedImportLine(line, m_s, fields);
        }
        catch (const ImportValueError& e)
        {
            // Text and field name go in through one two-argument call, so a "%3" inside the
            // imported value is not taken for a placeholder.
            error = QStringLiteral("Line %1: the value \"%2\" is not valid for the field \"%3\".")
                        .arg(n)
                        .arg(e.text, e.field);
            return false;
        }
        row.name = ImportRowName(fields, row.record.values);
        row.kind = ImportRowKindOf(row.name);
        m_rows.push_back(std::move(row));
    }
    return true;
}

// Reads the existing subjects, folders and families into lookup tables and changes nothing in the
// document. Later rows also find what earlier rows created, because the create methods add to the
// same tables.
void ImportRun::BuildTables()
{
    // "{key}" selects the document's own subject key. Any other text is a field name; if no field
    // has it, m_keyField stays empty, the subject table stays empty too, and subject rows create
    // new subjects.
    if (m_s.itemUniqueField == QLatin1String("{key}"))
        m_keyField = m_s.itemUniqueField;
    else if (!m_s.itemUniqueField.isEmpty())
    {
        for (int i = 0; i < m_fields.GetCount(); ++i)
            if (m_fields.GetAt(i).name.compare(m_s.itemUniqueField, Qt::CaseInsensitive) == 0)
            {
                m_keyField = m_fields.GetAt(i).key;
                break;
            }
    }
    if (!m_keyField.isEmpty())
    {
        const bool byKey = m_keyField == QLatin1String("{key}");
        for (const ObjectID& subject : m_doc.GetSubjects())
        {
            QString text;
            if (byKey)
                text = m_doc.GetSubjectKey(subject);
            else
            {
                const Variant value = m_doc.GetSubjectDetail(subject, m_keyField);
                if (value.vt == VT_EMPTY)
                    continue;
                Variant converted;
                // The file supplies text, so a stored number 12 has to become "12" before it can
                // match. Values that do not convert are left out of the table.
                if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR)) || converted.vt != VT_BSTR)
                    continue;
                text = QString::fromUtf16(reinterpret_cast<const char16_t*>(converted.bstrVal),
                                          int(SysStringLen(converted.bstrVal)));
            }
            // An empty value identifies nobody, so it is not entered.
            if (!text.isEmpty())
                m_subjects.emplace(text, subject);
        }
    }
    // Objects without a name are skipped, since a row refers to them by name.
    for (const ObjectID& folder : m_doc.GetFolders())
        if (const QString name = m_doc.GetFolderName(folder); !name.isEmpty())
            m_folders.emplace(name, folder);
    for (const ObjectID& family : m_doc.GetFamilySetFamilies(ObjectID()))
        if (const QString name = m_doc.GetFamilyName(family); !name.isEmpty())
            m_families.emplace(name, family);
    for (const auto& entry : m_families)
        m_memberCounts[entry.second] = int(m_doc.GetFamilyMembers(entry.second).size());
}

// Returns an empty id when several folders share the name. HandleSubject then creates the subject
// without a main folder and adds it to each of those folders.
ObjectID ImportRun::FindOrCreateFolder(const QString& name)
{
    const auto [first, last] = m_folders.equal_range(name);
    const auto count = std::distance(first, last);
    if (count == 1)
        return first->second;
    if (count > 1)
        return ObjectID();
    const ObjectID folder = m_doc.AddFolder(ObjectID(), name, DetailsValues());
    // Registered directly after the creation, so that a failure in any later step removes the
    // folder again.
    m_journal.Add([this, folder] { m_doc.DeleteFolder(folder); });
    // Without this entry the next row with the same folder name would create a second folder.
    m_folders.emplace(name, folder);
    return folder;
}

// Works like FindOrCreateFolder but finds names regardless of case. A new family gets no entry in
// m_memberCounts, which AddToFamilies treats as empty.
ObjectID ImportRun::FindOrCreateFamily(const QString& name)
{
    const auto [first, last] = m_families.equal_range(name);
    const auto count = std::distance(first, last);
    if (count == 1)
        return first->second;
    if (count > 1)
        return ObjectID();
    const ObjectID family = m_doc.AddFamily(ObjectID(), ObjectID(), name, DetailsValues());
    m_journal.Add([this, family] { m_doc.DeleteFamily(family); });
    m_families.emplace(name, family);
    return family;
}

// Adds the subject to every family of that name. It creates none, so FindOrCreateFamily must have
// run for the name before.
void ImportRun::AddToFamilies(const ObjectID& subject, const QString& name, bool onlyEmpty)
{
    const auto [first, last] = m_families.equal_range(name);
    for (auto it = first; it != last; ++it)
    {
        const ObjectID family = it->second;
        // Looks at the counts from the start of the run, so members added by earlier rows do not
        // close a family to later ones.
        if (onlyEmpty)
            if (const auto count = m_memberCounts.find(family);
                count != m_memberCounts.end() && count->second > 0)
                continue;
        // Besides avoiding a double entry, this keeps the journal from gaining an undo that would
        // remove a membership older than the import.
        if (m_doc.GetFamilyMembers(family).contains(subject))
            continue;
        m_doc.AddFamilyMember(family, subject);
        m_journal.Add([this, family, subject] { m_doc.RemoveFamilyMember(family, subject); });
    }
}

// Updates every subject that carries the row's unique value, or creates one when none does or the
// value is empty. An empty result means that several were updated, and ApplyRow then gives the row
// no image.
ObjectID ImportRun::HandleSubject(const Row& row, ObjectID folder, bool& ambiguous)
{
    const DetailsImportRecord& r = row.record;
    const int mode = m_s.different;
    if (!r.unique.isEmpty() && m_subjects.count(r.unique) > 0)
    {
        const auto [first, last] = m_subjects.equal_range(r.unique);
        // Without a label place in the setup, r.label says nothing about the file, and existing
        // labels are left alone.
        const bool labelSet = m_s.fieldLabel.from != 0 || m_s.fieldLabel.to != 0 || m_s.fieldLabel.field != 0;
        int updated = 0;
        ObjectID only;
        for (auto it = first; it != last; ++it)
        {
            const ObjectID subject = it->second;
            const DetailsValues before = m_doc.GetSubjectDetails(subject);
            DetailsValues merged = before;
            // `before` must keep the old values for the undo, so the copy is detached before the
            // merge writes into it.
            merged.Detach();
            if (MergeImportedDetails(mode, m_fields, merged, r.values))
            {
                m_doc.SetSubjectDetails(subject, merged);
                m_journal.Add([this, subject, before] { m_doc.SetSubjectDetails(subject, before); });
            }
            // Mode 0 leaves the families of existing subjects alone; mode 2 adds them just to
            // families that had no members when the run began.
            if (!r.family.isEmpty() && mode != 0)
                AddToFamilies(subject, r.family, mode == 2);
            if (labelSet)
            {
                const QString old = m_doc.GetSubjectLabel(subject);
                // Mode 1 takes the file's label even when it is empty, mode 3 takes it unless it
                // is empty, and the other modes fill in a label that is missing. With old "A" and
                // new "B", modes 1 and 3 write "B" and modes 0 and 2 keep "A".
                const bool take = mode == 1 || (mode == 3 ? !r.label.isEmpty() : old.isEmpty());
                if (take && r.label != old)
                {
                    m_doc.SetSubjectLabel(subject, r.label);
                    m_journal.Add([this, subject, old] { m_doc.SetSubjectLabel(subject, old); });
                }
            }
            ++updated;
            only = subject;
        }
        ambiguous = updated > 1;
        return updated == 1 ? only : ObjectID();
    }
    const ObjectID subject = m_doc.AddSubject(folder, r.label, r.values);
    m_journal.Add([this, subject] { m_doc.DeleteSubject(subject); });
    // The single folder found or created is already the subject's folder and is skipped. The loop
    // matters when several folders share the name: `folder` is then empty and all of them are
    // added. These additions have no undo of their own and rely on the subject's deletion.
    if (!r.folder.isEmpty())
    {
        const auto [first, last] = m_folders.equal_range(r.folder);
        for (auto it = first; it != last; ++it)
            if (it->second != folder)
                m_doc.AddSubjectFolder(subject, it->second);
    }
    if (!r.family.isEmpty())
        AddToFamilies(subject, r.family, false);
    // Lets a later row with the same value update this subject. With "{key}" the table holds the
    // document's keys, and the row's value is not passed to AddSubject as a key, so nothing is
    // entered.
    if (!m_keyField.isEmpty() && m_keyField != QLatin1String("{key}") && !r.unique.isEmpty())
        m_subjects.emplace(r.unique, subject);
    return subject;
}

// Returns 0 when the row has no image; `abort` is set just when the user stops the import at a
// load failure.
int ImportRun::ImageNumber(const Row& row, bool& abort)
{
    const QString& column = row.record.image;
    // The line number itself is the image number. Skipped and blank lines count, so the first row
    // after a skipped heading goes to image 2.
    if (m_s.matchBy == 0)
        return row.n;
    switch (m_s.matchImage)
    {
    case 0:
        return column.isEmpty() ? 0 : ReadLeadingInteger(column);
    case 2:
        // Each change of code moves on to the next image, and repeats get none: A, A, B, A gives
        // 1, 0, 2, 3. Testing m_sequence for 0 lets the first row take image 1 even when its code
        // is empty.
        if (column != m_previousCode || m_sequence == 0)
        {
            m_previousCode = column;
            return ++m_sequence;
        }
        return 0;
    case 1:
    case 3:
    {
        if (column.isEmpty())
            return 0;
        const ObjectIDList found = m_doc.FindImageByFilename(column, IndividualImageType);
        if (found.size() == 1)
            return m_doc.GetImageNumber(found.front());
        // Several images with the name give no match, since none can be preferred. When nothing is
        // found, mode 1 stops here and mode 3 goes on to load the file.
        if (!found.isEmpty() || m_s.matchImage != 3)
            return 0;
        BitmapPtr bitmap;
        QString path;
        switch (
            LoadImportBitmap(m_doc, m_folder, column, m_ignoreAll, m_options.askLoadFailure, bitmap, path))
        {
        case ImportLoadStatus::Abort:
            abort = true;
            return 0;
        case ImportLoadStatus::IgnoreAll:
            m_ignoreAll = true;
            return 0;
        case ImportLoadStatus::Ignored:
            return 0;
        case ImportLoadStatus::Loaded:
            break;
        }
        ImageImportItem item;
        item.bitmap = bitmap;
        item.sourcePath = path;
        item.name = QFileInfo(path).fileName(); // a database job needs the file's name
        ObjectID image;
        // With indexed images the number comes from the file's title, and a title that yields 0
        // adds nothing. Otherwise the document is asked for the number after the image has been
        // added.
        if (m_doc.HasIndexedImages(IndividualImageType))
        {
            const int number = NumberFromFileTitle(path);
            if (number == 0)
                return 0;
            image = m_doc.PutIndexedImage(IndividualImageType, number, item, 1, ImageAdjustments());
        }
        else
            image = m_doc.AddImage(IndividualImageType, -1, item, 1, ImageAdjustments());
        if (image.IsEmpty())
            return 0;
        m_journal.Add([this, image] { m_doc.DeleteImage(image); });
        return m_doc.GetImageNumber(image);
    }
    default:
        return 0;
    }
}

// Must run before the match changes, because it reads the present object and its free text from
// the document for the undo.
void ImportRun::JournalMatch(const ObjectID& image)
{
    const ObjectID row = m_doc.GetImageMatchRow(image);
    const ObjectRef old = row.IsEmpty() ? ObjectRef() : m_doc.GetMatchedObject(row);
    const QString misc = old.kind == ObjectKindMisc ? m_doc.GetMatchMiscText(row) : QString();
    m_journal.Add(
        [this, image, old, misc]
        {
            // The match row is looked up again at undo time, since matching may have given the
            // image another row since then.
            const ObjectID now = m_doc.GetImageMatchRow(image);
            if (now.IsEmpty())
                return;
            switch (old.kind)
            {
            case ObjectKindFolder:
                m_doc.MatchImageToFolder(now, old.id);
                break;
            case ObjectKindSubject:
                m_doc.MatchImageToSubject(now, old.id);
                break;
            case ObjectKindFamily:
                m_doc.MatchImageToFamily(now, old.id);
                break;
            case ObjectKindMisc:
                m_doc.MatchImageToMisc(now, misc);
                break;
            default:
                m_doc.Unmatch(now);
                break;
            }
        });
}

// Matches the image according to the row's kind and reports the object in `object`. That stays
// unset for miscellaneous matches and group rows, and ApplyImageColumns then skips pose and
// primary.
void ImportRun::MatchImage(const Row& row, int number, const ObjectID& folder, const ObjectID& family,
                           const ObjectID& subject, ObjectRef& object)
{
    const ObjectID image = m_doc.GetImageByNumber(number, IndividualImageType);
    if (row.kind != ImportRowKind::Group && !image.IsEmpty())
        JournalMatch(image);
    switch (row.kind)
    {
    case ImportRowKind::Board:
        // The folder is empty when the row names none or the name is shared by several; the image
        // is then matched as miscellaneous under the row's name.
        if (!folder.IsEmpty())
        {
            m_doc.MatchImageNumberToFolder(number, folder);
            object = {ObjectKindFolder, folder};
        }
        else
            m_doc.MatchImageNumberToMisc(number, row.name);
        break;
    case ImportRowKind::Family:
        if (!family.IsEmpty())
        {
            m_doc.MatchImageNumberToFamily(number, family);
            object = {ObjectKindFamily, family};
        }
        else
            m_doc.MatchImageNumberToMisc(number, row.name);
        break;
    case ImportRowKind::Subject:
        // ApplyRow has already left for rows without a single subject, so the id is not empty
        // here.
        m_doc.MatchImageNumberToSubject(number, subject);
        object = {ObjectKindSubject, subject};
        break;
    case ImportRowKind::Miscellaneous:
        m_doc.MatchImageNumberToMisc(number, row.name);
        break;
    case ImportRowKind::Group:
        break;
    }
}

// Adds a mask or background file to the document once per run and gives later rows with the same
// text the same id. Failures are not remembered, so the next row with that text tries the file
// again.
ObjectID ImportRun::CachedPicture(std::map<QString, ObjectID>& cache, const QString& text, bool mask)
{
    if (const auto it = cache.find(text); it != cache.end())
        return it->second;
    QString path;
    if (!FindImportFile(m_doc, m_folder, text, path))
        return ObjectID();
    // An engine that makes no bitmap ends the run; a file that does not load is passed over.
    if (!CreateEngineBitmap())
        _com_issue_error(E_NOINTERFACE);
    const BitmapPtr bitmap = LoadBitmapFile(path);
    if (!bitmap)
        return ObjectID();
    const QString code = QFileInfo(path).fileName();
    ObjectID id;
    if (mask)
    {
        id = m_doc.AddMask(bitmap, code);
        // The undo is tied to a non-empty id, so nothing is deleted when the document did not take
        // the picture.
        if (!id.IsEmpty())
            m_journal.Add([this, id] { m_doc.DeleteMask(id); });
    }
    else
    {
        id = m_doc.AddBackground(bitmap, code, QString());
        if (!id.IsEmpty())
            m_journal.Add([this, id] { m_doc.DeleteBackground(id); });
    }
    if (!id.IsEmpty())
        cache[text] = id;
    return id;
}

// Applies the picture settings of a row after MatchImage has run. A setting is changed when its
// option is on and its column has text, so empty columns leave the image as it is.
void ImportRun::ApplyImageColumns(const DetailsImportRecord& r, int number, const ObjectRef& object)
{
    const ObjectID image = m_doc.GetImageByNumber(number, IndividualImageType);
    if (image.IsEmpty())
        return;
    const bool hasObject = object.kind != ObjectKindNone && !object.id.IsEmpty();
    if (m_s.importPose && !r.pose.isEmpty() && hasObject)
    {
        const QStringList poses = PosesFromText(r.pose);
        if (!poses.isEmpty())
        {
            const PoseSet old = m_doc.GetImagePoses(image);
            // The undo is recorded before the first pose is set, so that a failure halfway through
            // the list is covered too. It clears all poses and sets the old ones again.
            m_journal.Add(
                [this, image, old]
                {
                    m_doc.DeleteImagePoses(image);
                    for (const QString& pose : old)
                        m_doc.SetImagePose(image, pose);
                });
            for (const QString& pose : poses)
                m_doc.SetImagePose(image, pose);
        }
    }
    // Just noted here. The flags are written in ApplyPrimaryTable, when the matches of all rows
    // exist.
    if (m_s.importPrimary && !r.primary.isEmpty() && hasObject)
        m_primary[{object.kind, object.id.Text()}] = image;
    if (m_s.importCropping && !r.cropping.isEmpty())
    {
        const CropScale old = m_doc.GetImageCropScale(image, ObjectID());
        m_doc.SetImageCropScale(image, CropFromText(r.cropping), ObjectID());
        m_journal.Add([this, image, old] { m_doc.SetImageCropScale(image, old, ObjectID()); });
    }
    if (m_s.importCorrections && !r.corrections.isEmpty())
    {
        const ColorCorrect old = m_doc.GetImageColorCorrection(image);
        m_doc.SetImageColorCorrection(image, CorrectionFromText(r.corrections));
        m_journal.Add([this, image, old] { m_doc.SetImageColorCorrection(image, old); });
    }
    // Shared by mask and background: the old picture and its on/off state are read first, then the
    // new picture is set and switched on. An image that had none gets its picture cleared by the
    // undo. If the file gives no picture, the image stays unchanged.
    auto picture = [&](bool mask, const QString& text, std::map<QString, ObjectID>& cache)
    {
        const ObjectID id = CachedPicture(cache, text, mask);
        if (id.IsEmpty())
            return;
        const ObjectID old = mask ? m_doc.GetImageMask(image) : m_doc.GetImageBackground(image);
        const bool wasOn = mask ? m_doc.IsImageMaskOn(image) : m_doc.IsImageBackgroundOn(image);
        m_journal.Add(
            [this, image, old, wasOn, mask]
            {
                if (mask)
                {
                    if (old.IsEmpty())
                        m_doc.ClearImageMask(image);
                    else
                        m_doc.SetImageMask(image, old);
                    m_doc.SetImageMaskOn(image, wasOn);
                }
                else
                {
                    if (old.IsEmpty())
                        m_doc.ClearImageBackground(image);
                    else
                        m_doc.SetImageBackground(image, old);
                    m_doc.SetImageBackgroundOn(image, wasOn);
                }
            });
        if (mask)
        {
            m_doc.SetImageMask(image, id);
            m_doc.SetImageMaskOn(image, true);
        }
        else
        {
            m_doc.SetImageBackground(image, id);
            m_doc.SetImageBackgroundOn(image, true);
        }
    };
    if (m_s.importMask && !r.mask.isEmpty())
        picture(true, r.mask, m_masks);
    if (m_s.importBackground && !r.background.isEmpty())
        picture(false, r.background, m_backgrounds);
    // Both chroma key columns fill this one key, so the image gets a single write and a single
    // undo. When neither column can be read, `keyed` stays false and the old key remains.
    ChromaKey key;
    bool keyed = false;
    if (m_s.importChromakey && !r.chromakey.isEmpty())
        if (const std::optional<QByteArray> settings = ReadChromaKeyColumn(r.chromakey))
        {
            key.mode = 1;
            key.keyerSettings = *settings;
            // A column that reads as empty settings stores a key that is switched off.
            key.enabled = !settings->isEmpty();
            keyed = true;
        }
    if (m_s.importChromaProtect && !r.chromaProtect.isEmpty())
        if (auto samples = ReadChromaProtectColumn(r.chromaProtect))
        {
            key.firstSamples = std::move(samples->first);
            key.secondSamples = std::move(samples->second);
            keyed = true;
        }
    if (keyed)
    {
        const ChromaKey old = m_doc.GetImageChromaKey(image);
        m_doc.SetImageChromaKey(image, key);
        m_journal.Add([this, image, old] { m_doc.SetImageChromaKey(image, old); });
    }
}

// The order matters: the folder must exist before a subject is created in it, and the family must
// be in the table before AddToFamilies looks for it. Matching comes next, because pose and primary
// need the matched object. False stops the run; a row without a usable image still returns true.
bool ImportRun::ApplyRow(const Row& row)
{
    const DetailsImportRecord& r = row.record;
    const ImportRowKind kind = row.kind;
    ObjectID folder;
    if ((kind == ImportRowKind::Board || kind == ImportRowKind::Group || kind == ImportRowKind::Subject) &&
        !r.folder.isEmpty())
        folder = FindOrCreateFolder(r.folder);
    ObjectID family;
    if ((kind == ImportRowKind::Family || kind == ImportRowKind::Subject) && !r.family.isEmpty())
        family = FindOrCreateFamily(r.family);
    ObjectID subject;
    if (kind == ImportRowKind::Subject)
    {
        bool ambiguous = false;
        subject = HandleSubject(row, folder, ambiguous);
        if (subject.IsEmpty())
            return true; // several subjects share the value: no image for this row
    }
    if (!m_s.itemMatchImage)
        return true;
    bool abort = false;
    const int number = ImageNumber(row, abort);
    if (abort)
        return false;
    // A number the document does not accept ends the row quietly; its folder, family and subject
    // changes stay.
    if (number == 0 || !m_doc.IsValidImageNumber(number, IndividualImageType))
        return true;
    ObjectRef object;
    MatchImage(row, number, folder, family, subject, object);
    ApplyImageColumns(r, number, object);
    return true;
}

// Clears the primary flag on every match of an object before setting it on the chosen image, so
// one primary remains. It runs after the last row, since a later row may still add matches or
// choose another image.
void ImportRun::ApplyPrimaryTable()
{
    for (const auto& [key, image] : m_primary)
    {
        const ObjectRef object{key.first, ObjectID(key.second)};
        for (const ObjectID& row : m_doc.GetMatchesForObject(object))
        {
            const bool was = m_doc.IsMatchPrimary(row);
            // Each flag is recorded before it is cleared, so a rollback brings back the earlier
            // primary image.
            m_journal.Add([this, row, was] { m_doc.SetMatchPrimary(row, was); });
            m_doc.SetMatchPrimary(row, false);
        }
        const ObjectID row = m_doc.GetImageMatchRow(image);
        if (!row.IsEmpty())
            m_doc.SetMatchPrimary(row, true);
    }
}

/// The fixed columns a setup reads (From and To both set), each with its row name.
std::vector<Range> UsedFixedColumns(const DetailsImportSettings& s, const DetailsFields& fields)
{
    std::vector<Range> ranges;
    // A place lacking From or To counts as not set up and is passed over, as is one whose option
    // is off.
    auto add = [&](const ImportColumn& place, const QString& name, bool used)
    {
        if (used && place.from > 0 && place.to > 0)
            ranges.push_back({place.from, place.to, name});
    };
    // Image columns are read for matching alone, so with matching off a bad position in them does
    // not stop the import.
    const bool images = s.itemMatchImage;
    add(s.fieldItem, QStringLiteral("Key"), !s.itemUniqueField.isEmpty());
    add(s.fieldFolder, QStringLiteral("Folder"), true);
    add(s.fieldFamily, QStringLiteral("Family"), true);
    add(s.fieldImage, QStringLiteral("Image-id"), images && s.matchBy == 1);
    add(s.fieldPose, QStringLiteral("Image-pose"), images && s.importPose);
    add(s.fieldPrimary, QStringLiteral("Image-primary"), images && s.importPrimary);
    add(s.fieldBackground, QStringLiteral("Image-background"), images && s.importBackground);
    add(s.fieldCropping, QStringLiteral("Image-cropping"), images && s.importCropping);
    add(s.fieldCorrections, QStringLiteral("Image-corrections"), images && s.importCorrections);
    add(s.fieldMask, QStringLiteral("Image-mask"), images && s.importMask);
    add(s.fieldChromakey, QStringLiteral("Image-chromakey"), images && s.importChromakey);
    add(s.fieldChromaProtect, QStringLiteral("Image-chromakey-protect"), images && s.importChromaProtect);
    add(s.fieldRetouch, QStringLiteral("Retouch-flag"), images && s.importRetouch);
    for (int i = 0; i < fields.GetCount(); ++i)
        add(s.fieldMapItem.Lookup(fields.GetAt(i).name), fields.GetAt(i).name, true);
    add(s.fieldLabel, QStringLiteral("Label"), true);
    return ranges;
}
} // namespace

// Returns an empty text when the setup can be used, otherwise the message for the first column
// that fails. Delimited files have no positions and pass at once.
QString CheckImportSetup(const DetailsImportSettings& settings, const DetailsFields& subjectFields,
                         const QStringList& lines)
{
    if (settings.fileType != 0)
        return QString();
    // Columns may share characters (the class read as the folder and as a field): only a
    // column that no line can give is refused.
    int longest = -1;
    // Starts where Parse starts, so a long heading line that is skipped does not count towards the
    // longest line.
    for (int i = settings.skipFirstLine ? 1 : 0; i < lines.size(); ++i)
        longest = std::max(longest, int(TrimTrailingWhiteSpace(lines[i]).size()));
    for (const Range& r : UsedFixedColumns(settings, subjectFields))
    {
        if (r.to < r.from)
            return QStringLiteral("The import setup gives the column \"%1\" no width: it ends at %3, before "
                                  "its start at %2.")
                .arg(r.name)
                .arg(r.from)
                .arg(r.to);
        // With a longest line of 40 characters, a column at 41-50 is refused, while 35-50 passes
        // because some line reaches its start. A file without any text has no length to compare
        // and is not refused here.
        if (longest > 0 && r.from > longest)
            return QStringLiteral("The import setup places the column \"%1\" (%2-%3) past the end of every "
                                  "line of the file (the longest has %4 characters).")
                .arg(r.name)
                .arg(r.from)
                .arg(r.to)
                .arg(longest);
    }
    return QString();
}

// Works in two phases. Reading, checking, parsing and building the tables may each return early,
// as the document has not been changed yet. From the begin events on there is no early return, and
// a failure is rolled back.
SubjectsImportResult ImportSubjectsFile(CTheDocument& document, const QString& path,
                                        const DetailsImportSettings& settings,
                                        const SubjectsImportOptions& options)
{
    SubjectsImportResult result;
    TextLines text;
    if (!ReadTextFileLines(path, text, result.error, options.limits))
        return result;
    DetailsFields fields;
    try
    {
        fields = document.GetSubjectFields();
    }
    catch (...)
    {
        result.error = ExceptionMessage();
        return result;
    }
    if (const QString problem = CheckImportSetup(settings, fields, text.lines); !problem.isEmpty())
    {
        result.error = problem;
        return result;
    }
    QString folder = QFileInfo(path).absolutePath();
    // A path in the root directory already ends in a slash and must not get a second one.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    ImportRun run(document, settings, options, folder);
    if (!run.Parse(text.lines, fields, result.error))
        return result;
    try
    {
        run.BuildTables();
    }
    catch (...)
    {
        result.error = ExceptionMessage();
        return result;
    }
    // Fired after the last early return, so each begin event gets its end event below.
    document.FireEvent(FolderMultipleBeginEvent());
    document.FireEvent(ItemMultipleBeginEvent());
    try
    {
        for (const Row& row : run.Rows())
        {
            // Abort keeps the rows applied so far: there is no rollback, the primary flags are
            // still written, and `ok` becomes true together with `aborted`. The row that was
            // stopped is not counted.
            if (!run.ApplyRow(row))
            {
                result.aborted = true;
                break;
            }
            ++result.rows;
            // Runs inside the try block, so an exception from the callback also takes back the
            // whole import.
            if (options.afterRow)
                options.afterRow();
        }
        run.ApplyPrimaryTable();
        result.ok = true;
        result.openQuoteRows = run.OpenQuoteRows();
    }
    catch (...)
    {
        result.error = ExceptionMessage();
        // The rows counted so far are about to be taken back, so none of them may be reported as
        // imported.
        result.rows = 0;
        run.Rollback();
    }
    // Sent after the rollback, so listeners that refresh on the end events see the document in its
    // final state.
    document.FireEvent(FolderMultipleEndEvent());
    document.FireEvent(ItemMultipleEndEvent());
    return result;
}
