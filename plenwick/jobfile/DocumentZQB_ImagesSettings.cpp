// CTheDocumentZQB: the settings of image records (status flags, corrections, crops, marks,
// details, keys and files), one image at a time or several at once, with their events.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRecordRules.h"
#include "plenwick/jobfile/DocumentZQB_DetailsInternal.h"

#include <cstring>

namespace
{
// Scans from the front and gives the index of the first record with this id, or -1 when the list
// has none. SetImageFile and RenewImageKey need the index because ReplaceAt works by position,
// while GetImage works by id.
int PositionOf(const ImagesList& list, const ObjectID& id)
{
    for (int i = 0; i < list.GetImageCount(); ++i)
    {
        if (list.GetImageAt(i).id == id)
            return i;
    }
    return -1;
}
} // namespace

// ---- Status flags: nothing happens when the value is the one stored.

void CTheDocumentZQB::SetImageFlags(const ObjectID& id, uint32_t mask, uint32_t value, bool statusEvent)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    ImageRecord& record = list.GetImage(id);
    // The whole flag word that would be stored is compared, not the single value passed in, so the
    // one-bit setters and the preference setters can share this method.
    const uint32_t flags = WithImageFlags(record.flags, mask, value);
    if (flags == record.flags)
        return;
    record.flags = flags;
    list.SetModified(true);
    SetDirty();
    // Off, tagged, in lab and the preferences are announced as status events; mask and background
    // come as general change events. The event goes out last, so a listener already finds the new
    // flags and the job marked dirty.
    if (statusEvent)
        FireEvent(ImageStatusEvent(id, record.number, false));
    else
        FireEvent(ImageChangedEvent(id, record.number, false));
}

void CTheDocumentZQB::SetImageOff(const ObjectID& id, bool off)
{
    SetImageFlags(id, ImageRecord::FlagOff, ImageFlagIf(off, ImageRecord::FlagOff), true);
}

void CTheDocumentZQB::SetImageTagged(const ObjectID& id, bool tagged)
{
    SetImageFlags(id, ImageRecord::FlagTagged, ImageFlagIf(tagged, ImageRecord::FlagTagged), true);
}

void CTheDocumentZQB::SetImageInLab(const ObjectID& id, bool inLab)
{
    SetImageFlags(id, ImageRecord::FlagInLab, ImageFlagIf(inLab, ImageRecord::FlagInLab), true);
}

// The preference is a number from 0 to 3 shifted left by four, so the four setters pass 0, 16, 32
// and 48. They hand over the preference mask as well, so that a new preference takes the place of
// the old one instead of being mixed with it.
void CTheDocumentZQB::SetImagePreference0(const ObjectID& id)
{
    SetImageFlags(id, ImageRecord::FlagPreferenceMask, 0u << 4, true);
}

void CTheDocumentZQB::SetImagePreference1(const ObjectID& id)
{
    SetImageFlags(id, ImageRecord::FlagPreferenceMask, 1u << 4, true);
}

void CTheDocumentZQB::SetImagePreference2(const ObjectID& id)
{
    SetImageFlags(id, ImageRecord::FlagPreferenceMask, 2u << 4, true);
}

void CTheDocumentZQB::SetImagePreference3(const ObjectID& id)
{
    SetImageFlags(id, ImageRecord::FlagPreferenceMask, 3u << 4, true);
}

// The false at the end selects ImageChangedEvent in SetImageFlags, where the setters above ask for
// ImageStatusEvent.
void CTheDocumentZQB::SetImageMaskOn(const ObjectID& id, bool on)
{
    SetImageFlags(id, ImageRecord::FlagMaskOn, ImageFlagIf(on, ImageRecord::FlagMaskOn), false);
}

void CTheDocumentZQB::SetImageBackgroundOn(const ObjectID& id, bool on)
{
    SetImageFlags(id, ImageRecord::FlagBackgroundOn, ImageFlagIf(on, ImageRecord::FlagBackgroundOn), false);
}

// ---- Values of one image

void CTheDocumentZQB::SetImageColorCorrection(const ObjectID& id, const ColorCorrect& correction)
{
    // The given correction replaces the stored one outright, whereas SetImagesColorCorrection adds
    // to it. There is no comparison first, so even an equal correction marks the job dirty and
    // fires the event.
    ImagesList& list = GetImagesList(FindImageType(id));
    list.GetImage(id).colorCorrect = correction;
    list.SetModified(true);
    SetDirty();
    // A cached image is brought up to date before the event, so that a listener that redraws from
    // the cache does not meet the old correction.
    if (m_imageCache.Contains(id.Text()))
        m_imageCache.SetColorCorrect(id.Text(), correction);
    FireEvent(ImageColorCorrectChangeEvent(id, -1, false));
}

