// The archive's exceptions and texts, fixed-width values, schema words and strings.
#include "shared/foundation/Archive.h"

#include "shared/foundation/TextFunctions.h"

#include "platform/com/Bstr.h"
#include "platform/win/ErrorText.h"
#include "platform/win/HResult.h"

#include <bit>
#include <cstring>

// Values are copied to and from the medium as they stand in memory; the format is little-endian.
static_assert(std::endian::native == std::endian::little);

namespace
{
const char* FileNameOf(const char* path)
{
    const char* name = path ? path : "";
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

bool IsSevenBit(const char16_t* units, int count)
{
    char16_t any = 0;
    for (int i = 0; i < count; ++i)
        any |= units[i];
    return any < 0x80;
}

// The bytes of the length prefix of `n`.
int PrefixSize(uint32_t n)
{
    return n < 255 ? 1 : n < 0xFFFE ? 3 : 7;
}

// Writes the length prefix of `n` at `out`; returns its size.
int EncodeLength(uint32_t n, BYTE* out)
{
    if (n < 255)
    {
        out[0] = static_cast<BYTE>(n);
        return 1;
    }
    out[0] = 0xFF;
    if (n < 0xFFFE)
    {
        const auto word = static_cast<WORD>(n);
        std::memcpy(out + 1, &word, 2);
        return 3;
    }
    const WORD escape = 0xFFFF;
    std::memcpy(out + 1, &escape, 2);
    std::memcpy(out + 3, &n, 4);
    return 7;
}

// The low bytes of `count` code units at `out`; whether all of the units were seven-bit (only
// then are the bytes the text). Runs of more than 16 go in vectors as archive_detail::WidenBytes
// widens them.
bool NarrowUnits(const char16_t* units, int count, BYTE* out)
{
    if (count <= 16)
        return count <= 0 || archive_detail::NarrowShortText(units, static_cast<unsigned>(count), out);
#if defined(__SSE2__)
    // Seven-bit units pack to their own bytes; what other units pack to is not used.
    const __m128i zero = _mm_setzero_si128();
    __m128i any = zero;
    for (int at = 0;;)
    {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + 8));
        any = _mm_or_si128(any, _mm_or_si128(first, second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(first, second));
        if (at == count - 16)
            break;
        at = at + 32 <= count ? at + 16 : count - 16;
    }
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, high), zero)) == 0xFFFF;
#else
    char16_t any = 0;
    for (int i = 0; i < count; ++i)
    {
        any |= units[i];
        out[i] = static_cast<BYTE>(units[i]);
    }
    return any < 0x80;
#endif
}

// `text` made `length` (positive) code units long for overwriting: in its own storage when no
// other string shares it and it is large enough, else in a new block, so that a copy held
// elsewhere keeps its text.
inline char16_t* Reserve(QString& text, int length)
{
    if (!text.isDetached() || length > text.capacity())
        text = QString(length, Qt::Uninitialized);
    else if (text.size() != length)
        text.resize(length);
    return reinterpret_cast<char16_t*>(text.data());
}

// 8-bit text read as Windows-1252. Seven-bit text, the same in every code page and by far the
// most common, is widened in place; other text then replaces what was widened.
inline void DecodeNarrow(const BYTE* bytes, int count, QString& text)
{
    if (count == 0)
    {
        if (text.isDetached())
            text.resize(0);
        else
            text = QString(0, Qt::Uninitialized);
        return;
    }
    if (!archive_detail::WidenBytes(bytes, count, Reserve(text, count)))
        text = FromAnsi(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), count));
}
} // namespace

// Runs of more than 16 go in vectors of 16, the last one overlapping the one before it. Without
// vectors every run goes one byte at a time here, short ones included.
bool archive_detail::WidenBytes(const uint8_t* bytes, int count, char16_t* out)
{
#if defined(__SSE2__)
    if (count <= 16)
        return count <= 0 || WidenShortText(bytes, static_cast<unsigned>(count), out);
    const __m128i zero = _mm_setzero_si128();
    __m128i any = zero;
    for (int at = 0;;)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        any = _mm_or_si128(any, chunk);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(chunk, zero));
        if (at == count - 16)
            break;
        at = at + 32 <= count ? at + 16 : count - 16;
    }
    return _mm_movemask_epi8(any) == 0;
#else
    BYTE any = 0;
    for (int i = 0; i < count; ++i)
    {
        any |= bytes[i];
        out[i] = bytes[i];
    }
    return any < 0x80;
