// Text helpers: trimming, fixed-width columns, delimited fields, code-page conversions and the
// text side of the dialog data exchange of number and character fields.
#pragma once

#include "platform/win/Text.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>

/// A copy without leading and trailing blanks (U+0020 only; tabs are kept).
QString TrimSpaces(const QString& text);
/// The text between character positions `start` and `end`, trimmed of blanks. `start` is
/// clamped to 0..length and `end` to start..length, so out-of-range positions never fail.
QString MidTrimmed(const QString& text, int start, int end);
/// Removes the first field (up to `delimiter`, or a double-quoted field with "" for one quote)
/// from `line` and returns it; an unclosed quote takes the rest of the line.
QString ExtractDelimitedField(QString& line, QChar delimiter);

/// `text` in code page `codePage` (CP_ACP and 1252 are Windows-1252 on every machine, CP_UTF8
/// UTF-8); an empty text, or another code page, gives an empty result. Characters the code page
/// lacks become "?".
QByteArray ToMultiByte(const QString& text, uint32_t codePage);
/// `ToMultiByte` in the 8-bit code page.
QByteArray ToAnsi(const QString& text);
/// `ToMultiByte` in UTF-8.
QByteArray ToUtf8(const QString& text);
/// 8-bit text in code page `codePage` as UTF-16; other code pages read as Windows-1252.
QString FromMultiByte(const QByteArray& bytes, uint32_t codePage);
/// 8-bit text of the 8-bit code page (Windows-1252) as UTF-16.
QString FromAnsi(const QByteArray& bytes);
/// The same UTF-16 characters (the program's CString is QString).
inline QString ToCString(const QString& text)
{
    return text;
}

/// Exchange of an int with an edit text whose empty text stands for `emptyValue`. Saving sets
/// `value` from the trimmed text (empty: `emptyValue`; otherwise the leading decimal number as
/// _wtoi reads it, 0 when there is none). Loading sets `text` (empty for the empty value when
/// `showEmpty`, else the decimal value).
void DDX_IntOrEmpty(bool saving, QString& text, int& value, int emptyValue, bool showEmpty = true);
/// Exchange of one character with an edit text: saving takes the first character (0 for an
/// empty text); loading makes a text of that one character.
void DDX_Char(bool saving, QString& text, QChar& value);