void CTheDocumentZQB::SetImageChromaKey(const ObjectID& id, const ChromaKey& chromaKey)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    ImageRecord& record = list.GetImage(id);
    // Only the image's own key is compared here; an equal one leaves the list, the cache and the
    // listeners alone.
    if (record.chromaKey == chromaKey)
        return;
    record.chromaKey = chromaKey;
    list.SetModified(true);
    SetDirty();
    // The cache keys by the key that applies: the profile's while the image's own is off.
    if (m_imageCache.Contains(id.Text()))
        m_imageCache.SetChromaKey(id.Text(), ImageChromaKey(id, record));
    FireEvent(ImageChromaKeyChangeEvent(id, -1, false));
}

// A result outside -899 to 899 tenths of a degree is refused without a word.
void CTheDocumentZQB::SetImageRotation(const ObjectID& id, int change)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    ImageRecord& record = list.GetImage(id);
    // The change is added to the stored angle, and the sum is taken in 64 bits so that a huge
    // change cannot overflow before the range check. With 850 stored, a change of 40 gives 890 and
    // is kept, while 60 gives 910 and leaves the image at 850.
    const int64_t rotation = int64_t{record.rotation} + change;
    if (!IsImageRotationAllowed(rotation))
        return;
    record.rotation = static_cast<int>(rotation);
    list.SetModified(true);
    SetDirty();
    if (m_imageCache.Contains(id.Text()))
        m_imageCache.SetRotation(id.Text(), record.rotation);
    FireEvent(ImageRotationChangeEvent(id, -1, false));
}

void CTheDocumentZQB::SetImageMarks(const ObjectID& id, double head, double feet, double navel)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    ImageRecord& record = list.GetImage(id);
    SetImageRecordMarks(record, head, feet, navel);
    list.SetModified(true);
    SetDirty();
    FireEvent(ImageMarksChangeEvent(id, -1, false));
}

void CTheDocumentZQB::SetImageCropScale(const ObjectID& id, const CropScale& cropScale,
                                        const ObjectID& viewId)
{
    // The crop passed in for a view is absolute. It is converted against the image's own crop
    // here, because SetImageViewCropScale stores what it gets unchanged.
    if (!viewId.IsEmpty())
    {
        // A view keeps its crop relative to the image's own.
        SetImageViewCropScale(id, viewId, RelativeViewCropScale(GetImageCropScale(id, {}), cropScale));
        return;
    }
    ImagesList& list = GetImagesList(FindImageType(id));
    // The entries in viewCropScales are not touched: they are relative to this crop and so follow
    // it.
    list.GetImage(id).cropScale = cropScale;
    list.SetModified(true);
    SetDirty();
    FireEvent(ImageCropScaleChangeEvent(id, -1, false, {}));
}

void CTheDocumentZQB::SetImageViewCropScale(const ObjectID& id, const ObjectID& viewId,
                                            const CropScale& cropScale)
{
    // Each of the two crop setters hands an empty or non-empty view id to the other, but never the
    // same one back, so the calls cannot go round in circles.
    if (viewId.IsEmpty())
    {
        SetImageCropScale(id, cropScale, {});
        return;
    }
    ImagesList& list = GetImagesList(FindImageType(id));
    // Expects a crop already relative to the image's own. The first crop for a view creates its
    // entry, and later ones overwrite it.
    list.GetImage(id).viewCropScales[viewId] = cropScale;
    list.SetModified(true);
    SetDirty();
    FireEvent(ImageViewChangeEvent(id, -1, false, viewId));
    FireEvent(ImageCropScaleChangeEvent(id, -1, false, viewId));
}

void CTheDocumentZQB::SetImageDetails(const ObjectID& id, const DetailsValues& values)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    ImageRecord& record = list.GetImage(id);
    // Replaces the whole set of values without comparing, so each call counts as a change;
    // SetImageDetail is the one that skips equal values.
    record.details = values;
    list.SetModified(true);
    SetDirty();
    FireEvent(ImageChangedEvent(id, record.number, false));
}

// The values are keyed by field key, as those of the other kinds of object.
void CTheDocumentZQB::SetImageDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    ImageRecord& record = list.GetImage(id);
    if (SameVariantValue(record.details.GetValue(fieldKey), value))
        return;
    record.details.SetValue(fieldKey, value);
    list.SetModified(true);
    SetDirty();
    FireEvent(ImageChangedEvent(id, record.number, false));
}

