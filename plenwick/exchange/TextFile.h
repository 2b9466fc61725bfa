// Subject-details text files: reading them as lines (byte-order marks, the 8-bit code page,
// checks for files that are not text) and writing them in the export's encoding.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

/// How a text file is encoded: told by its byte-order mark, else the 8-bit code page.
enum class TextEncoding
{
    Ansi, // the 8-bit code page (Windows-1252), no mark
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
};

/// The limits of a text file read whole: larger files, and longer lines, are refused.
struct TextLimits
{
    int64_t maxFileBytes = int64_t(512) << 20; // 512 MiB
    int maxLineChars = 1 << 20;                // 1 Mi characters
};

/// A text file read as lines: CR LF and LF end a line (a last line without an end counts too).
struct TextLines
{
    TextEncoding encoding = TextEncoding::Ansi;
    QStringList lines;
};

/// The encoding its byte-order mark gives `bytes` and the mark's length (0 without a mark).
TextEncoding DetectByteOrderMark(const QByteArray& bytes, int& markLength);

/// Decodes `bytes` (a whole file) into lines. False, with `error` saying why, when the bytes
/// hold a NUL character (not a text file), a sequence that is invalid in the encoding of the
/// mark, or a line longer than the limit; `lines` is then unspecified.
bool DecodeTextLines(const QByteArray& bytes, TextLines& lines, QString& error,
                     const TextLimits& limits = TextLimits());

/// Reads the file at `path` and decodes it as DecodeTextLines does. False, with `error`
/// naming the file, when it cannot be opened or read, is larger than the limit or is refused
/// by the decoding.
bool ReadTextFileLines(const QString& path, TextLines& lines, QString& error,
                       const TextLimits& limits = TextLimits());

/// The text in the export's encoding: UTF-8 (without the mark) or the 8-bit code page, where
/// characters that it lacks become "?".
QByteArray EncodeExportText(const QString& text, bool utf8);