#endif
}

std::string SystemErrorTextA(HRESULT hr)
{
    std::string text = "Unknown error";
    const bool ownCode = HRESULT_FACILITY(hr) == FACILITY_ITF && HRESULT_CODE(hr) >= 0x200;
    std::u16string wide;
    if (!ownCode && SystemMessageText(DWORD(hr), wide))
    {
        QByteArray bytes = ToAnsi(QString::fromUtf16(wide.data(), static_cast<int>(wide.size())));
        text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        else if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
    }
    return text;
}

std::string FormatArchiveMessage(const std::string& message, const char* file, int line)
{
    return "Archive Exception [" + message + "]\n" + FileNameOf(file) + "(" + std::to_string(line) + ")";
}

std::string FormatArchiveError(HRESULT hr, const char* file, int line)
{
    return FormatArchiveMessage(SystemErrorTextA(hr), file, line);
}

Archive::Exception::Exception(const std::string& text, HRESULT hr)
    : std::ios_base::failure(text, std::io_errc::stream), m_what(text + ": iostream stream error"), m_hr(hr)
{
}

Archive::Exception::Exception(HRESULT hr, const char* file, int line)
    : Exception(FormatArchiveError(hr, file, line), hr)
{
}

const char* Archive::Exception::what() const noexcept
{
    return m_what.c_str();
}

Archive::EndOfFile::EndOfFile() : Exception(std::string("End of file")) {}

Archive::EndOfFile::EndOfFile(const char* file, int line)
    : Exception(FormatArchiveMessage("End of file", file, line))
{
}

Archive::BadSchema::BadSchema(const char* file, int line)
    : Exception(FormatArchiveMessage("Bad schema", file, line))
{
}

Archive::BadValue::BadValue(const char* file, int line) : BadSchema(file, line) {}

Archive::~Archive()
{
    SysFreeString(m_keptText);
}

int Archive::Truncate()
{
    return SetSize(Seek(0, 1));
}

int Archive::Clear()
{
    SetSize(Seek(0, 0));
    return 0;
}

int Archive::Remaining()
{
    const int position = Seek(0, 1);
    const int end = Seek(0, 2);
    Seek(position, 0);
    return end > position ? end - position : 0;
}

void Archive::ReadThroughMedium(void* destination, int count)
{
    if (Read(destination, count) != count)
        throw EndOfFile();
}

void Archive::RequireRemaining(uint64_t bytes, const char* file, int line)
{
    if (bytes <= static_cast<uint64_t>(WindowBytes()))
        return; // in the window, so in the medium
    if (bytes > static_cast<uint64_t>(Remaining()))
        throw EndOfFile(file, line);
}

void Archive::WriteStringLength(uint32_t n)
{
    if (PrefixSize(n) <= WindowRoom())
    {
        m_writeNext += EncodeLength(n, m_writeNext);
        return;
    }
    if (n < 255)
    {
        WriteValue(static_cast<BYTE>(n));
    }
    else if (n < 0xFFFE)
    {
        WriteValue(static_cast<BYTE>(0xFF));
        WriteValue(static_cast<WORD>(n));
    }
    else
    {
        WriteValue(static_cast<BYTE>(0xFF));
        WriteValue(static_cast<WORD>(0xFFFF));
        WriteValue(static_cast<DWORD>(n));
    }
}

int64_t Archive::ReadStringLength()
{
    BYTE first = 0;
    ReadExactly(&first, 1);
    if (first != 0xFF)
        return first;
    WORD second = 0;
    ReadExactly(&second, 2);
    if (second == 0xFFFE)
        return kUnicodeMarker;
    if (second != 0xFFFF)
        return second;
    DWORD length = 0;
    ReadExactly(&length, 4);
    return length;
}

void Archive::WriteAnyString(const QString& text)
{
    if (text.isEmpty())
    {
        WriteValue(static_cast<BYTE>(0));
        return;
    }
    const int length = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const int prefix = PrefixSize(static_cast<uint32_t>(length));
    if (length <= WindowRoom() - prefix)
    {
        // Narrowed straight into the window behind the room for the prefix, which follows once
        // the text proved seven-bit; other text overwrites it in the UTF-16 form.
        if (NarrowUnits(units, length, m_writeNext + prefix))
        {
            EncodeLength(static_cast<uint32_t>(length), m_writeNext);
            m_writeNext += prefix + length;
            return;
        }
    }
    else if (IsSevenBit(units, length))
    {
        WriteStringLength(static_cast<uint32_t>(length));
        // One byte a character, narrowed through a small buffer.
        BYTE bytes[512];
        for (int at = 0; at < length;)
        {
            const int count = length - at < int(sizeof bytes) ? length - at : int(sizeof bytes);
            NarrowUnits(units + at, count, bytes);
            Write(bytes, count);
            at += count;
        }
        return;
    }
    const BYTE marker[3] = {0xFF, 0xFE, 0xFF};
    WriteBytes(marker, 3);
    WriteStringLength(static_cast<uint32_t>(length));
    static_assert(sizeof(char16_t) == 2);
    WriteBytes(units, length * 2); // the machine is little-endian, as the format is
}

