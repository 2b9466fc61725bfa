// Feeds outside texts (EXIF UserComment and ImageDescription, file titles) to the parsing of
// identification texts: the parsers always end and keep within the text.
#include "plenwick/images/import/ImportIdentification.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QString barcode;
    QStringList extra;
    ParseUserComment(text, barcode, &extra);
    ParseImageDescription(text, barcode, &extra);
    ParseImageDescription(text, barcode, nullptr);
    (void)IdentificationFromTitle(text);
    (void)NumberInText(text);
    return 0;
}
