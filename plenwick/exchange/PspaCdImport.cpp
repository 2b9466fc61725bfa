// NewFromPspaCd: the fields, folders, subjects and pictures of a school-association CD.
#include "plenwick/exchange/PspaCdImport.h"

#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/PopulateSettings.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/DefaultDetailsSetup.h"
#include "plenwick/exchange/ImportFiles.h"
#include "plenwick/exchange/TextFile.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/TextFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QFileInfo>

#include <functional>
#include <map>

namespace
{
// The name and the special code that a leading value column of INDEX.TXT gives to its subject
// field.
struct FixedColumn
{
    const char* name;
    int32_t special;
};

// The position in this table is the column number that the columns map is keyed by, so the entries
// must stand in the order of the values in a line, which follow volume, picture folder, picture
// file and class name. The loops over the table run to a literal 6 and must change with it.
const FixedColumn kFixedColumns[] = {
    {"Lastname", DetailSpecialLastName}, {"Firstname", DetailSpecialFirstName},
    {"HomeRoom", DetailSpecialNone},     {"Period", DetailSpecialNone},
    {"TeacherName", DetailSpecialNone},  {"Track", DetailSpecialNone},
};

bool IsWhite(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// A key is made only for a job file, where values are stored under it directly. A database field
// is looked up by name after the document has taken the field list and the list has been read
// back.
DetailsField TextField(const QString& name, int32_t special, bool withKey)
{
    DetailsField field;
    field.scope = 2;
    field.name = name;
    field.type = DetailFieldText;
    field.specialCode = special;
    if (withKey)
        field.key = NewUniqueKey();
    return field;
}

bool HasName(const DetailsFields& fields, const QString& name)
{
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An empty result means that no field has the name, and callers then drop the value. Case is
// ignored as in HasName, so a name that counts as present there is also found here.
QString KeyOfName(const DetailsFields& fields, const QString& name)
{
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return fields.GetAt(i).key;
    return QString();
}

/// Fires the end events and ends the busy state on every way out of the filling.
class FillGuard
{
public:
    FillGuard(CTheDocument& document, const PspaCdOptions& options) : m_doc(document), m_options(options) {}
    // Runs on an exception too. The end events fire only if Begin got through its three events,
    // and the busy state is lifted after them.
    ~FillGuard()
    {
        if (m_begun)
        {
            m_doc.FireEvent(FolderMultipleEndEvent());
            m_doc.FireEvent(ItemMultipleEndEvent());
            m_doc.FireEvent(ImageMultipleEndEvent());
        }
        if (m_busy && m_options.setBusy)
            m_options.setBusy(false);
    }
    void Busy()
    {
        m_busy = true;
        if (m_options.setBusy)
            m_options.setBusy(true);
    }
    /// A question of the run: the busy window is closed while it is asked and shown again
    /// when the run goes on (`goesOn` of the answer).
    int Ask(const QString& text, unsigned type, const std::function<bool(int)>& goesOn)
    {
        const bool shown = m_busy;
        if (shown)
        {
            // Cleared while the question is open, so that an answer that ends the run does not
            // make the destructor lift the busy state a second time.
            m_busy = false;
            if (m_options.setBusy)
                m_options.setBusy(false);
        }
        const int answer = GetUiServices().MessageBox(text, ApplicationName(), type);
        if (shown && goesOn(answer))
            Busy();
        return answer;
    }
    void Begin()
    {
        m_doc.FireEvent(FolderMultipleBeginEvent());
        m_doc.FireEvent(ItemMultipleBeginEvent());
        m_doc.FireEvent(ImageMultipleBeginEvent());
        m_begun = true;
    }

private:
    CTheDocument& m_doc;
    const PspaCdOptions& m_options;
    bool m_busy = false;
    bool m_begun = false;
};
} // namespace

// The key is the text between the first bracket and the next closing one, not trimmed; the value
// is trimmed at its end. "[School Name] = Oak Hill " gives "School Name" and "Oak Hill". A line
// with nothing after the bracket still returns true, with an empty value.
bool ParsePspaReadmeLine(const QString& line, QString& key, QString& value)
{
    int i = 0;
    const int size = line.size();
    while (i < size && IsWhite(line[i]))
        ++i;
    if (i >= size || line[i] != QLatin1Char('['))
        return false;
    const int close = line.indexOf(QLatin1Char(']'), i + 1);
    if (close < 0)
        return false;
    key = line.mid(i + 1, close - i - 1);
    if (key.isEmpty())
        return false;
    i = close + 1;
    // Skips any mix of spaces and equals signs, so "[A]x" and "[A] == x" both give "x"; the second
    // loop takes tabs and other white space that follow.
    while (i < size && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('=')))
        ++i;
    while (i < size && line[i].isSpace())
        ++i;
    int end = size;
    while (end > i && line[end - 1].isSpace())
        --end;
    value = line.mid(i, end - i);
    return true;
}

PspaCdResult ImportPspaCd(CTheDocument& doc, const QString& cdFolder, const PspaCdOptions& options)
{
    PspaCdResult result;
    // A busy document is left untouched without a message; the caller sees only that created is
    // false.
    if (doc.GetBackEnd() && doc.IsBusy())
        return result;
    QString folder = ToSystemPath(cdFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString indexPath = folder + QStringLiteral("INDEX.TXT");
    TextLines index;
    QString why;
    // The index is read before the open job is closed, so a wrong folder leaves that job open.
    if (!ReadTextFileLines(indexPath, index, why))
    {
        GetUiServices().MessageBox(QStringLiteral("%1 file missing or invalid").arg(indexPath),
                                   ApplicationName(), MB_OK);
        return result;
    }

    const int kind = doc.GetBackEndType() == BackEndDatabase ? BackEndDatabase : BackEndJobFile;
    const bool database = kind == BackEndDatabase;
    DetailsFields fileFields, folderFields, subjectFields, familyFields;
    std::map<int, QString> columns; // database: field names; job file: field keys
    if (database)
    {
        const DetailsSetup& defaults = DefaultDetailsSetup(BackEndDatabase, &doc);
        fileFields = defaults.fileFields;
        folderFields = defaults.folderFields;
        subjectFields = defaults.subjectFields;
        familyFields = defaults.familyFields;
        for (int c = 0; c < 6; ++c)
        {
            const QString name = QString::fromLatin1(kFixedColumns[c].name);
            const int32_t special = kFixedColumns[c].special;
            // A default field with the column's name wins. Failing that, one with the same special
            // code is used, so last names go into the default last-name field whatever it is
            // called. Only then is a field added. The name noted is that of the field found,
            // because keyOfColumn searches by it later.
            if (HasName(subjectFields, name))
                columns[c] = subjectFields.GetFieldByName(name).name;
            else if (special != DetailSpecialNone && subjectFields.HasSpecialField(special))
                columns[c] = subjectFields.GetSpecialField(special).name;
            else
            {
                subjectFields.Add(TextField(name, special, false));
                columns[c] = name;
            }
        }
    }
    else
    {
        for (int c = 0; c < 6; ++c)
        {
            // A job file starts without default fields here, so each column gets a new field whose
            // key can be noted at once.
            const DetailsField field =
                TextField(QString::fromLatin1(kFixedColumns[c].name), kFixedColumns[c].special, true);
            subjectFields.Add(field);
            columns[c] = field.key;
        }
    }

    // README.TXT: the school's values and the names of extra columns.
    QString schoolName;
    std::vector<std::pair<QString, QString>> jobValues;
    TextLines readme;
    // README.TXT is optional: without it the job has the fixed columns and no school values.
    if (ReadTextFileLines(folder + QStringLiteral("README.TXT"), readme, why))
    {
        const QString definition = QStringLiteral("Field Definition #");
        for (const QString& line : readme.lines)
        {
            QString key, value;
            if (!ParsePspaReadmeLine(line, key, value))
                continue;
            if (key.compare(QLatin1String("# Fields"), Qt::CaseInsensitive) == 0)
                continue;
            if (key.startsWith(definition, Qt::CaseInsensitive))
            {
                // The number counts the columns of an INDEX.TXT line from 1, and the first four
                // are not values. "#5" gives 0, the Lastname column, and "#11" gives 6, the first
                // after the fixed ones. Numbers below 5 turn negative and are skipped, and a
                // column that already has a field keeps it.
                const int column = ReadLeadingInteger(key.mid(definition.size())) - 5;
                if (column < 0 || value.isEmpty() || columns.count(column) > 0)
                    continue;
                QString name = value;
                // A name already in use gets a number from 2 up: a second "Grade" becomes
                // "Grade2", a third "Grade3".
                for (int k = 2; HasName(subjectFields, name); ++k)
                    name = value + QString::number(k);
                const DetailsField field = TextField(name, DetailSpecialNone, !database);
                subjectFields.Add(field);
                columns[column] = database ? name : field.key;
                continue;
            }
            if (key.compare(QLatin1String("School Name"), Qt::CaseInsensitive) == 0)
                schoolName = value;
            // The field is added even when the value is empty. Values wait under their names,
            // since their keys are looked up only after the document has its fields.
            if (!HasName(fileFields, key))
                fileFields.Add(TextField(key, DetailSpecialNone, !database));
            if (!value.isEmpty())
                jobValues.emplace_back(key, value);
        }
    }

    QString jobName;
    PropertyMap properties;
    if (database)
    {
        // Cancelling here, or having no chooser, ends the run before the open job is closed.
        if (!options.chooseSqlJob || !options.chooseSqlJob(schoolName, jobName, properties))
            return result;
    }
    if (doc.IsOpen())
        doc.Close();
    if (!doc.SetBackEndType(kind))
        return result;
    // A database job is created with Active false; SetFileActive turns it on after the line loop,
    // and an exception in between skips that call.
    properties.insert(QStringLiteral("Active"), false);
    const bool made =
        database ? doc.NewFile(jobName, 3, properties, true) : doc.NewFile(QString(), 0, PropertyMap(), true);
    if (!made)
        return result;
    result.created = true;

    // Made only once the job exists, so the returns above have no busy state to lift and no events
    // to close.
    FillGuard guard(doc, options);
    guard.Busy();
    if (options.setTitle)
        options.setTitle(doc.GetFileName());

    // Comparing first avoids setting a list the new job already has and firing its event. File and
    // subject fields are read back because the key lookups below need the document's own copies;
    // folder and family fields are not looked up again.
    if (fileFields != doc.GetFileFields())
    {
        doc.SetFileFields(fileFields);
        doc.FireEvent(DetailFileFieldsChangedEvent());
        fileFields = doc.GetFileFields();
    }
    if (folderFields != doc.GetFolderFields())
    {
        doc.SetFolderFields(folderFields);
        doc.FireEvent(DetailFoldersFieldsChangedEvent());
    }
    if (subjectFields != doc.GetSubjectFields())
    {
        doc.SetSubjectFields(subjectFields);
        doc.FireEvent(DetailItemsFieldsChangedEvent());
        subjectFields = doc.GetSubjectFields();
    }
    if (familyFields != doc.GetFamilyFields())
    {
        doc.SetFamilyFields(familyFields);
        doc.FireEvent(DetailFamiliesFieldsChangedEvent());
    }
    if (!jobValues.empty())
    {
        // Starts from the values the job already has, so those that README.TXT does not name are
        // kept.
        DetailsValues values = doc.GetFileDetails();
        for (const auto& [key, value] : jobValues)
            if (const QString fieldKey = KeyOfName(fileFields, key); !fieldKey.isEmpty())
                values.SetValue(fieldKey, Variant(value.toStdU16String()));
        doc.SetFileDetails(values);
    }

    guard.Begin();
    // One folder per class name, made at the first line that names it; the names differ by case.
    std::map<QString, ObjectID> classes;
    QString volume;
    // For a database the key is looked up anew in the list last read back, since columns holds
    // names there; for a job file columns holds the key itself.
    auto keyOfColumn = [&](int column)
    { return database ? KeyOfName(subjectFields, columns[column]) : columns[column]; };
    for (const QString& raw : index.lines)
    {
        if (options.pump)
            options.pump();
        // A blank line is no record: it would make an empty subject and ask for the CD folder
        // itself as a picture.
        if (raw.trimmed().isEmpty())
            continue;
        // Works on a copy, because each extraction takes its value off the front; the column loop
        // below ends when nothing is left.
        QString line = raw;
        const QChar tab = QLatin1Char('\t');
        const QString lineVolume = ExtractDelimitedField(line, tab);
        const QString pictureFolder = ExtractDelimitedField(line, tab);
        const QString pictureFile = ExtractDelimitedField(line, tab);
        const QString className = ExtractDelimitedField(line, tab);
        ObjectID home;
        if (!className.isEmpty())
        {
            auto it = classes.find(className);
            if (it == classes.end())
                it = classes.emplace(className, doc.AddFolder(ObjectID(), className, DetailsValues())).first;
            home = it->second;
        }
        DetailsValues values;
        for (int column = 0; !line.isEmpty(); ++column)
        {
            const QString value = ExtractDelimitedField(line, tab);
            if (columns.count(column) == 0)
            {
                QString name;
                // An unnamed column is called after its place among the values, counted from 1:
                // column 6 becomes "Field7", or "Field8" if that name is taken.
                for (int k = column + 1;; ++k)
                    if (name = QStringLiteral("Field%1").arg(k); !HasName(subjectFields, name))
                        break;
                const DetailsField field = TextField(name, DetailSpecialNone, !database);
                subjectFields.Add(field);
                // The document must have the new field before a subject carries a value for it,
                // and reading the list back supplies the key for the lookup by name.
                doc.SetSubjectFields(subjectFields);
                doc.FireEvent(DetailItemsFieldsChangedEvent());
                subjectFields = doc.GetSubjectFields();
                columns[column] = database ? name : field.key;
            }
            if (!value.isEmpty())
                if (const QString key = keyOfColumn(column); !key.isEmpty())
                    values.SetValue(key, Variant(value.toStdU16String()));
        }
        // The subject is added before its picture is sought, so it stays when the path is refused,
        // the picture is ignored or the run is stopped.
        const ObjectID subject = doc.AddSubject(home, QString(), values);
        ++result.subjects;

        // The first volume name is taken without a question. With the volumes A, A, B the user is
        // asked once, at the third line. Cancel ends the loop but keeps what has been added.
        if (lineVolume != volume)
        {
            const bool ask = !volume.isEmpty();
            volume = lineVolume;
            if (ask && guard.Ask(QStringLiteral("Insert CD with volume name %1").arg(lineVolume),
                                 MB_OKCANCEL | MB_ICONEXCLAMATION,
                                 [](int answer) { return answer != IDCANCEL; }) == IDCANCEL)
                break;
        }

        const QString relative =
            pictureFolder.isEmpty() ? pictureFile : pictureFolder + QLatin1Char('/') + pictureFile;
        const QString path = JoinInsideFolder(folder, relative);
        if (path.isEmpty())
        {
            result.refused << relative;
            continue;
        }
        BitmapPtr bitmap;
        bool stop = false;
        // Retry goes round again and looks for the file anew, for instance after a change of CD.
        // Ignore leaves the bitmap empty, so the line ends without a picture. Abort needs the stop
        // flag, because a break in here leaves only this inner loop.
        for (;;)
        {
            QString problem;
            if (!QFileInfo::exists(path))
                problem = QStringLiteral("Insert CD containing bitmap image file %1").arg(path);
            else if (!(bitmap = LoadBitmapFile(path)))
                problem = QStringLiteral("Cannot open bitmap image file %1").arg(path);
            if (problem.isEmpty())
                break;
            const int answer = guard.Ask(problem, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION,
                                         [](int given) { return given != IDABORT; });
            if (answer == IDABORT)
                stop = true;
            if (answer != IDRETRY)
                break;
        }
        if (stop)
            break;
        if (!bitmap)
            continue;
        ImageImportItem item;
        item.bitmap = bitmap;
        item.sourcePath = path;
        item.name = QFileInfo(path).fileName(); // a database job needs the file's name
        const ObjectID image = doc.AddImage(IndividualImageType, -1, item, 1, ImageAdjustments());
        if (!image.IsEmpty())
        {
            // The match goes by image number, which can be asked for only once the image has been
            // added; an empty id is neither matched nor counted.
            doc.MatchImageNumberToSubject(doc.GetImageNumber(image), subject);
            ++result.pictures;
        }
    }
    // Also reached after Cancel or Abort, which only leave the line loop, so a partly filled job
    // is made active too. The guard fires the end events after this call, on return.
    doc.SetFileActive(true);
    return result;
}
