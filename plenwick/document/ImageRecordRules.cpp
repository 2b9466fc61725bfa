/*
 * Converts between the stored form of an image record and the values callers work with: optional
 * marks to and from -1.0, and crops combined with a type's trim or made relative to the image's
 * own.
 */
#include "plenwick/document/ImageRecordRules.h"

namespace
{
std::optional<double> MarkOf(double value)
{
    // The exact comparison works because -1.0 has an exact binary form; other negative values are
    // kept as marks.
    if (value == -1.0)
        return std::nullopt;
    return value;
}
} // namespace

ImageMarks ImageMarksOf(const ImageRecord& record)
{
    ImageMarks marks;
    marks.head = record.head.value_or(-1.0);
    marks.feet = record.feet.value_or(-1.0);
    marks.navel = record.navel.value_or(-1.0);
    return marks;
}

void SetImageRecordMarks(ImageRecord& record, double head, double feet, double navel)
{
    record.head = MarkOf(head);
    record.feet = MarkOf(feet);
    record.navel = MarkOf(navel);
}

CropScale WithTypeTrim(CropScale own, const AspectRatios& ratios)
{
    if (ratios.trim)
    {
        // Only the fit fields change; offsets and scale stay the image's own.
        own.fit = true;
        own.fitWidth = ratios.trimWidth;
        own.fitHeight = ratios.trimHeight;
    }
    return own;
}

CropScale RelativeViewCropScale(const CropScale& base, const CropScale& wanted)
{
    // Offsets 10 and 25 with scales 2.0 and 3.0 (base, wanted) pass on 15 and 1.5. The base scale
    // is a divisor and must not be zero.
    return MakeCropScale(wanted.x - base.x, wanted.y - base.y, wanted.scale / base.scale);
}
