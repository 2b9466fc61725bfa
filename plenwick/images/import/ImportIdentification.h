// The identification texts of an imported file, taken from its EXIF texts and its name, and
// the image number in a file name.
#pragma once

#include <QString>
#include <QStringList>

/// The EXIF UserComment: trimmed of spaces, then split into tokens at runs of ",;&" (blanks,
/// tabs and line ends before a token dropped, blanks after it kept). The first token becomes
/// `barcode`, later ones are appended to `extra` (when given).
void ParseUserComment(const QString& comment, QString& barcode, QStringList* extra);

/// The EXIF ImageDescription as entries key=value separated by ";". For each entry whose key is
/// "Auxiliary" (any case) `barcode` becomes the value's first comma-separated item (an item
/// ending in a parenthesised part, such as 1234(class 5), is cut at its last "("), and the
/// value's other items are appended to `extra` (when given). True when such an entry was found.
bool ParseImageDescription(const QString& description, QString& barcode, QStringList* extra);

/// The text inside the last parentheses at the end of a file title: "Smith(Jr)(4711)" gives
/// 4711, a title without closing parentheses at its end gives an empty text.
QString IdentificationFromTitle(const QString& title);

/// The decimal number that starts at the first digit of `name`, up to the first character that
/// is not a digit; 0 when there is no digit; numbers beyond the 32-bit range stop at 2147483647.
int NumberInText(const QString& name);
