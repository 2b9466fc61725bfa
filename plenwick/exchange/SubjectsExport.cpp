// The subject-details text export: the columns of each line and the file's bytes.
#include "plenwick/exchange/SubjectsExport.h"

#include "plenwick/details/values/DetailNames.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/ObjectsSort.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ImageColumns.h"
#include "plenwick/exchange/TextFile.h"

#include <QSaveFile>

#include <algorithm>

namespace
{
// Tells MakeSubjectsExport where a column's text comes from. Kinds without a case of their own in
// its switch fall to the default branch there, go on to ImageValue and depend on the image of the
// line.
enum class Kind
{
    Empty,
    Field,
    Name,
    Folder,
    Key,
    Label,
    Family,
    ImageNo,
    ImageTag,
    ImageFilename,
    ImagePathFilename,
    Corrections,
    Cropping,
    Pose,
    MaskOn,
    Mask,
    BackgroundOn,
    Background,
    ChromaKey,
    ChromaProtect,
    Retouch,
    Height,
};

// A setup column resolved once before the first line, so the field list is not searched again for
// every subject. A column that cannot be resolved stays in the list and writes an empty value,
// which keeps the later columns in their places.
struct Column
{
    Kind kind = Kind::Empty;
    // Stays empty when no subject field has the name given in the setup.
    QString fieldKey;
    // Has an effect in the fixed-width layout alone, where it pads the value on the left.
    bool numeric = false;
    // Width in characters for the fixed-width layout; a column below 1 writes nothing there. The
    // delimited layout ignores it.
    int length = 0;
};

// The id must match in full and in the same case, so "{Name}" is not found. An unknown id becomes
// an empty column, not an error.
Kind KindOfId(const QString& id)
{
    static const std::pair<const char*, Kind> ids[] = {
        {"{name}", Kind::Name},
        {"{folder}", Kind::Folder},
        {"{key}", Kind::Key},
        {"{label}", Kind::Label},
        {"{family}", Kind::Family},
        {"{image:no}", Kind::ImageNo},
        {"{image:tag}", Kind::ImageTag},
        {"{image:filename}", Kind::ImageFilename},
        {"{image:pathfilename}", Kind::ImagePathFilename},
        {"{image:corrections}", Kind::Corrections},
        {"{image:cropping}", Kind::Cropping},
        {"{image:pose}", Kind::Pose},
        {"{image:mask_on}", Kind::MaskOn},
        {"{image:mask}", Kind::Mask},
        {"{image:background_on}", Kind::BackgroundOn},
        {"{image:background}", Kind::Background},
        {"{image:chromakey}", Kind::ChromaKey},
        {"{image:chromaprotect}", Kind::ChromaProtect},
        {"{retouch}", Kind::Retouch},
        {"{height}", Kind::Height},
    };
    for (const auto& [text, kind] : ids)
        if (id == QLatin1String(text))
            return kind;
    return Kind::Empty;
}

QString ImageValue(CTheDocument& doc, Kind kind, const ObjectID& image, const DetailsExportSettings& s,
                   QChar delimiter)
{
    // A subject can have a line without an image. Corrections and cropping then get their text
    // from the same format settings as filled values; every other image column is empty, so the
    // image number is blank and not "0".
    if (image.IsEmpty())
    {
        if (kind == Kind::Corrections)
            return EmptyCorrections(s.imageCorrectionsFormat, delimiter);
        if (kind == Kind::Cropping)
            return EmptyCropping(s.imageCroppingFormat, delimiter);
        return QString();
    }
    switch (kind)
    {
    case Kind::ImageNo:
        return QString::number(doc.GetImageNumber(image));
    case Kind::ImageTag:
        return doc.GetImageName(image, false);
    case Kind::ImageFilename:
        return doc.GetImageName(image, true);
    case Kind::ImagePathFilename:
        return doc.GetImageFilename(image);
    case Kind::Corrections:
        return FormatCorrections(doc.GetImageColorCorrection(image), s.imageCorrectionsFormat, delimiter);
    case Kind::Cropping:
        return FormatCropping(doc.GetImageViewCropScale(image, ObjectID()), s.imageCroppingFormat, delimiter);
    case Kind::Pose:
    {
        // Sorting makes the text independent of the order in which the set yields its poses: "b"
        // and "a" are written as "a;b".
        const PoseSet poses = doc.GetImagePoses(image);
        QStringList texts(poses.begin(), poses.end());
        std::sort(texts.begin(), texts.end());
        return texts.join(QLatin1Char(';'));
    }
    case Kind::MaskOn:
        return doc.IsImageMaskOn(image) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Mask:
    {
        const ObjectID mask = doc.GetImageMask(image);
        return mask.IsEmpty() ? QString() : doc.GetMaskCode(mask);
    }
    case Kind::BackgroundOn:
        return doc.IsImageBackgroundOn(image) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Background:
    {
        const ObjectID background = doc.GetImageBackground(image);
        return background.IsEmpty() ? QString() : doc.GetBackgroundCode(background);
    }
    case Kind::ChromaKey:
        return FormatChromaKeyColumn(doc.GetImageChromaKey(image));
    case Kind::ChromaProtect:
        return FormatChromaProtectColumn(doc.GetImageChromaKey(image));
    default:
        return QString();
    }
}

// Formats 3 and 4 of these two columns may hold the separator on purpose, spreading one column
// over several fields. Replacing it with an underscore would join those fields into one.
bool KeepsInnerSeparators(const Column& column, const DetailsExportSettings& s)
{
    const auto form = [](int format) { return format == 3 || format == 4; };
    return (column.kind == Kind::Corrections && form(s.imageCorrectionsFormat)) ||
           (column.kind == Kind::Cropping && form(s.imageCroppingFormat));
}
} // namespace

