// CImagesView: masks and backgrounds of the selected images, from a picture file the user
// chooses, from picture files named by a subject detail field, and switched on and off. A
// detail value (which may come from imported school data) names a file only as a plain file
// name in the job's folders.
#include "plenwick/images/ImagesView.h"

#include "platform/engine/Engine.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <map>

namespace
{
// Shared by all views and held only in memory: the folder and field chosen last, kept apart for
// masks and backgrounds, from which the next choice starts.
QString LastMaskFolder, LastBackgroundFolder, LastMaskField, LastBackgroundField;

// Cuts after the last backslash, slash or colon, so C:\masks\oval.png gives oval.png. Without a
// separator all three searches give -1 and the whole text is returned.
QString NameOfPath(const QString& path)
{
    const int cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

void Tell(const QString& text)
{
    GetUiServices().MessageBox(text, ApplicationName(), MB_OK | MB_ICONWARNING);
}

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
} // namespace

// A dot pair is refused anywhere, not just as a whole name: a..b.png fails, while oval.png and a
// name without an extension pass. Characters below 0x20, such as a tab or a line break, fail as
// well.
bool IsPlainPictureName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    return !name.contains(QStringLiteral(".."));
}

// Null stands for a failure at any step: creating, initialising or reading. Both callers test for
// it before they store a picture.
BitmapPtr CImagesView::LoadPictureFile(const QString& path)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    if (!bitmap || bitmap->Init(0) != S_OK)
        return nullptr;
    const std::u16string native = path.toStdU16String();
    return bitmap->LoadFile(native.c_str(), 24) == S_OK ? bitmap : nullptr;
}

ObjectID CImagesView::StorePicture(const BitmapPtr& bitmap, const QString& code, bool background)
{
    CTheDocument& doc = Doc();
    return background ? doc.AddBackground(bitmap, code, QString()) : doc.AddMask(bitmap, code);
}

// Setting also switches the picture on, so an image whose mask or background was switched off gets
// it back on.
void CImagesView::AssignPicture(const ObjectID& image, const ObjectID& picture, bool background)
{
    CTheDocument& doc = Doc();
    if (background)
    {
        doc.SetImageBackground(image, picture);
        doc.SetImageBackgroundOn(image, true);
    }
    else
    {
        doc.SetImageMask(image, picture);
        doc.SetImageMaskOn(image, true);
    }
}

void CImagesView::SwitchPictures(bool background, bool on)
{
    CTheDocument& doc = Doc();
    if (doc.IsReadOnly())
        return;
    WaitCursor wait;
    for (const ObjectID& image : SelectedImages(true))
    {
        if (background)
            doc.SetImageBackgroundOn(image, on);
        else
            doc.SetImageMaskOn(image, on);
    }
}

void CImagesView::SetPicturesFromFile(bool background)
{
    CTheDocument& doc = Doc();
    if (doc.IsReadOnly())
        return;
    QString& lastFolder = background ? LastBackgroundFolder : LastMaskFolder;
    QString path = lastFolder;
    if (!GetUiServices().ChooseFile(
            false, QString(),
            QStringLiteral("Picture files (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|"
                           "All files (*.*)|*.*||"),
            QString(), path))
        return;
    const QString name = NameOfPath(path);
    // Removing the name leaves the last separator in place: C:\masks\oval.png leaves C:\masks\.
    // This comes before the file is checked, so the folder is remembered even if the file is then
    // refused.
    lastFolder = path.left(path.size() - name.size());
    if (!QFileInfo(path).isFile())
    {
        Tell(QStringLiteral("The file %1 cannot be found.").arg(path));
        return;
    }
    const BitmapPtr bitmap = LoadPictureFile(path);
    if (!bitmap)
    {
        Tell(QStringLiteral("The file %1 is not a picture that can be read.").arg(path));
        return;
    }
    // Stored once; every selected image then refers to the same entry.
    const ObjectID picture = StorePicture(bitmap, name, background);
    WaitCursor wait;
    for (const ObjectID& image : SelectedImages(true))
        AssignPicture(image, picture, background);
}

// Follows the image to its row in the match table and from there to the subject or, failing that,
// the family. An image outside the table, a row matched to neither and a value that is not text
// all give an empty string, which SetPicturesFromField skips without reporting.
QString CImagesView::GetMatchedDetailText(const ObjectID& image, const QString& fieldKey)
{
    CTheDocument& doc = Doc();
    if (!doc.IsImageInMatchTable(image))
        return {};
    const ObjectID row = doc.GetImageMatchRow(image);
    if (row.IsEmpty())
        return {};
    Variant value;
    if (doc.IsMatchedToSubject(row))
        value = doc.GetSubjectDetail(doc.GetMatchedSubject(row), fieldKey);
    else if (doc.IsMatchedToFamily(row))
        value = doc.GetFamilyDetail(doc.GetMatchedFamily(row), fieldKey);
    else
        return {};
    // bstrVal may be read only when vt says that the value is a string.
    if (value.vt != VT_BSTR || !value.bstrVal)
        return {};
    return QString::fromUtf16(value.bstrVal);
}

void CImagesView::SetPicturesFromField(bool background)
{
    CTheDocument& doc = Doc();
    if (doc.IsReadOnly())
        return;
    QString& lastField = background ? LastBackgroundField : LastMaskField;
    QString fieldName = lastField;
    const DetailsFields fields = doc.GetSubjectFields();
    if (!m_chooseField || !m_chooseField(fields, fieldName))
        return;
    lastField = fieldName;
    const DetailsField& field = fields.GetFieldByName(fieldName);
    if (field.key.isEmpty())
        return;

    // Images with the same value share one stored picture. The key is the exact text, so Oval and
    // oval are stored apart. Refused values are not kept here and are looked up again for the next
    // image.
    std::map<QString, ObjectID> pictures; // value text -> stored entry, for this run
    QStringList refused;
    for (const ObjectID& image : SelectedImages(true))
    {
        const QString value = GetMatchedDetailText(image, field.key);
        if (value.isEmpty())
            continue;
        ObjectID picture;
        if (const auto it = pictures.find(value); it != pictures.end())
            picture = it->second;
        else
        {
            // Only a plain file name, found in the job's folders under that name (or with a
            // picture extension added), names a picture: no folders, no "..", no root.
            const QString path =
                IsPlainPictureName(value) ? doc.FindGraphicFileWithExtensions(value) : QString();
            // The file found must bear the value as its name, in upper or lower case: oval accepts
            // oval and Oval.png but not oval2.png. An empty path is refused first.
            const QString found = NameOfPath(path);
            const bool inside = !path.isEmpty() && (found.compare(value, Qt::CaseInsensitive) == 0 ||
                                                    found.startsWith(value + u'.', Qt::CaseInsensitive));
            BitmapPtr bitmap = inside ? LoadPictureFile(path) : nullptr;
            if (!bitmap)
            {
                if (!refused.contains(value))
                    refused << value;
                continue;
            }
            picture = StorePicture(bitmap, found, background);
            pictures[value] = picture;
        }
        AssignPicture(image, picture, background);
    }
    // Told once after the loop, when the other images already have their pictures. Both texts go
    // into one arg call, so a %2 inside the field name is not taken for a placeholder.
    if (!refused.isEmpty())
        Tell(QStringLiteral("No picture file in the job's folders is named by these values of the field %1; "
                            "their images are unchanged:\n%2")
                 .arg(fieldName, refused.join(u'\n')));
}
