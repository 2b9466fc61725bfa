// CTheDocumentZQB: the images lists of the job, their "@List" streams, and the lookups and
// queries of image records.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/ImageRecordRules.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/foundation/ArchiveStream.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imaging/ImageAdjustments.h"

namespace
{
const QString kList = QStringLiteral("@List");
// Loading and saving both walk this array, so a type that is not in it is neither read from nor
// written to the job file.
constexpr int kStoredTypes[] = {IndividualImageType, GroupImageType};
} // namespace

// The subscript makes an empty list for a type that has none yet, so callers need no check, but
// even a const query can add an entry to the map. The reference is to the live list: what is
// changed through it is changed in the document, although the method is const.
ImagesList& CTheDocumentZQB::GetImagesList(int imageType) const
{
    return m_imagesLists[imageType];
}

// Asks the lists that exist instead of subscripting the map, so a search adds no entry. 0 means
// that no list holds the id, which is why no stored type may have the value 0.
int CTheDocumentZQB::FindImageType(const ObjectID& id) const
{
    for (const auto& [type, list] : m_imagesLists)
    {
        if (list.HasImage(id))
            return type;
    }
    return 0;
}

ImageRecord& CTheDocumentZQB::ImageRecordOf(const ObjectID& id) const
{
    // The list of type 0 never holds a record, so an unknown id fails in the list's lookup.
    return GetImagesList(FindImageType(id)).GetImage(id);
}

const ImageRecord& CTheDocumentZQB::StoredImageRecord(const ObjectID& id) const
{
    return ImageRecordOf(id);
}

// ---- Loading, saving and clearing

void CTheDocumentZQB::LoadImages(IStorage* root)
{
    for (const int type : kStoredTypes)
    {
        const QString name = ImagesStorageName(type);
        // A job without a storage or a list stream for a type is accepted: the list of that type
        // is left as it is and the loop goes on with the next type.
        if (!SubStorageExists(root, name))
            continue;
        const ComPtr<IStorage> storage = OpenSubStorage(root, name, false);
        if (!SubStreamExists(storage.Get(), kList))
            continue;
        ArchiveStream ar(OpenSubStream(storage.Get(), kList, false).Get(), ArchiveStream::Buffering::Whole);
        // A list of another major comes from a newer program: refusing the file keeps its
        // records, where skipping it would make the next save write the type without images.
        ReadKnownSchema(ar, kJobFileSourceName, __LINE__);
        ImagesList& list = GetImagesList(type);
        // The group flag and the last argument have to match those given to Write in SaveImages,
        // or the stream would be read in another layout than it was written in.
        list.Read(ar, type == GroupImageType, 0);
        // The type comes from the storage the list was found in, whatever the records held after
        // reading. It is set through GetImage, which gives the listed record itself and not a
        // copy.
        for (int i = 0; i < list.GetImageCount(); ++i)
            list.GetImage(list.GetImageAt(i).id).type = type;
    }
}

void CTheDocumentZQB::SaveImages(IStorage*)
{
    for (const int type : kStoredTypes)
    {
        // Taken anew for each type, so another thread can get the lock between two lists but not
        // between opening a storage and writing its stream.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        const ComPtr<IStorage> storage = OpenImagesStorage(type);
        WriteVersionedStream(storage.Get(), kList,
                             [&](Archive& ar) { GetImagesList(type).Write(ar, type == GroupImageType, 0); });
    }
}

void CTheDocumentZQB::ClearImages()
{
    m_imageCache.Clear();
    for (auto& [type, list] : m_imagesLists)
        list.Clear();
    m_imagesLists.clear();
}

void CTheDocumentZQB::StripImagePaths()
{
    for (auto& [type, list] : m_imagesLists)
    {
        for (int i = 0; i < list.GetImageCount(); ++i)
        {
            ImageRecord record = list.GetImageAt(i);
            const QString name = FileNameOf(record.file);
            // A name without a path is left alone, which spares the list a needless replacement.
            if (name == record.file)
                continue;
            record.file = name;
            // The file name is indexed, so the record is put back through the list.
            const bool modified = list.IsModified();
            list.ReplaceAt(i, record);
            // Puts back the state from before ReplaceAt: cutting the paths does not mark the list
            // as modified, while an earlier change stays marked.
            list.SetModified(modified);
        }
    }
}

// ---- Counts and lookups

int CTheDocumentZQB::GetImageCount(int imageType) const
{
    return GetImagesList(imageType).GetImageCount();
}

ObjectIDList CTheDocumentZQB::GetImages(int imageType) const
{
    const ImagesList& list = GetImagesList(imageType);
    ObjectIDList ids;
    for (int i = 0; i < list.GetImageCount(); ++i)
        ids.append(list.GetImageAt(i).id);
    return ids;
}

