// CTheDocumentZQB: adding, replacing, duplicating, copying, removing and renumbering image
// records, with their bitmap storages and the match rows that follow the individual images.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageImportPosition.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/imaging/ImageDefaults.h"

#include <algorithm>
#include <set>

namespace
{
// Bits of the flags argument of the import calls, not of ImageRecord::flags; ImportFlagsOf
// translates them.
constexpr int kFlagLinked = 1 << 0;
constexpr int kFlagFullPreview = 1 << 1;
constexpr int kFlagNoAdjustments = 1 << 2;

// Only individual images have match rows. Code that adds, removes, replaces or renumbers a record
// asks this first, since the rows find their image by number and have to change along with it.
bool FollowsMatchTable(int imageType)
{
    return imageType == IndividualImageType;
}

// The settings every new or replaced picture takes.
void ApplyNewImageSettings(ImageRecord& record)
{
    const ImageDefaults& defaults = GetImageDefaults();
    record.cropScale = defaults.cropScale;
    record.colorCorrect = defaults.colorCorrect;
    record.chromaKey = defaults.chromaKey;
}

void SetLinked(ImageRecord& record, bool linked, const ImageAdjustments& adjustments)
{
    if (linked)
    {
        record.flags |= ImageRecord::FlagLinked;
        record.SetAdjustments(adjustments);
    }
    else
    {
        // Clears the flag only; adjustments already in the record stay, so a caller that wants
        // them gone has to see to it before.
        record.flags &= ~uint32_t{ImageRecord::FlagLinked};
    }
}

// Needed because an indexed list may have gaps: with the numbers 1, 2 and 5, number 5 is at
// position 2, not 4. Gives -1 for a number that is not in the list.
int PositionOfNumber(const ImagesList& list, int number)
{
    for (int i = 0; i < list.GetImageCount(); ++i)
    {
        if (list.GetImageAt(i).number == number)
            return i;
    }
    return -1;
}

// Takes the line from the caller, so the exception reports where the argument was refused and not
// this helper.
[[noreturn]] void ThrowInvalidArg(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", kJobFileSourceName, line);
}

// Sets the match table's no-shift flag for as long as it lives, then restores the old value.
class NoShiftScope
{
public:
    // The flag is held by reference and must outlive the scope. Scopes can be nested: an inner one
    // finds true and restores true, so the flag stays set until the outermost ends.
    explicit NoShiftScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~NoShiftScope() { m_flag = m_old; }
    NoShiftScope(const NoShiftScope&) = delete;
    NoShiftScope& operator=(const NoShiftScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
} // namespace

// ---- Placing records

namespace
{
// Moves the records from `position` on one number up, the last one first, telling the match
// table of each move.
template <class Renumbered> void MakeRoom(ImagesList& list, int position, Renumbered&& renumbered)
{
    // Going from the end keeps the numbers unique at each step. To free number 2 among 1, 2 and 3,
    // 3 becomes 4 and then 2 becomes 3; from the front, 2 would become 3 while another record
    // still has it. If the position equals the count, nothing moves.
    for (int i = list.GetImageCount() - 1; i >= position; --i)
    {
        ImageRecord record = list.GetImageAt(i);
        const int old = record.number;
        record.number = old + 1;
        list.ReplaceAt(i, record);
        // The new number comes first and the old one second, the order in which RenumberImageRow
        // takes them.
        renumbered(record.number, old);
    }
}
} // namespace

ObjectID CTheDocumentZQB::InsertImageRecord(int imageType, int position, const ObjectID& id,
                                            const QString& key, const QString& file, const QString& maskFile,
                                            bool linked, const ImageAdjustments& adjustments)
{
    ImagesList& list = GetImagesList(imageType);
    const int count = list.GetImageCount();
    // A position outside the list means appending, so callers can pass -1 for the end.
    if (position < 0 || position > count)
        position = count;
    // Positions count from 0 and numbers from 1. In a list of 5, position 2 turns the numbers 3 to
    // 5 into 4 to 6 and leaves 3 for the new record. This needs a list numbered without gaps; a
    // list with gaps is filled through PutIndexedImageRecord.
    MakeRoom(list, position,
             [&](int number, int old)
             {
                 if (FollowsMatchTable(imageType))
                     RenumberImageRow(number, old);
             });

    ImageRecord record;
    // An empty id means a slot without a picture: the record still gets an id of its own to be
    // found by, and FlagEmpty below marks it.
    record.id = id.IsEmpty() ? ObjectID(NewUniqueKey()) : id;
    record.key = key.isEmpty() ? RandomUserKey() : key;
    record.type = imageType;
    record.number = position + 1;
    record.file = file;
    record.maskFile = maskFile;
    record.flags = ImageRecord::FlagInLab | (id.IsEmpty() ? ImageRecord::FlagEmpty : 0u);
    ApplyNewImageSettings(record);
    SetLinked(record, linked, adjustments);
    list.Add(record);

    // The record is listed before the event, so listeners can look it up by its id. Its match row
    // is added only after the event.
    FireEvent(ImageAddedEvent(record.id, record.number, GetImageImportPosition().followImages));
    if (FollowsMatchTable(imageType))
        AddImageRow(record.number);
    SetDirty();
    return record.id;
}

ObjectID CTheDocumentZQB::ReplaceImageRecord(int imageType, int position, const ObjectID& newId,
                                             const QString& file, const QString& maskFile, bool linked,
                                             const ImageAdjustments& adjustments)
{
    const int number = position + 1;
    ImagesList& list = GetImagesList(imageType);
    // A copy, which ReplacePicture puts back once the storages have changed. A number that is not
    // in the list fails here, before anything has been altered.
    ImageRecord record = list.GetImageByNumber(number);
    if (newId.IsEmpty())
        record.flags |= ImageRecord::FlagEmpty | ImageRecord::FlagInLab;
    else
        record.flags = (record.flags & ~uint32_t{ImageRecord::FlagEmpty}) | ImageRecord::FlagInLab;
    record.file = file;
    record.maskFile = maskFile;
    return ReplacePicture(list, record, newId, linked, adjustments);
}

// Gives `record` (a copy of the listed one) the bitmaps stored under `newId` and puts it back.
// The storages change before the list does, so a failed rename or removal leaves the record as
// it was and passes the failure on. The new bitmaps take the old ones' place by the rename,
// which replaces them only once it succeeded.
ObjectID CTheDocumentZQB::ReplacePicture(ImagesList& list, ImageRecord& record, const ObjectID& newId,
                                         bool linked, const ImageAdjustments& adjustments)
{
    const ObjectID oldId = record.id;
    // The image keeps its old id, and newId only tells where the new bitmaps are. Without a
    // picture the old storage is dropped; if both ids are equal, the bitmaps are already in place.
    if (newId.IsEmpty())
        RemoveImageStorage(oldId);
    else if (newId != oldId)
        RenameImageStorage(oldId, newId);
    ApplyNewImageSettings(record);
    // A stored picture carries its adjustments in its pixels; only a linked one keeps them.
    record.flags &= ~uint32_t{ImageRecord::FlagAdjustments};
    SetLinked(record, linked, adjustments);
    // The record is looked up by its number, which therefore must not have been changed in the
    // copy.
    list.ReplaceAt(PositionOfNumber(list, record.number), record);
    // The cache is keyed by the id, which does not change, so a kept entry would go on giving the
    // old picture.
    if (m_imageCache.Contains(oldId.Text()))
        m_imageCache.Remove(oldId.Text());

    FireEvent(ImageReplacedEvent(oldId, record.number, false));
    if (FollowsMatchTable(record.type))
        TouchImageRow(record.number);
    SetDirty();
    // Callers must go on with this id; newId names no image in the list.
    return oldId;
}

ObjectID CTheDocumentZQB::PutIndexedImageRecord(int imageType, int number, const ObjectID& id,
                                                const QString& key, const QString& file,
                                                const QString& maskFile, bool linked,
                                                const ImageAdjustments& adjustments)
{
    ImagesList& list = GetImagesList(imageType);
    // A number in use gets a new picture and keeps its id and key, so the key passed in is not
    // used. A free number gets a new record, and the other records are not moved, so the list may
    // have gaps.
    if (list.HasNumber(number))
    {
        // The image at the number gets the new picture; its files and in-lab flag stay.
        ImageRecord record = list.GetImageByNumber(number);
        if (id.IsEmpty())
            record.flags |= ImageRecord::FlagEmpty;
        else
            record.flags &= ~uint32_t{ImageRecord::FlagEmpty};
        return ReplacePicture(list, record, id, linked, adjustments);
    }

    ImageRecord record;
    record.id = id.IsEmpty() ? ObjectID(NewUniqueKey()) : id;
    record.key = key.isEmpty() ? RandomUserKey() : key;
    record.type = imageType;
    record.number = number;
    record.file = file;
    record.maskFile = maskFile;
    record.flags = ImageRecord::FlagInLab | (id.IsEmpty() ? ImageRecord::FlagEmpty : 0u);
    ApplyNewImageSettings(record);
    SetLinked(record, linked, adjustments);
    list.Add(record);

    FireEvent(ImageAddedEvent(record.id, record.number, GetImageImportPosition().followImages));
    if (FollowsMatchTable(imageType))
        AddImageRow(record.number);
    SetDirty();
    return record.id;
}

// ---- The slots of the import

namespace
{
struct ImportFlags
{
    bool linked;
    bool reducePreview;
    ImageAdjustments adjustments;
};

ImportFlags ImportFlagsOf(int flags, const ImageAdjustments& adjustments)
{
    // The preview bit is turned round: set means not reduced. Flags 3 give a linked image with a
    // full preview and the passed adjustments; flags 4 give a stored image with a reduced preview
    // and default adjustments.
    return {(flags & kFlagLinked) != 0, (flags & kFlagFullPreview) == 0,
            (flags & kFlagNoAdjustments) != 0 ? ImageAdjustments() : adjustments};
}
} // namespace

ObjectID CTheDocumentZQB::AddImage(int imageType, int position, const ImageImportItem& item, int flags,
                                   const ImageAdjustments& adjustments)
{
    const ImportFlags f = ImportFlagsOf(flags, adjustments);
    ObjectID id = item.id;
    QString key = item.key;
    // The bitmaps are stored before the record is added, so a failing store leaves the list as it
    // was. The id and key are local copies, and what they hold after this call goes into the
    // record.
    StoreImportedImage(imageType, item.bitmap, id, key, f.linked, f.adjustments, f.reducePreview);
    return InsertImageRecord(imageType, position, id, key, item.name, item.sourcePath, f.linked,
                             f.adjustments);
}

// `position` is 0-based; no image there: CMyException E_INVALIDARG.
ObjectID CTheDocumentZQB::ReplaceImage(int imageType, int position, const ImageImportItem& item, int flags,
                                       const ImageAdjustments& adjustments)
{
    const ImportFlags f = ImportFlagsOf(flags, adjustments);
    // The number is checked first, so that a refused call stores no bitmaps.
    GetImagesList(imageType).GetImageByNumber(position + 1);
    ObjectID id = item.id;
    QString key = item.key; // the image keeps its own key
    StoreImportedImage(imageType, item.bitmap, id, key, f.linked, f.adjustments, f.reducePreview);
    return ReplaceImageRecord(imageType, position, id, item.name, item.sourcePath, f.linked, f.adjustments);
}

ObjectID CTheDocumentZQB::PutIndexedImage(int imageType, int number, const ImageImportItem& item, int flags,
                                          const ImageAdjustments& adjustments)
{
    const ImportFlags f = ImportFlagsOf(flags, adjustments);
    ObjectID id = item.id;
    QString key = item.key;
    StoreImportedImage(imageType, item.bitmap, id, key, f.linked, f.adjustments, f.reducePreview);
    return PutIndexedImageRecord(imageType, number, id, key, item.name, item.sourcePath, f.linked,
                                 f.adjustments);
}

// ---- Duplicating and copying

// The copy keeps the source's linked flag and adjustments, so a stored source gives a
// stored copy. An image without a picture gives an empty id.
ObjectID CTheDocumentZQB::DuplicateImage(const ObjectID& id, bool copyMatch)
{
    const int type = FindImageType(id);
    // A copy and not a reference, because the list grows and may be renumbered below while the
    // source is still read.
    const ImageRecord source = ImageRecordOf(id);
    if (source.flags & ImageRecord::FlagEmpty)
        return {};
    // Fired only after the check for an empty image, so that early return leaves no start event
    // without its stop event.
    FireEvent(ImageImportStartEvent());
    const ImageAdjustments adjustments = source.GetAdjustments();
    // The copy keeps the source's kind of picture: a stored source has its full picture in
    // "@Bitmap-Final", which is copied with the storage; a linked one keeps its outside file.
    const bool linked = (source.flags & ImageRecord::FlagLinked) != 0;

    const ObjectID newId(NewUniqueKey());
    const QString newKey = RandomUserKey();
    // The target comes first here too. The bitmaps exist under the new id before a record refers
    // to them.
    CopyImageStorageAs(newId, id);
    const BitmapPtr preview = LoadStoredBitmap(newId, false);

    {
        // Covers only the adding and matching of the copy. The flag has its old value again before
        // the settings are copied, also when something in this block throws.
        NoShiftScope noShift(m_matchNoShift);
        if (HasIndexedImages(type))
        {
            int number = 1;
            for (const MatchRow& row : GetMatchRows())
            {
                // Each row with an image overwrites the number, so the last such row decides and
                // not the highest number: rows with images 3, 7 and 5 give 6. Without such a row
                // the number stays 1.
                if (MatchRowHasImage(row.key))
                    number = GetMatchImageNumber(row.key) + 1;
            }
            // Never onto an image that is there: that would replace it.
            const ImagesList& list = GetImagesList(type);
            if (list.HasNumber(number))
                number = list.GetImageAt(list.GetImageCount() - 1).number + 1;
            PutIndexedImageRecord(type, number, newId, newKey, source.file, source.maskFile, linked,
                                  adjustments);
        }
        else
        {
            // The source's number, counted from 1, is at the same time the position right behind
            // it, counted from 0: the copy of number 3 goes to position 3 and becomes number 4.
            InsertImageRecord(type, source.number, newId, newKey, source.file, source.maskFile, linked,
                              adjustments);
            const ObjectID sourceRow = GetImageMatchRow(id);
            if (copyMatch && !sourceRow.IsEmpty() && IsMatched(sourceRow))
            {
                // The new image's row was added by InsertImageRecord; it starts unmatched here and
                // gets the same folder, subject or family as the source.
                const ObjectID row = GetImageMatchRow(newId);
                if (IsMatchedToFolder(sourceRow))
                    MatchImageToFolder(row, GetMatchedFolder(sourceRow));
                else if (IsMatchedToSubject(sourceRow))
                    MatchImageToSubject(row, GetMatchedSubject(sourceRow));
                else if (IsMatchedToFamily(sourceRow))
                    MatchImageToFamily(row, GetMatchedFamily(sourceRow));
            }
        }
    }

    // The record was built with fresh flags and default settings, so what the copy shares with its
    // source has to be set again from here on.
    ImageRecord& copy = ImageRecordOf(newId);
    copy.flags |= ImageRecord::FlagDuplicate;
    if (source.flags & ImageRecord::FlagAdjustments)
    {
        // Adjustments set on a stored picture after its import are not in its pixels.
        copy.flags |= ImageRecord::FlagAdjustments;
        copy.orientation = source.orientation;
        copy.flipVertical = source.flipVertical;
        copy.flipHorizontal = source.flipHorizontal;
        copy.lutBlock = source.lutBlock;
        copy.sharpenBlock = source.sharpenBlock;
    }
    if (copyMatch)
    {
        SetImageDetails(newId, source.details);
        SetImageExtras(newId, source.extraDetails);
    }
    // Takes the source's own crop with the type's trim already applied. Crops set for single views
    // are not carried over.
    SetImageCropScale(newId, GetImageViewCropScale(id, {}), {});
    SetImageColorCorrection(newId, source.colorCorrect);
    SetImageChromaKey(newId, source.chromaKey);
    SetImageRotation(newId, source.rotation);
    // The mask link is copied only if the source shows its mask. The on flag is set even when no
    // mask is linked, to match the source.
    if (source.flags & ImageRecord::FlagMaskOn)
    {
        const ObjectID mask = GetImageMask(id);
        if (!mask.IsEmpty())
            SetImageMask(newId, mask);
        SetImageMaskOn(newId, true);
    }
    if (source.flags & ImageRecord::FlagBackgroundOn)
    {
        const ObjectID background = GetImageBackground(id);
        if (!background.IsEmpty())
            SetImageBackground(newId, background);
        SetImageBackgroundOn(newId, true);
    }
    FireEvent(ImageImportStopEvent(true));
    return newId;
}

// Only from another job file; any other source gives an empty id and changes nothing.
ObjectID CTheDocumentZQB::CopyImageFrom(CTheDocumentImpl* source, const ObjectID& id, int position,
                                        bool newKey)
{
    auto* from = dynamic_cast<CTheDocumentZQB*>(source);
    if (!from)
        return {};
    const int type = from->GetImageType(id);
    // Fails for an id the other job does not have, before this document is touched. The copy keeps
    // the settings and flags of the source record instead of taking the defaults for new images.
    ImageRecord record = from->ImageRecordOf(id);
    // Two records under one id would leave one of them unreachable.
    if (ImageExists(id))
        ThrowInvalidArg(__LINE__);
    // Copied before any number moves, so a failing copy leaves this list as it was.
    CopyImageStorage(from, id);

    ImagesList& list = GetImagesList(type);
    const int count = list.GetImageCount();
    // Placed as in InsertImageRecord: out of range means at the end, and the records behind move
    // up by one.
    if (position < 0 || position > count)
        position = count;
    MakeRoom(list, position,
             [&](int number, int old)
             {
                 if (FollowsMatchTable(type))
                     RenumberImageRow(number, old);
             });
    // Without newKey the image keeps the key it has in the other job.
    if (newKey)
        record.key = RandomUserKey();
    record.type = type;
    record.number = position + 1;
    list.Add(record);

    FireEvent(ImageAddedEvent(id, record.number, GetImageImportPosition().followImages));
    if (FollowsMatchTable(type))
        AddImageRow(record.number);
    SetDirty();
    return id;
}

// The record keeps its id and number and no other record makes room, so the caller has to bring a
// number that is free in this list. An id that is already here is refused before any bitmap is
// stored.
ObjectID CTheDocumentZQB::InsertImage(CTheDocumentImpl* source, int imageType, const ImageRecord& record)
{
    if (ImageExists(record.id))
        ThrowInvalidArg(__LINE__);
    // Another job file gives its storage as it is; any other kind of document is asked for the
    // corrected bitmap and its corrections, which are stored anew. A null source adds the record
    // alone, without bitmaps.
    if (auto* from = dynamic_cast<CTheDocumentZQB*>(source))
    {
        CopyImageStorage(from, record.id);
    }
    else if (source)
    {
        const BitmapPtr corrected = source->GetCorrectedImageBitmap(record.id);
        ImageAdjustments adjustments;
        source->GetImageCorrections(record.id, adjustments);
        StoreImageBitmaps(record.id, true, adjustments, corrected, imageType, true);
    }
    ImageRecord copy = record;
    copy.type = imageType;
    GetImagesList(imageType).Add(copy);
    FireEvent(ImageAddedEvent(copy.id, copy.number, false));
    if (FollowsMatchTable(imageType))
        AddImageRow(copy.number);
    return copy.id;
}

// ---- Removing and renumbering

void CTheDocumentZQB::RemoveImage(const ObjectID& id)
{
    const int type = FindImageType(id);
    // A copy, since the number is still needed for the last event when the record is gone.
    const ImageRecord record = ImageRecordOf(id);
    // Listeners of this event still find the record, its match row and its bitmaps; at the removed
    // event these are gone.
    FireEvent(ImageRemovingEvent(id, record.number, false));
    if (FollowsMatchTable(type))
        RemoveImageRow(record.number);
    m_imageMaskLinks.Unlink(id);
    m_imageBackgroundLinks.Unlink(id);
    // Comes before the removal from the list, so a failure here leaves the record listed.
    RemoveImageStorage(id);
    GetImagesList(type).Remove(id);
    m_imageCache.Remove(id.Text());
    FireEvent(ImageRemovedEvent(id, record.number, false));
    SetDirty();
}

void CTheDocumentZQB::DeleteImage(const ObjectID& id)
{
    // Has to be read before the removal, as afterwards the id is unknown and would give type 0.
    const int type = FindImageType(id);
    RemoveImage(id);
    // In an indexed list the number belongs to the image, so a removed one leaves a gap. Other
    // lists are closed up.
    if (!HasIndexedImages(type))
    {
        int& position = GetImageImportPosition().position;
        position -= RenumberImages(type, position);
    }
}

// Removes all images first and then renumbers each affected type once, instead of after each
// image. Each id must be in the document and be given once: a second time it would be unknown and
// fail in RemoveImage, before any renumbering.
void CTheDocumentZQB::DeleteImages(const ObjectIDList& ids)
{
    std::set<int> types;
    for (const ObjectID& id : ids)
    {
        types.insert(FindImageType(id));
        RemoveImage(id);
    }
    for (const int type : types)
    {
        if (HasIndexedImages(type))
            continue;
        int& position = GetImageImportPosition().position;
        position -= RenumberImages(type, position);
    }
}

int CTheDocumentZQB::RenumberImages(int imageType, int limit)
{
    ImagesList& list = GetImagesList(imageType);
    std::vector<std::pair<ObjectID, int>> renumbered;
    int below = 0;
    for (int i = 0; i < list.GetImageCount(); ++i)
    {
        // Records already in place are skipped and get no event. In a list with gaps each new
        // number is lower than the old one, so going from the front keeps numbers unique: 1, 3, 4
        // becomes 1, 2, 4 and then 1, 2, 3. MakeRoom moves numbers up and goes from the back.
        if (list.GetImageAt(i).number == i + 1)
            continue;
        ImageRecord record = list.GetImageAt(i);
        record.number = i + 1;
        list.ReplaceAt(i, record);
        renumbered.emplace_back(record.id, record.number);
        SetDirty();
        if (i < limit)
            ++below;
    }
    // The rows follow in one step, once all records have their final numbers.
    if (FollowsMatchTable(imageType))
        RenumberMatchRows();
    // Fired only now, so a listener sees the finished numbering in both the list and the match
    // table.
    for (const auto& [id, number] : renumbered)
        FireEvent(ImageChangedEvent(id, number, false));
    return below;
}
