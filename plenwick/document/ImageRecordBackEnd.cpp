/*
 * Answers questions about a single image by fetching its record through StoredImageRecord, which
 * the derived back end supplies, and picking out or converting the part asked for. Nothing is
 * cached or changed here, so each answer reflects the record as the back end holds it at that
 * moment. What happens for an unknown id is therefore also decided by the back end. Flags,
 * preference and marks go through the shared image record rules, so that both back ends read the
 * stored bits and unset values alike.
 */
#include "plenwick/document/ImageRecordBackEnd.h"

#include "plenwick/document/ImageRecordRules.h"

ImageRecord CImageRecordBackEnd::GetImageRecord(const ObjectID& id) const
{
    // Returned by value: the caller gets a copy, and changes to it do not reach the stored record.
    return StoredImageRecord(id);
}

QString CImageRecordBackEnd::GetImageKey(const ObjectID& id) const
{
    return StoredImageRecord(id).key;
}

// ---- Corrections, chroma key, turn and marks

ColorCorrect CImageRecordBackEnd::GetImageColorCorrection(const ObjectID& id) const
{
    return StoredImageRecord(id).colorCorrect;
}

void CImageRecordBackEnd::GetImageCorrections(const ObjectID& id, ImageAdjustments& corrections) const
{
    // Replaces the caller's object completely. A record without FlagAdjustments gives default
    // adjustments; a LUT that cannot be read is left out, while an error in the sharpening block
    // reaches the caller.
    corrections = StoredImageRecord(id).GetAdjustments();
}

ChromaKey CImageRecordBackEnd::GetImageChromaKey(const ObjectID& id) const
{
    return StoredImageRecord(id).chromaKey;
}

int CImageRecordBackEnd::GetImageRotation(const ObjectID& id) const
{
    // This is the record's rotation field, not the orientation that GetImageCorrections reports as
    // the rotation of the adjustments.
    return StoredImageRecord(id).rotation;
}

ImageMarks CImageRecordBackEnd::GetImageMarks(const ObjectID& id) const
{
    return ImageMarksOf(StoredImageRecord(id));
}

// ---- Status flags and preference

bool CImageRecordBackEnd::IsImageEmpty(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagEmpty);
}

bool CImageRecordBackEnd::IsImageOff(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagOff);
}

bool CImageRecordBackEnd::IsImageTagged(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagTagged);
}

bool CImageRecordBackEnd::IsImageDuplicate(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagDuplicate);
}

bool CImageRecordBackEnd::IsImageInLab(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagInLab);
}

bool CImageRecordBackEnd::IsImageMaskOn(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagMaskOn);
}

bool CImageRecordBackEnd::IsImageBackgroundOn(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagBackgroundOn);
}

bool CImageRecordBackEnd::IsImageLinked(const ObjectID& id) const
{
    return HasImageFlag(StoredImageRecord(id), ImageRecord::FlagLinked);
}

bool CImageRecordBackEnd::IsImagePreference0(const ObjectID& id) const
{
    // The preference is a number kept in the flag bits from bit 4 up, so it is compared and not
    // tested as a flag: preference bits of 0x20 give 2. At most one of the four preference
    // questions is true for a record.
    return ImagePreference(StoredImageRecord(id)) == 0;
}

bool CImageRecordBackEnd::IsImagePreference1(const ObjectID& id) const
{
    return ImagePreference(StoredImageRecord(id)) == 1;
}

bool CImageRecordBackEnd::IsImagePreference2(const ObjectID& id) const
{
    return ImagePreference(StoredImageRecord(id)) == 2;
}

bool CImageRecordBackEnd::IsImagePreference3(const ObjectID& id) const
{
    return ImagePreference(StoredImageRecord(id)) == 3;
}

// ---- Details

DetailsValues CImageRecordBackEnd::GetImageDetails(const ObjectID& id) const
{
    return StoredImageRecord(id).details;
}

Variant CImageRecordBackEnd::GetImageDetail(const ObjectID& id, const QString& fieldKey) const
{
    return Variant(StoredImageRecord(id).details.GetValue(fieldKey));
}

Details CImageRecordBackEnd::GetImageExtras(const ObjectID& id) const
{
    // The extras are a field of their own, apart from the values that GetImageDetails returns.
    return StoredImageRecord(id).extraDetails;
}
