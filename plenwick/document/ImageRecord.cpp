// ImageRecord: the GID derived on demand and the extra adjustments kept as archive bytes.
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentLogInternal.h"
#include "plenwick/document/DocumentTypes.h"
#include "shared/foundation/Archive.h"

const QByteArray& ImageRecord::GetGID()
{
    if (gid.isEmpty() && !id.IsEmpty())
        gid = GidToText(id);
    return gid;
}

ImageAdjustments ImageRecord::GetAdjustments() const
{
    ImageAdjustments adjustments;
    if ((flags & FlagAdjustments) == 0)
        return adjustments;
    adjustments.rotation = orientation;
    adjustments.flipY = flipVertical != 0;
    adjustments.flipX = flipHorizontal != 0;
    if (!lutBlock.isEmpty())
    {
        // A stored LUT this program refuses (another object type, a damaged block) is left
        // out: the picture is shown and used without it, and the block stays stored as it is.
        try
        {
            doc_archive::ReadRecord(lutBlock, [&](Archive& ar) { ReadLut(ar, adjustments.lut); });
        }
        catch (const std::exception&)
        {
            LogSwallowedException(DocumentLog(), "the stored LUT of an image was left out");
            adjustments.lut = LutRef();
        }
    }
    if (!sharpenBlock.isEmpty())
        doc_archive::ReadRecord(sharpenBlock, [&](Archive& ar) { adjustments.sharpen.Read(ar); });
    return adjustments;
}

void ImageRecord::SetAdjustments(const ImageAdjustments& adjustments)
{
    QByteArray lut = doc_archive::WriteRecord([&](Archive& ar) { WriteLut(ar, adjustments.lut); });
    QByteArray sharpen = doc_archive::WriteRecord([&](Archive& ar) { adjustments.sharpen.Write(ar); });
    flags |= FlagAdjustments;
    orientation = adjustments.rotation;
    flipVertical = adjustments.flipY ? 1 : 0;
    flipHorizontal = adjustments.flipX ? 1 : 0;
    lutBlock = std::move(lut);
    sharpenBlock = std::move(sharpen);
}
