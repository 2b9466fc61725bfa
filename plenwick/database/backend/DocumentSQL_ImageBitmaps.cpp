// The display pictures of a database job's images through the 32-entry image cache, the
// corrected full picture for output, the picture as stored, its size and its mask.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/app/settings/Options.h"

namespace
{
// The thumbnail budget of a type without a preview size: 524288 bytes for group images.
int DefaultThumbnailBudget(int imageType)
{
    return imageType == -1 ? 524288 : 65536;
}
} // namespace

int CTheDocumentSQL::GetDraftSize(int imageType) const
{
    if (imageType == 0)
        imageType = IndividualImageType;
    const int32_t previewSize = GetOptions().GetImageSizeBudget(imageType);
    return previewSize != 0 ? previewSize * 1024 : DefaultThumbnailBudget(imageType);
}
