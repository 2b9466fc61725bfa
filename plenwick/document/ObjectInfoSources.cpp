// CObjectInfoSource: loading once, the field lookups, the folder walk and the context image.
#include "plenwick/document/ObjectInfoSources.h"

#include "plenwick/document/ObjectInfoSourcesInternal.h"
#include "plenwick/document/TheDocument.h"

#include <algorithm>

using namespace info_internal;

// Answers named lookups about one job object for derived sources, which supply Load and Answer.
// GetValue fetches the back end on each call, runs Load before the first Answer and hands the same
// back end down to both. Field lookups go through LookupValue, which LookupFolders repeats up the
// parent chain, keeping the ancestors it fetched for later names. LoadContextImage has to settle
// m_image before AnswerContextImage reads it, so it belongs in the loading step.
CObjectInfoSource::CObjectInfoSource(CTheDocument& document, const ObjectID& image)
    : m_document(document), m_image(image)
{
}

bool CObjectInfoSource::GetValue(const QString* source, const QString& name, int flags, VARIANT& result,
                                 int mode)
{
    // Without a back end the call ends before m_loaded is set, so a later call can still load.
    CTheDocumentImpl* backEnd = m_document.GetBackEnd().get();
    if (!backEnd)
        return false;
    if (!m_loaded)
    {
        // Set ahead of Load, so Load is not entered a second time even if it throws; later calls
        // go straight to Answer with whatever was filled.
        m_loaded = true; // also when the object does not exist
        Load(*backEnd);
    }
    return Answer(*backEnd, source, name, flags, result, mode);
}

bool CObjectInfoSource::Lookup(CTheDocumentImpl& backEnd, const Details& details, const QString& name,
                               int flags, VARIANT& result, int mode)
{
    return backEnd.GetDetailInfoValue(name, flags, details.fields, details.values, result, mode);
}

bool CObjectInfoSource::LookupValue(CTheDocumentImpl& backEnd, const Details& details, const QString& name,
                                    int flags, VARIANT& result, int mode)
{
    // The answer lands in a local Variant first, so a miss or an empty value leaves the caller's
    // result untouched and the folder walk can try the next level.
    Variant answer;
    if (!Lookup(backEnd, details, name, flags, *answer.GetAddress(), mode) || answer.IsEmpty())
        return false;
    // Clearing releases what result held before the bitwise assignment overwrites it, so the
    // caller must pass an initialized VARIANT. Detach then hands the value's ownership to result.
    VariantClear(&result);
    result = answer.Detach();
    return true;
}

bool CObjectInfoSource::LookupFolders(CTheDocumentImpl& backEnd, const ObjectID& folder,
                                      const Details& details, const QString& name, int flags, VARIANT& result,
                                      int mode)
{
    if (folder.IsEmpty())
        return false;
    if (LookupValue(backEnd, details, name, flags, result, mode))
        return true;
    // The kept ancestors are valid for one start folder only; another folder restarts the chain.
    if (m_chainStart != folder)
    {
        m_chainStart = folder;
        m_ancestors.clear();
        m_chainComplete = false;
    }
    // For a folder C under B under A, a name found in B fetches B alone. A later name missing
    // everywhere reuses B, fetches A, then meets the empty parent and marks the chain complete, so
    // further misses fetch nothing.
    for (size_t level = 0;; ++level)
    {
        if (level == m_ancestors.size())
        {
            if (m_chainComplete)
                return false;
            // Ancestors are fetched when the walk first reaches them. A parent chain that loops
            // back (a damaged job) ends where it repeats.
            const ObjectID& current = level == 0 ? folder : m_ancestors.back().first;
            // The parent is held by value because current may refer into m_ancestors, whose
            // elements can move in the emplace_back below.
            const ObjectID parent = backEnd.GetParentFolder(current);
            // The start folder is not in m_ancestors, so it is compared separately: with A under B
            // under A, the walk from A stores B and stops when A returns.
            const bool repeats =
                parent == folder || std::any_of(m_ancestors.begin(), m_ancestors.end(),
                                                [&parent](const auto& a) { return a.first == parent; });
            if (parent.IsEmpty() || repeats)
            {
                m_chainComplete = true;
                return false;
            }
            const DetailsFields& fields = backEnd.GetDetailsSetup().folderFields;
            m_ancestors.emplace_back(parent, Details{fields, backEnd.GetFolderDetails(parent)});
        }
        if (LookupValue(backEnd, m_ancestors[level].second, name, flags, result, mode))
            return true;
    }
}