void CTheDocumentZQB::SetImageExtras(const ObjectID& id, const Details& extras)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    ImageRecord& record = list.GetImage(id);
    record.extraDetails = extras;
    list.SetModified(true);
    SetDirty();
    FireEvent(ImageChangedEvent(id, record.number, false));
}

// An unknown id does nothing; an empty mask file keeps the stored one.
void CTheDocumentZQB::SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile)
{
    const int type = FindImageType(id);
    if (type == 0)
        return;
    ImagesList& list = GetImagesList(type);
    // The file is indexed: the record is put back through the list.
    const int position = PositionOf(list, id);
    // This is a copy on purpose: editing the record in place would change the file name behind the
    // back of the list's index.
    ImageRecord record = list.GetImageAt(position);
    record.file = file;
    if (!maskFile.isEmpty())
        record.maskFile = maskFile;
    list.ReplaceAt(position, record);
    SetDirty();
}

QString CTheDocumentZQB::GetOrMakeImageKey(const ObjectID& id)
{
    // A key made here is stored in the record, so only the first call for an image without a key
    // changes the job; later calls return that same key.
    const QString key = ImageRecordOf(id).key;
    return key.isEmpty() ? RenewImageKey(id) : key;
}

QString CTheDocumentZQB::RenewImageKey(const ObjectID& id)
{
    ImagesList& list = GetImagesList(FindImageType(id));
    const int position = PositionOf(list, id);
    ImageRecord record = list.GetImage(id);
    // Any earlier key is overwritten. The record is again a copy put back through ReplaceAt, and
    // the returned key comes from that copy, whatever listeners do to the list during the event.
    record.key = RandomUserKey();
    list.ReplaceAt(position, record);
    SetDirty();
    FireEvent(ImageChangedEvent(id, record.number, false));
    return record.key;
}

// ---- Several images: each is changed, and announced, in list order.

void CTheDocumentZQB::SetImagesColorCorrection(const ObjectIDList& ids, const ColorCorrect& changes)
{
    for (const ObjectID& id : ids)
    {
        // The list is looked up for each id, as the images may be of different types.
        ImagesList& list = GetImagesList(FindImageType(id));
        ImageRecord& record = list.GetImage(id);
        // A reference into the record, so after Set it holds the values that really apply, new or
        // kept, and the cache receives exactly those. The changes are added, so red 10 with a
        // change of 5 becomes 15, and an id listed twice is changed twice.
        ColorCorrect& c = record.colorCorrect;
        // Stored only when all six results lie in range; otherwise the image keeps its values.
        c.Set(c.red + changes.red, c.green + changes.green, c.blue + changes.blue,
              c.intensity + changes.intensity, c.contrast + changes.contrast,
              c.saturation + changes.saturation);
        list.SetModified(true);
        SetDirty();
        if (m_imageCache.Contains(id.Text()))
            m_imageCache.SetColorCorrect(id.Text(), c);
        FireEvent(ImageColorCorrectChangeEvent(id, -1, false));
    }
}

void CTheDocumentZQB::SetImagesChromaKey(const ObjectIDList& ids, const ChromaKey& chromaKey)
{
    for (const ObjectID& id : ids)
        SetImageChromaKey(id, chromaKey);
}

void CTheDocumentZQB::SetImagesRotation(const ObjectIDList& ids, int change)
{
    // Each image is judged by itself: with a change of 100, one at 0 turns to 100 while one at 850
    // stays where it is, as 950 is out of range.
    for (const ObjectID& id : ids)
        SetImageRotation(id, change);
}

void CTheDocumentZQB::SetImagesCropScale(const ObjectIDList& ids, double deltaX, double deltaY,
                                         double scaleFactor, const ObjectID&)
{
    for (const ObjectID& id : ids)
    {
        ImagesList& list = GetImagesList(FindImageType(id));
        // Shifts each image's own crop in place from its current value, so differences between the
        // images are not levelled out.
        list.GetImage(id).cropScale.Offset(deltaX, deltaY, scaleFactor);
        list.SetModified(true);
        SetDirty();
        FireEvent(ImageCropScaleChangeEvent(id, -1, false, {}));
    }
}

void CTheDocumentZQB::SetImagesViewCropScale(const ObjectIDList& ids, const ObjectID& viewId, double deltaX,
                                             double deltaY, double scaleFactor)
{
    if (viewId.IsEmpty())
    {
        SetImagesCropScale(ids, deltaX, deltaY, scaleFactor, {});
        return;
    }
    for (const ObjectID& id : ids)
    {
        CropScale own = ImageRecordOf(id).cropScale;
        SetImageCropScale(id, own.Offset(deltaX, deltaY, scaleFactor), {});
    }
}