int64_t Archive::ReadTextLength(bool& unicode)
{
    int64_t length = ReadStringLength();
    unicode = length == kUnicodeMarker;
    if (unicode)
    {
        length = ReadStringLength();
        if (length == kUnicodeMarker)
            throw EndOfFile(__FILE__, __LINE__);
    }
    return length;
}

void Archive::ReadStringBody(bool unicode, int64_t length, QString& wide, QByteArray& narrow)
{
    if (length == 0)
        return;
    const uint64_t bytes = static_cast<uint64_t>(length) * (unicode ? 2 : 1);
    if (bytes > kUncheckedLength)
        RequireRemaining(bytes, __FILE__, __LINE__);
    if (bytes > static_cast<uint64_t>(INT32_MAX))
        throw EndOfFile(__FILE__, __LINE__);
    const int count = static_cast<int>(bytes);
    int read;
    if (unicode)
    {
        wide = QString(static_cast<int>(length), Qt::Uninitialized);
        read = Read(wide.data(), count); // the machine is little-endian, as the format is
    }
    else
    {
        narrow = QByteArray(count, Qt::Uninitialized);
        read = Read(narrow.data(), count);
    }
    if (read != count)
        throw EndOfFile(__FILE__, __LINE__);
}

void Archive::ReadAnyString(QString& text)
{
    if (m_readNext != m_readEnd && *m_readNext < 0xFF && *m_readNext < WindowBytes())
    {
        // Short 8-bit text with its 1-byte length in the window.
        const int count = *m_readNext;
        DecodeNarrow(m_readNext + 1, count, text);
        m_readNext += 1 + count;
        return;
    }
    bool unicode = false;
    const int64_t length = ReadTextLength(unicode);
    const uint64_t bytes = static_cast<uint64_t>(length) * (unicode ? 2 : 1);
    if (bytes <= static_cast<uint64_t>(WindowBytes()))
    {
        // The whole text is in the window: decoded from there, into the target's own storage.
        const BYTE* from = m_readNext;
        m_readNext += bytes;
        const int count = static_cast<int>(length);
        if (!unicode)
            DecodeNarrow(from, count, text);
        else if (count == 0)
            text = QString();
        else
            std::memcpy(Reserve(text, count), from, static_cast<size_t>(bytes));
        return;
    }
    if (!unicode && bytes <= kUncheckedLength)
    {
        // Short 8-bit text goes through a buffer on the stack.
        BYTE buffer[kUncheckedLength];
        const int count = static_cast<int>(length);
        if (count > 0 && Read(buffer, count) != count)
            throw EndOfFile(__FILE__, __LINE__);
        DecodeNarrow(buffer, count, text);
        return;
    }
    QString wide;
    QByteArray narrow;
    ReadStringBody(unicode, length, wide, narrow);
    if (unicode)
        text = std::move(wide);
    else
        text = FromAnsi(narrow);
}

void Archive::WriteStringA(const QByteArray& text)
{
    WriteStringLength(static_cast<uint32_t>(text.size()));
    if (!text.isEmpty())
        WriteBytes(text.constData(), text.size());
}

void Archive::ReadStringA(QByteArray& text)
{
    bool unicode = false;
    const int64_t length = ReadTextLength(unicode);
    if (!unicode && length > 0 && length <= WindowBytes())
    {
        const int count = static_cast<int>(length);
        if (text.isDetached() && count <= text.capacity())
            text.resize(count);
        else
            text = QByteArray(count, Qt::Uninitialized);
        std::memcpy(text.data(), m_readNext, static_cast<size_t>(count));
        m_readNext += count;
        return;
    }
    QString wide;
    QByteArray narrow;
    ReadStringBody(unicode, length, wide, narrow);
    if (unicode)
        text = ToAnsi(wide);
    else
        text = std::move(narrow);
}
