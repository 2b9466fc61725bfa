/*
 * Opens one image file, decodes its largest page and looks for an identification text in the
 * barcode, the EXIF texts and the file title, going on to the next source only while the text is
 * still empty. A JPEG can take one of two shortcuts: a single reduced decode when a budget allows
 * it, or a second, small decode for the preview beside the full one. Failures travel as a code in
 * the returned struct, which ImportFailureText puts into words.
 */
#include "plenwick/images/import/ReadImportFile.h"

#include "platform/engine/reader/ImageFileReader.h"
#include "plenwick/images/import/ImportAdjustments.h"
#include "plenwick/images/import/ImportIdentification.h"

#include <QFileInfo>

#include <cmath>

int ReducedImportScale(int64_t width, int64_t height, uint64_t reducedBudget)
{
    if (reducedBudget == 0 || width <= 0 || height <= 0)
        return 1;
    // Tried from the smallest output up. For 4000 × 3000 and a budget of 1,000,000 bytes, scale 8
    // gives 500 × 375 × 3 = 562,500, which is too little; scale 4 gives 1000 × 750 × 3 = 2,250,000
    // and is taken.
    for (int scale : {8, 4, 2})
    {
        // libjpeg's output at 1/scale, rounded up as the library does.
        const uint64_t w = uint64_t((width + scale - 1) / scale), h = uint64_t((height + scale - 1) / scale);
        if (w * h * 3 >= reducedBudget)
            return scale;
    }
    return 1;
}

ImportFileResult ReadImportFile(const QString& path, QString* barcode, QStringList* extra,
                                const IdentificationSwitches& switches,
                                const std::function<void(int percent)>& progress, bool makePreview,
                                uint64_t reducedBudget)
{
    ImportFileResult out;
    jvxImage::ImageFileReader reader;
    jvxImage::ImageFileReader::Progress onBlock;
    if (progress)
    {
        onBlock = [&](uint64_t done, uint64_t total)
        {
            // A file shorter than one block reports nothing, which also keeps a total of 0 out of
            // the division.
            if (total / jvxImage::kReaderBlock >= 1)
                progress(int(done * 100 / total));
        };
    }
    out.result = reader.Open(path.toStdU16String(), onBlock);
    if (out.result != S_OK)
        return out;

    // The largest page is the one whose size decides; the engine decodes the first.
    int page = 0;
    if (reader.GetImageCount() >= 2)
    {
        // Only a strictly larger page replaces the current one, so pages of equal size leave
        // `page` at 0, where a reduced decode is still possible.
        int64_t best = reader.GetWidth() * reader.GetHeight();
        for (int i = 0; i < reader.GetImageCount(); ++i)
        {
            const jvxImage::PageSize size = reader.GetImageSize(i);
            if (size.width * size.height > best)
            {
                best = size.width * size.height;
                page = i;
            }
        }
    }
    const std::vector<uint8_t>& bytes = reader.Bytes();
    const bool jpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    const int scale = jpeg && page == 0 && !switches.useBarcode
                          ? ReducedImportScale(reader.GetWidth(), reader.GetHeight(), reducedBudget)
                          : 1;
    out.result = reader.LoadBitmap(24, 0, 0, out.bitmap, page, scale);
    if (out.bitmap && makePreview && jpeg && scale == 1)
    {
        // The preview's size as MakeImportPreview computes it, decoded straight from the bytes.
        const double w = double(reader.GetWidth()), h = double(reader.GetHeight());
        // The root spreads the reduction over both sides: a picture of four times the budget gets
        // the factor 0.5.
        const double factor = std::sqrt(kImportPreviewBytes / (w * h * 3.0));
        const int32_t pw = int32_t(w * factor), ph = int32_t(h * factor);
        // A picture already within the budget gives a factor of 1 or more and gets no preview
        // here; a very thin one may have a side cut down to 0.
        if (pw > 0 && ph > 0 && pw < w && ph < h)
            reader.LoadBitmap(24, pw, ph, out.preview, page);
    }

    // With a null `barcode` none of the sources is tried, even when `extra` is given.
    if (barcode)
        barcode->clear();
    if (barcode && switches.useBarcode && out.bitmap)
        *barcode = QString::fromStdU16String(jvxImage::FindBarcode(out.bitmap.Get()));
    if (barcode && switches.useExif && barcode->isEmpty())
    {
        std::u16string text;
        if (reader.GetTag(jvxImage::kExifUserComment, text))
            ParseUserComment(QString::fromStdU16String(text), *barcode, extra);
        if (reader.GetTag(jvxImage::kExifImageDescription, text))
            ParseImageDescription(QString::fromStdU16String(text), *barcode, extra);
    }
    if (barcode && switches.matchTarnoby && barcode->isEmpty())
        *barcode = IdentificationFromTitle(QFileInfo(path).completeBaseName());
    // A success code without a bitmap becomes a failure, so that callers can go by `result`.
    if (!out.bitmap && SUCCEEDED(out.result))
        out.result = jvxImage::E_NOT_A_PICTURE;
    return out;
}

QString ImportFailureText(HRESULT result)
{
    if (result == jvxImage::E_PICTURE_TOO_LARGE)
        return QStringLiteral("its picture is larger than %1 megapixels")
            .arg(jvxImage::kMaxReaderPixels / 1000000);
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return QStringLiteral("the file does not exist");
    if (result == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))
        return QStringLiteral("the file cannot be read (no access)");
    if (result == E_OUTOFMEMORY)
        return QStringLiteral("there is not enough memory for its picture");
    return QStringLiteral("it is not a picture the program can read, or it is truncated or corrupt");
}
