/*
 * Turns the identification text of an imported image into a link from the image's number to a
 * subject or folder. OnImageAdded reads the kind from the text's prefix, then MatchFolder or
 * MatchSubject finds the target or creates it, and SubjectForImage makes a subject from the image
 * itself when there is no text. Prepare has to run first, since it fills the folder names and
 * field keys used later. The maps carry over from image to image, so that equal texts lead to one
 * created subject or folder.
 */
#include "plenwick/images/import/ImportMatching.h"

#include "platform/com/Variant.h"
#include "plenwick/details/values/DetailNames.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/FromImagesSettings.h"
#include "shared/foundation/PathFunctions.h"

#include <cmath>

namespace
{
enum Kind
{
    Plain,
    SubjectId,
    Key,
    Folder,
};

// Empty when the setting is off or no field has that name; SubjectForImage then leaves the value
// out. The first of several fields with the same name wins.
QString FieldKeyOfName(const DetailsFields& fields, bool on, const QString& name)
{
    if (!on)
        return {};
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).name == name)
            return fields.GetAt(i).key;
    return {};
}
} // namespace

void ImportMatching::Prepare(CTheDocument& document)
{
    // Without clearing, a second call would list each folder twice in m_foldersByName, and
    // MatchFolder would take its name as ambiguous.
    m_subjectsByText.clear();
    m_foldersByText.clear();
    m_foldersByName.clear();
    const DetailsFields fields = document.GetSubjectFields();
    const DetailsFromImagesSettings& s = GetDetailsFromImagesSettings();
    m_numberField = FieldKeyOfName(fields, s.useImageNo, s.imageNoField);
    m_tagField = FieldKeyOfName(fields, s.useImageTag, s.imageTagField);
    m_fileNameField = FieldKeyOfName(fields, s.useImageFilename, s.imageFilenameField);
    for (const ObjectID& folder : document.GetFolders())
    {
        const QString name = document.GetFolderName(folder);
        if (!name.isEmpty())
            m_foldersByName.insert(name, folder);
    }
}

ObjectID ImportMatching::MatchFolder(CTheDocument& document, int kind, const QString& text)
{
    if (m_foldersByText.contains(text))
        return m_foldersByText.value(text);
    if (kind == Key)
        return document.FindFolderByKey(text);
    const QList<ObjectID> named = m_foldersByName.values(text);
    if (named.size() == 1)
        return named.front();
    if (!named.isEmpty())
        return {}; // several folders have that name: none is chosen, none is made
    const ObjectID folder = document.AddFolder(ObjectID(), text, DetailsValues());
    // Both maps get the new folder, so the next image with this text finds it instead of making
    // another.
    m_foldersByName.insert(text, folder);
    m_foldersByText.insert(text, folder);
    return folder;
}

ObjectID ImportMatching::MatchSubject(CTheDocument& document, int kind, const QString& text)
{
    if (text.isEmpty())
        return {};
    if (m_subjectsByText.contains(text))
        return m_subjectsByText.value(text);
    ObjectIDList candidates;
    if (kind == SubjectId)
        candidates = document.FindSubjectsByID(text);
    else if (kind == Key)
    {
        const ObjectID s = document.FindSubjectByKey(text);
        if (!s.IsEmpty())
            candidates.append(s);
    }
    // A plain text may be an id or a key. A subject found both ways is listed once, so it still
    // counts as a single match.
    if (candidates.isEmpty() && kind == Plain)
    {
        candidates = document.FindSubjectsByID(text);
        const ObjectID s = document.FindSubjectByKey(text);
        if (!s.IsEmpty() && !candidates.contains(s))
            candidates.append(s);
    }
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.size() > 1)
        return {}; // ambiguous: no match, and no new subject either
    DetailsValues values;
    const QString idField = GetUniqueFieldName(FieldsView(document.GetSubjectFields()));
    if (!idField.isEmpty())
        values.SetValue(idField, Variant(text.toStdU16String()));
    const ObjectID subject = document.AddSubject(ObjectID(), QString(), values);
    // Only created subjects are kept here. With no unique id field the text is stored nowhere in
    // the subject, so this entry is what leads the next image with the same text to it.
    m_subjectsByText.insert(text, subject);
    return subject;
}

ObjectID ImportMatching::SubjectForImage(CTheDocument& document, const ObjectID& image)
{
    DetailsValues values;
    const int number = document.GetImageNumber(image);
    if (!m_numberField.isEmpty())
    {
        // Pads with zeros to the digits of the image count: for 120 images log10 is about 2.08,
        // giving 3 digits, so number 7 becomes 007. A count of 0 has no logarithm and uses 1
        // digit; a longer number is not cut.
        const int count = document.GetImageCount(CTheDocument::IndividualImageType());
        const int digits = count > 0 ? int(std::floor(std::log10(double(count)))) + 1 : 1;
        const QString text = QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'));
        values.SetValue(m_numberField, Variant(text.toStdU16String()));
    }
    if (!m_tagField.isEmpty())
        values.SetValue(m_tagField, Variant(document.GetImageName(image, false).toStdU16String()));
    if (!m_fileNameField.isEmpty())
        values.SetValue(m_fileNameField,
                        Variant(FileNameOf(document.GetImageName(image, true)).toStdU16String()));
    return document.AddSubject(ObjectID(), QString(), values);
}

void ImportMatching::OnImageAdded(CTheDocument& document, const ObjectID& image,
                                  const ImportMatchRequest& request, bool createSubject)
{
    int kind = Plain;
    QString text = request.barcode;
    // The case of the prefix does not matter: "/%s4711" gives SubjectId and 4711. A text without a
    // known prefix stays whole as Plain.
    const QString prefix = text.left(3).toUpper();
    if (prefix == QLatin1String("/%S"))
        kind = SubjectId;
    else if (prefix == QLatin1String("/%K"))
        kind = Key;
    else if (prefix == QLatin1String("/%F"))
        kind = Folder;
    if (kind != Plain)
        text = text.mid(3);
    if (!document.ImageExists(image))
        return;

    const bool toFolder = kind == Folder || (kind == Key && !document.FindFolderByKey(text).IsEmpty());
    if (toFolder)
    {
        const ObjectID folder = MatchFolder(document, kind, text);
        if (!folder.IsEmpty() && !request.dontMatch)
            document.MatchImageNumberToFolder(document.GetImageNumber(image), folder);
        return;
    }

    ObjectID subject = MatchSubject(document, kind, text);
    // createSubject counts only for an image with no text; a text that matched several subjects
    // stays unmatched.
    if (subject.IsEmpty() && createSubject && text.isEmpty())
        subject = SubjectForImage(document, image);
    if (subject.IsEmpty())
        return;
    // With dontMatch the subject is still found or created and its fields are filled; only the
    // link is left out.
    if (!request.dontMatch)
        document.MatchImageNumberToSubject(document.GetImageNumber(image), subject);
    for (const QString& extra : request.extraIds)
        if (extra.size() >= 3 && extra.left(3).toUpper() == QLatin1String("/%D"))
            document.SetSubjectFieldText(subject, extra.mid(3));
}