bool CTheDocumentZQB::ImageExists(const ObjectID& id) const
{
    return FindImageType(id) != 0;
}

bool CTheDocumentZQB::IsValidImageNumber(int number, int imageType) const
{
    return GetImagesList(imageType).HasNumber(number);
}

// A free number gives an empty id instead of a failing lookup, so callers can probe numbers in a
// list with gaps, as SetImagePose does with the numbers of match rows.
ObjectID CTheDocumentZQB::GetImageByNumber(int number, int imageType) const
{
    const ImagesList& list = GetImagesList(imageType);
    return list.HasNumber(number) ? list.GetImageByNumber(number).id : ObjectID();
}

// Numbers are given from 1 up when images are added by position, so 0 can stand for an unknown id.
int CTheDocumentZQB::GetImageNumber(const ObjectID& id) const
{
    return ImageExists(id) ? ImageRecordOf(id).number : 0;
}

int CTheDocumentZQB::GetImageType(const ObjectID& id) const
{
    return FindImageType(id);
}

// Searches all types in the order of the map; if two lists held the same value, the one with the
// lower type would answer.
ObjectID CTheDocumentZQB::FindImageByGID(const QByteArray& gid) const
{
    for (const auto& [type, list] : m_imagesLists)
    {
        if (list.HasGID(gid))
            return list.GetImageByGID(gid).id;
    }
    return {};
}

// Case-sensitive.
ObjectID CTheDocumentZQB::FindImageByKey(const QString& key) const
{
    for (const auto& [type, list] : m_imagesLists)
    {
        if (list.HasKey(key))
            return list.GetImageByKey(key).id;
    }
    return {};
}

ObjectIDList CTheDocumentZQB::FindImageByFilename(const QString& name, int imageType) const
{
    return GetImagesList(imageType).FindByFilename(name);
}

// Derived from the id and kept in the record when the record has none (not a change).
QByteArray CTheDocumentZQB::GetImageGID(const ObjectID& id)
{
    return ImageRecordOf(id).GetGID();
}

QString CTheDocumentZQB::GetImageFilename(const ObjectID& id) const
{
    return ImageExists(id) ? ImageRecordOf(id).file : QString();
}

// The result has two entries, the image's name and the mask's, also for an unknown id, so callers
// can index both without checking the size.
QStringList CTheDocumentZQB::GetImageNames(const ObjectID& id, bool withExtension) const
{
    if (!ImageExists(id))
        return {QString(), QString()};
    const ImageRecord& record = ImageRecordOf(id);
    // Without a linked file the extension choice has no effect: the title of the file is returned,
    // and the mask text as it stands. For a linked image, "work/tree.jpg" gives "tree.jpg" or
    // "tree", depending on withExtension.
    if (!HasImageFlag(record, ImageRecord::FlagLinked))
        return {FileTitleOf(record.file), record.maskFile};
    const auto name = [withExtension](const QString& path)
    { return withExtension ? FileNameOf(path) : FileTitleOf(path); };
    return {name(record.file), record.maskFile.isEmpty() ? QString() : name(record.maskFile)};
}

// An empty view id asks for the image's own crop, fitted to the aspect ratios of its type. A view
// id asks for that view's part alone, untrimmed, and a view without an entry gives a default
// CropScale. An unknown image fails in ImageRecordOf.
CropScale CTheDocumentZQB::GetImageCropScale(const ObjectID& id, const ObjectID& viewId) const
{
    const ImageRecord& record = ImageRecordOf(id);
    if (viewId.IsEmpty())
        return WithTypeTrim(record.cropScale, GetAspectRatios(record.type));
    const auto view = record.viewCropScales.find(viewId);
    return view != record.viewCropScales.end() ? view->second : CropScale();
}

// Combines the two results of GetImageCropScale: offsets add up and scales multiply. An image at x
// 10 and scale 2 with a view at x 5 and scale 1.5 gives x 15 and scale 3. The type's trim is
// applied once, through the image's own part.
CropScale CTheDocumentZQB::GetImageViewCropScale(const ObjectID& id, const ObjectID& viewId) const
{
    CropScale effective = GetImageCropScale(id, {});
    if (viewId.IsEmpty())
        return effective;
    const CropScale view = GetImageCropScale(id, viewId);
    effective.x += view.x;
    effective.y += view.y;
    effective.scale *= view.scale;
    return effective;
}

// ---- Flag queries

bool CTheDocumentZQB::GetPrimaryImageFirst() const
{
    return m_attributes.primaryIsFirst;
}

bool CTheDocumentZQB::HasImageAlpha(const ObjectID&) const
{
    return false;
}

bool CTheDocumentZQB::IsImageRetouched(const ObjectID&) const
{
    return false;
}

void CTheDocumentZQB::MarkImageRetouched(const ObjectID&) {}