// Builds the whole file in memory: the columns are resolved, the subjects sorted, then each
// subject gives one line per chosen image. When it returns false, `bytes` is empty and `lines` is
// 0.
bool MakeSubjectsExport(CTheDocument& doc, const DetailsExportSettings& s, QByteArray& bytes, int& lines,
                        QString& error)
{
    bytes.clear();
    lines = 0;
    const bool delimited = s.fileType == 1;
    // TAB wins over the configured character, so a setup with TAB passes the check below even when
    // its fieldDelimiter is 0.
    const QChar separator = s.fieldDelimitedTab ? QLatin1Char('\t') : QChar(char16_t(s.fieldDelimiter));
    if (delimited && separator.isNull())
    {
        error = QStringLiteral("The text export setup has no field delimiter: choose TAB or a character.");
        return false;
    }
    // Corrections and cropping are formatted with the configured character even when TAB separates
    // the columns.
    const QChar innerDelimiter(char16_t(s.fieldDelimiter));
    const DetailsFields fields = doc.GetSubjectFields();
    std::vector<Column> columns;
    for (int i = 0; i < s.columns.GetCount(); ++i)
    {
        const DetailsExportColumn& entry = s.columns.GetAt(i);
        Column column;
        column.length = entry.length;
        // A name takes precedence over an id. The comparison ignores case and the first field that
        // fits is taken.
        if (!entry.name.isEmpty())
        {
            column.kind = Kind::Field;
            for (int f = 0; f < fields.GetCount(); ++f)
                if (fields.GetAt(f).name.compare(entry.name, Qt::CaseInsensitive) == 0)
                {
                    column.fieldKey = fields.GetAt(f).key;
                    // Field types 1 to 5 are padded on the left in the fixed-width layout; other
                    // types are padded on the right.
                    column.numeric = fields.GetAt(f).type >= 1 && fields.GetAt(f).type <= 5;
                    break;
                }
        }
        else if (!entry.id.isEmpty())
        {
            column.kind = KindOfId(entry.id);
            column.numeric = column.kind == Kind::ImageNo;
        }
        columns.push_back(column);
    }

    ObjectIDSet all;
    for (const ObjectID& subject : doc.GetSubjects())
        all.insert(subject);
    CItemsSort sort;
    // The order of the lines comes from this two-key sort and not from the order in which
    // GetSubjects returns them.
    sort.keys[0].kind = 1;
    sort.keys[1].kind = 2;
    const ObjectIDList subjects = doc.SortSubjects(all, sort);

    const FieldsView fieldsView(fields);
    const bool utf8 = s.utf8TextFiles;
    // The byte-order mark goes straight into the bytes, once, because the text below is encoded
    // line by line. An export without subjects is then just these three bytes, with `lines` 0.
    if (utf8)
        bytes.append("\xEF\xBB\xBF");
    QString line;
    for (const ObjectID& subject : subjects)
    {
        const DetailsValues values = doc.GetSubjectDetails(subject);
        const ValuesView valuesView(values);
        ObjectIDList images;
        const ObjectID primary = doc.GetSubjectPrimaryImage(subject);
        // With images A, B and C and B as the primary one, `how` 1 gives the lines A, C, B: the
        // primary image comes last. Any other value gives B alone.
        if (s.how == 1)
        {
            for (const ObjectID& image : doc.GetSubjectImages(subject))
                if (image != primary)
                    images.append(image);
        }
        if (!primary.IsEmpty())
            images.append(primary);
        // The empty id stands for "no image", so that the loop runs once and the subject still
        // gets its line.
        if (images.isEmpty())
            images.append(ObjectID());
        for (const ObjectID& image : images)
        {
            line.clear();
            for (size_t c = 0; c < columns.size(); ++c)
            {
                const Column& column = columns[c];
                QString value;
                switch (column.kind)
                {
                case Kind::Empty:
                    break;
                case Kind::Field:
                    // A missing value and a column without a resolved field both leave the text
                    // empty.
                    if (!column.fieldKey.isEmpty() && values.HasValue(column.fieldKey))
                        value = VariantToText(values.GetValue(column.fieldKey));
                    break;
                case Kind::Name:
                {
                    const QString first = GetFirstName(fieldsView, valuesView);
                    const QString last = GetLastName(fieldsView, valuesView);
                    value = first.isEmpty() ? last : first + QLatin1Char(' ') + last;
                    break;
                }
                case Kind::Folder:
                {
                    const ObjectID home = doc.GetSubjectHomeFolder(subject);
                    value = home.IsEmpty() ? QString() : doc.GetFolderName(home);
                    break;
                }
                case Kind::Key:
                    value = doc.GetSubjectKey(subject);
                    break;
                case Kind::Label:
                    value = doc.GetSubjectLabel(subject);
                    break;
                case Kind::Family:
                {
                    const ObjectID family = doc.GetSubjectFamily(subject);
                    value = family.IsEmpty() ? QString() : doc.GetFamilyName(family);
                    break;
                }
                case Kind::Retouch:
                    value = QStringLiteral("0");
                    break;
                case Kind::Height:
                    value = doc.GetSubjectHeight(subject);
                    break;
                default:
                    value = ImageValue(doc, column.kind, image, s, innerDelimiter);
                    break;
                }
                // Line ends and the separator inside a value would split the record.
                value.replace(QLatin1Char('\r'), QLatin1Char('_'));
                value.replace(QLatin1Char('\n'), QLatin1Char('_'));
                // In fixed width with length 5, "Abcdef" is cut to "Abcde", "Ab" becomes "Ab" and
                // three spaces, and a numeric "12" becomes three spaces and "12". The separator is
                // not replaced there, because positions divide the columns.
                if (delimited)
                {
                    if (!KeepsInnerSeparators(column, s))
                        value.replace(separator, QLatin1Char('_'));
                    // Written between columns even when a value is empty, so three empty columns
                    // with a comma give ",," and a reader can still count the fields.
                    if (c > 0)
                        line += separator;
                    line += value;
                }
                else if (column.length < 1)
                    continue;
                else if (value.size() >= column.length)
                    line += value.left(column.length);
                else if (column.numeric)
                    line += QString(column.length - value.size(), QLatin1Char(' ')) + value;
                else
                    line += value + QString(column.length - value.size(), QLatin1Char(' '));
            }
            // The line end is spelled out, and ExportSubjectsFile opens the file without text
            // mode, so the bytes are the same on every platform.
            line += QStringLiteral("\r\n");
            bytes.append(EncodeExportText(line, utf8));
            ++lines;
        }
    }
    return true;
}

SubjectsExportResult ExportSubjectsFile(CTheDocument& document, const QString& path,
                                        const DetailsExportSettings& settings)
{
    SubjectsExportResult result;
    QByteArray bytes;
    if (!MakeSubjectsExport(document, settings, bytes, result.lines, result.error))
        return result;
    // QSaveFile writes to a temporary file and replaces the target in commit(). Returning earlier
    // drops the temporary file and leaves an existing export as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
    {
        result.error = QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString());
        return result;
    }
    // After a failure here `lines` still holds the number of lines built, so callers must look at
    // `ok` and not at the count.
    if (file.write(bytes) != bytes.size() || !file.commit())
    {
        result.error = QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}
