// Reading subject-details text files: byte-order marks, the 8-bit code page and the checks
// that keep a binary or damaged file from being imported as rows.
#include "plenwick/exchange/TextFile.h"

#include "shared/foundation/TextFunctions.h"

#include <QFile>
#include <QTextCodec>

namespace
{
const char* EncodingName(TextEncoding encoding)
{
    switch (encoding)
    {
    case TextEncoding::Ansi:
        return "Windows-1252";
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16LE:
        return "UTF-16LE";
    case TextEncoding::Utf16BE:
        return "UTF-16BE";
    case TextEncoding::Utf32LE:
        return "UTF-32LE";
    case TextEncoding::Utf32BE:
        return "UTF-32BE";
    }
    return "";
}

// Turns the bytes from start on, just past any mark, into text. When it fails, error gets only the
// reason, as a clause that ReadTextFileLines puts after the file's path.
bool Decode(const QByteArray& bytes, int start, TextEncoding encoding, QString& text, QString& error)
{
    const char* data = bytes.constData() + start;
    const int size = bytes.size() - start;
    if (encoding == TextEncoding::Ansi)
    {
        // A UTF-16 file without a mark arrives here as Ansi. Its Latin letters carry a zero byte
        // each ("A" is 41 00), so this test refuses it instead of importing garbled rows.
        if (memchr(data, 0, size_t(size)) != nullptr)
        {
            error = QStringLiteral("it is not a text file (it holds NUL bytes)");
            return false;
        }
        text = FromAnsi(QByteArray::fromRawData(data, size));
        return true;
    }
    QTextCodec* codec = QTextCodec::codecForName(EncodingName(encoding));
    if (!codec)
    {
        error = QStringLiteral("its encoding %1 is not available").arg(QLatin1String(EncodingName(encoding)));
        return false;
    }
    // The mark was already skipped through start, so the codec must not look for another. The
    // state also collects the error counts tested below.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    text = codec->toUnicode(data, size, &state);
    bool unpaired = false;
    const QChar* units = text.constData();
    // The UTF-16 decoder passes surrogate units on without pairing them, so the pairs are checked
    // here. D83D DE00 passes, as the inner ++i steps over the low half; D83D 0041, or D83D as the
    // last unit, sets unpaired.
    for (int i = 0; i < text.size() && !unpaired; ++i)
    {
        if (units[i].isHighSurrogate())
            unpaired = i + 1 >= text.size() || !units[++i].isLowSurrogate();
        else if (units[i].isLowSurrogate())
            unpaired = true;
    }
    // remainingChars catches a sequence cut off by the end of the file, such as UTF-16 with an odd
    // number of bytes.
    if (state.invalidChars > 0 || state.remainingChars > 0 || unpaired)
    {
        error = QStringLiteral("it is not valid %1 text").arg(QLatin1String(EncodingName(encoding)));
        return false;
    }
    // This has to look at decoded characters, since zero bytes are normal in UTF-16 and UTF-32.
    if (text.contains(QChar(0)))
    {
        error = QStringLiteral("it is not a text file (it holds NUL characters)");
        return false;
    }
    return true;
}
} // namespace

TextEncoding DetectByteOrderMark(const QByteArray& bytes, int& markLength)
{
    auto starts = [&](std::initializer_list<unsigned char> mark)
    {
        if (bytes.size() < int(mark.size()))
            return false;
        int i = 0;
        // The cast is needed where char is signed: the byte 0xFF would otherwise compare as -1 and
        // match no mark.
        for (unsigned char c : mark)
            if (static_cast<unsigned char>(bytes[i++]) != c)
                return false;
        return true;
    };
    // UTF-32 LE begins like UTF-16 LE: test the longer mark first.
    if (starts({0xFF, 0xFE, 0x00, 0x00}))
        return markLength = 4, TextEncoding::Utf32LE;
    if (starts({0x00, 0x00, 0xFE, 0xFF}))
        return markLength = 4, TextEncoding::Utf32BE;
    if (starts({0xEF, 0xBB, 0xBF}))
        return markLength = 3, TextEncoding::Utf8;
    if (starts({0xFF, 0xFE}))
        return markLength = 2, TextEncoding::Utf16LE;
    if (starts({0xFE, 0xFF}))
        return markLength = 2, TextEncoding::Utf16BE;
    markLength = 0;
    return TextEncoding::Ansi;
}

bool DecodeTextLines(const QByteArray& bytes, TextLines& lines, QString& error, const TextLimits& limits)
{
    int mark = 0;
    lines.encoding = DetectByteOrderMark(bytes, mark);
    lines.lines.clear();
    QString text;
    if (!Decode(bytes, mark, lines.encoding, text, error))
        return false;
    const QChar* units = text.constData();
    const int size = text.size();
    int begin = 0;
    // "a\r\n\nb" gives "a", "" and "b". A final line feed adds no empty line after it, and an
    // empty file gives no lines and still succeeds.
    while (begin < size)
    {
        int end = begin;
        while (end < size && units[end] != QLatin1Char('\n'))
            ++end;
        int length = end - begin;
        // Only one CR directly before the line's end is dropped; others stay in the text. The
        // length test keeps end - 1 from reaching before the first unit.
        if (length > 0 && units[end - 1] == QLatin1Char('\r'))
            --length;
        // The length is counted in UTF-16 units without the line ending, and a line of exactly
        // maxLineChars passes.
        if (length > limits.maxLineChars)
        {
            error = QStringLiteral("line %1 is longer than %2 characters")
                        .arg(lines.lines.size() + 1)
                        .arg(limits.maxLineChars);
            return false;
        }
        lines.lines.append(text.mid(begin, length));
        begin = end + 1;
    }
    return true;
}

bool ReadTextFileLines(const QString& path, TextLines& lines, QString& error, const TextLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("Cannot open the file %1: %2").arg(path, file.errorString());
        return false;
    }
    // Tested before readAll, so an oversized file is never loaded into memory. The default limit
    // also keeps sizes within the int that the decoding counts with.
    if (file.size() > limits.maxFileBytes)
    {
        error = QStringLiteral("Cannot import the file %1: it is larger than %2 MB")
                    .arg(path)
                    .arg(limits.maxFileBytes >> 20);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A read that comes back short is refused too, or the rows missing at the end would go
    // unnoticed.
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size())
    {
        error = QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString());
        return false;
    }
    QString why;
    if (!DecodeTextLines(bytes, lines, why, limits))
    {
        error = QStringLiteral("Cannot import the file %1: %2").arg(path, why);
        return false;
    }
    return true;
}

QByteArray EncodeExportText(const QString& text, bool utf8)
{
    // No mark is added, and DetectByteOrderMark takes unmarked bytes for Ansi, so UTF-8 output
    // needs EF BB BF in front to be read back as UTF-8.
    return utf8 ? text.toUtf8() : ToAnsi(text);
}
