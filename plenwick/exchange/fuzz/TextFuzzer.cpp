// Feeds outside bytes to the readers of subject-details text files: the decoding into lines,
// the delimited and fixed line readers, the number runs of the cropping and correction
// columns, the hex and zlib data of the chroma-key columns and the CD's README lines. The
// first byte picks the delimiter and the fixed columns; none of them may crash or hang.
#include "plenwick/exchange/ImageColumns.h"
#include "plenwick/exchange/ImportRecord.h"
#include "plenwick/exchange/PspaCdImport.h"
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/exchange/TextFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    TextLines lines;
    QString error;
    TextLimits limits;
    limits.maxLineChars = 4096;
    if (!DecodeTextLines(bytes, lines, error, limits))
        return 0;
    const QChar delimiters[] = {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';'), QChar(0)};
    const QChar delimiter = delimiters[pick % 4];
    DetailsImportSettings settings;
    settings.fileType = (pick >> 2) & 1;
    settings.fieldDelimiter = delimiter.unicode();
    settings.fieldLineBreak = (pick & 0x10) ? '|' : 0;
    DetailsFields fields;
    DetailsField text;
    text.key = QStringLiteral("k1");
    text.name = QStringLiteral("Name");
    fields.Add(text);
    settings.fieldMapItem.Set(text.name, {int(pick % 7), int(pick % 13), 2});
    settings.fieldFolder = {1, int(pick % 5) + 1, 1};
    settings.skipFirstLine = (pick & 0x20) != 0;
    (void)CheckImportSetup(settings, fields, lines.lines);
    for (const QString& line : lines.lines)
    {
        (void)SplitDelimitedLine(line, delimiter);
        (void)EndsInOpenQuote(line, delimiter);
        (void)CutFixedColumn(line, {int(pick) - 128, int(pick % 9), 0});
        try
        {
            (void)(settings.fileType == 0 ? ParseFixedImportLine(line, settings, fields)
                                          : ParseDelimitedImportLine(line, settings, fields));
        }
        catch (const ImportValueError&)
        {
            // A value its field refuses: the import reports it.
        }
        (void)ReadNumberRuns(line);
        (void)CropFromText(line);
        (void)CorrectionFromText(line);
        (void)PosesFromText(line);
        (void)DecodeHex(line);
        (void)ReadChromaKeyColumn(line);
        (void)ReadChromaProtectColumn(line);
        QString key, value;
        (void)ParsePspaReadmeLine(line, key, value);
    }
    return 0;
}
