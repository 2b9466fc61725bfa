// Conversions of detail values that the subjects import uses.
#pragma once

#include <QString>

/// The text with every occurrence of the import's line-break character (setting
/// "FieldLineBreak" of "Details Import", a character code; 0 for none) replaced by a carriage
/// return and line feed.
QString RestoreLineBreaks(const QString& text);
/// 1 for "yes" (any case) or "1", 0 for "no" (any case) or "0", -1 for anything else.
int ParseYesNo(const QString& text);
/// The decimal digits of the file's title (its name without folders and extension) read as one
/// number: "IMG_0123.JPG" gives 123. 0 when there are none; a number beyond the 32-bit range
/// stops at its largest value.
int NumberFromFileTitle(const QString& path);
