// Rules of image records that both back ends apply in the same way: the status flags and the
// preference, the marks (-1.0 for an unset mark), the limit of the fine rotation and the crop of
// an image view kept relative to the image's own.
#pragma once

#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/DocumentTypes.h"

#include <cstdint>
#include <optional>

inline bool HasImageFlag(const ImageRecord& record, uint32_t flag)
{
    return (record.flags & flag) != 0;
}
/// The preference 0 to 3 of the record's flags.
inline int ImagePreference(const ImageRecord& record)
{
    return static_cast<int>((record.flags & ImageRecord::FlagPreferenceMask) >> 4);
}
/// `flags` with the bits under `mask` taken from `value`.
inline uint32_t WithImageFlags(uint32_t flags, uint32_t mask, uint32_t value)
{
    return (flags & ~mask) | (value & mask);
}
inline uint32_t ImageFlagIf(bool on, uint32_t flag)
{
    return on ? flag : 0u;
}

/// The marks of a record, -1.0 for each that is unset.
ImageMarks ImageMarksOf(const ImageRecord& record);
/// Stores the three marks; -1.0 unsets a mark.
void SetImageRecordMarks(ImageRecord& record, double head, double feet, double navel);

/// A fine rotation (tenths of a degree) must stay below 90 degrees either way.
constexpr int kImageRotationLimit = 900;
inline bool IsImageRotationAllowed(int64_t rotation)
{
    return rotation > -kImageRotationLimit && rotation < kImageRotationLimit;
}

/// `own` fitted to the trim of its image type's `ratios` when that trim is on, else as it is.
CropScale WithTypeTrim(CropScale own, const AspectRatios& ratios);
/// The crop of a view that gives `wanted` over the image's own crop `base`: the offsets'
/// differences and the scales' quotient, rounded and kept in range, without trim.
CropScale RelativeViewCropScale(const CropScale& base, const CropScale& wanted);
