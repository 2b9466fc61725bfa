// The text forms of the image columns of a subject-details text file, read (number runs,
// cropping, corrections, poses, hex-coded zlib data of the chroma-key columns) and written.
#pragma once

#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/CropScale.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// The numbers of a text: runs of "+-0123456789" from the left, whatever stands between them
/// passed over, each read as the C runtime reads a whole number (sign, digits up to the first
/// other character, 0 without digits; beyond the 32-bit range it stops at the range's ends).
std::vector<int> ReadNumberRuns(const QString& text);

/// Cropping: the first three numbers are X, Y and S; x = X / 100, y = -Y / 100, scale S / 100
/// (absent X or Y give 0, an absent S scale 1), kept to hundredths or clamped.
CropScale CropFromText(const QString& text);
/// Corrections: intensity, contrast, red, green, blue, saturation (absent ones 0), clamped.
ColorCorrect CorrectionFromText(const QString& text);
/// The poses of a pose column: parts at ';' (quoted parts keep theirs), blanks trimmed, empty
/// parts left out.
QStringList PosesFromText(const QString& text);

/// Hex digits, two a byte, in either case. Empty for a text holding any other character or an
/// odd number of digits.
QByteArray DecodeHex(const QString& text);
/// Lower-case hex digits, two a byte.
QString EncodeHex(const QByteArray& bytes);
/// The bytes a zlib stream unpacks to, at most 16 times the stream's size (and never beyond
/// the general limit); empty when the stream is damaged or would unpack to more.
QByteArray InflateLimited(const QByteArray& packed);
/// compress2 at the default level (an empty text gives the stream of no bytes).
QByteArray Deflate(const QByteArray& bytes);

/// The chroma-key column "pmt%<hex>": the outside keyer's settings. Nothing for another
/// prefix or nothing after it.
std::optional<QByteArray> ReadChromaKeyColumn(const QString& text);
/// The chroma-protect column "prt%<hex>[%<hex>]": the two sample lists. Nothing for another
/// prefix or nothing after it.
std::optional<std::pair<std::vector<ChromaKeySample>, std::vector<ChromaKeySample>>>
ReadChromaProtectColumn(const QString& text);

/// The export's forms: corrections in format 0-4, cropping in format 0-4 (`delimiter` joins
/// the values of format 3), the chroma-key and chroma-protect columns.
QString FormatCorrections(const ColorCorrect& cc, int format, QChar delimiter);
QString FormatCropping(const CropScale& crop, int format, QChar delimiter);
/// The columns of a line without an image.
QString EmptyCorrections(int format, QChar delimiter);
QString EmptyCropping(int format, QChar delimiter);
QString FormatChromaKeyColumn(const ChromaKey& key);
QString FormatChromaProtectColumn(const ChromaKey& key);