void CObjectInfoSource::LoadContextImage(CTheDocumentImpl& backEnd, const ObjectID& primary)
{
    // The existence check follows this choice, so a given image that is gone is dropped, not
    // replaced by primary.
    if (m_image.IsEmpty())
        m_image = primary;
    // A deleted image leaves only the answers of the object itself and the job.
    if (!m_image.IsEmpty() && !backEnd.ImageExists(m_image))
        m_image = ObjectID();
    if (!m_image.IsEmpty())
        m_imageDetails = LoadImageDetails(backEnd, m_image);
}

Details CObjectInfoSource::LoadImageDetails(CTheDocumentImpl& backEnd, const ObjectID& image)
{
    Details details{backEnd.GetDetailsSetup().imageFields, backEnd.GetImageDetails(image)};
    const Details extras = backEnd.GetImageExtras(image);
    // Fields and values are merged alike because Lookup passes both to the back end.
    details.fields.Merge(extras.fields);
    details.values.Merge(extras.values);
    return details;
}

namespace
{
QString FileNamePart(const QString& path)
{
    // Without a separator both searches give -1 and the whole path is returned; "a/b\c.jpg" gives
    // 1 and 3, so the text from 4, "c.jpg", remains.
    const int cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString FirstText(const QStringList& texts)
{
    return texts.isEmpty() ? QString() : texts.first();
}
} // namespace

bool CObjectInfoSource::AnswerContextImage(CTheDocumentImpl& backEnd, const QString& name,
                                           VARIANT& result) const
{
    if (m_image.IsEmpty())
        return false;
    if (Is(name, "imageno"))
        return SetNonEmpty(result, QString::number(backEnd.GetImageNumber(m_image)));
    if (Is(name, "imageno0"))
    {
        // As many digits as the count of individual images has; none with no images.
        const int count = backEnd.GetImageCount(-2);
        // With 120 images the width is 3 and number 7 becomes "007"; a number wider than that is
        // not cut.
        const int width = count > 0 ? static_cast<int>(QString::number(count).size()) : 0;
        return SetNonEmpty(result,
                           QStringLiteral("%1").arg(backEnd.GetImageNumber(m_image), width, 10, QChar(u'0')));
    }
    if (Is(name, "imagetag"))
        return SetNonEmpty(result, FirstText(backEnd.GetImageNames(m_image, false)));
    if (Is(name, "imagefilename"))
        return SetNonEmpty(result, FileNamePart(FirstText(backEnd.GetImageNames(m_image, true))));
    if (Is(name, "imagepathfilename"))
        return SetNonEmpty(result, backEnd.GetImageFilename(m_image));
    if (Is(name, "pose"))
    {
        QStringList poses;
        for (const QString& pose : backEnd.GetImagePoses(m_image))
            poses.append(pose);
        return SetNonEmpty(result, poses.join(QStringLiteral("; ")));
    }
    return false;
}

QString CObjectInfoSource::FolderName(CTheDocumentImpl& backEnd, const ObjectID& folder)
{
    return folder.IsEmpty() ? QString() : backEnd.GetFolderName(folder);
}

QString ColorCorrectionText(int intensity, int contrast, int red, int green, int blue, int saturation)
{
    const auto part = [](char letter, int value) {
        // Only positive values need a sign added, as number() already writes the minus: 5 gives
        // "+5", 0 gives "0" and -3 gives "-3".
        return QString(QChar(letter)) + (value > 0 ? QStringLiteral("+") : QString()) +
               QString::number(value);
    };
    return QStringList{part('I', intensity), part('C', contrast), part('R', red),
                       part('G', green),     part('B', blue),     part('S', saturation)}
        .join(u'/');
}
