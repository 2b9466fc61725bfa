// The archive's exceptions and texts, fixed-width values, schema words and strings.
#include "shared/foundation/Archive.h"

#include "shared/foundation/TextFunctions.h"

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
} // namespace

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

Archive::~Archive() = default;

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

void Archive::ReadExactly(void* destination, int count)
{
    if (Read(destination, count) != count)
        throw EndOfFile();
}

void Archive::RequireRemaining(uint64_t bytes, const char* file, int line)
{
    if (bytes > static_cast<uint64_t>(Remaining()))
        throw EndOfFile(file, line);
}

WORD Archive::ReadSchema()
{
    WORD schema = 0;
    ReadExactly(&schema, 2);
    return schema;
}

void Archive::WriteStringLength(uint32_t n)
{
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

void Archive::WriteString(const QString& text)
{
    if (text.isEmpty())
    {
        WriteValue(static_cast<BYTE>(0));
        return;
    }
    const int length = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    bool sevenBit = true;
    for (int i = 0; i < length && sevenBit; ++i)
        sevenBit = units[i] < 0x80;
    if (sevenBit)
    {
        WriteStringLength(static_cast<uint32_t>(length));
        // One byte a character, narrowed through a small buffer so short texts allocate nothing.
        char bytes[512];
        for (int at = 0; at < length;)
        {
            const int count = length - at < int(sizeof bytes) ? length - at : int(sizeof bytes);
            for (int i = 0; i < count; ++i)
                bytes[i] = static_cast<char>(units[at + i]);
            Write(bytes, count);
            at += count;
        }
        return;
    }
    const BYTE marker[3] = {0xFF, 0xFE, 0xFF};
    Write(marker, 3);
    WriteStringLength(static_cast<uint32_t>(length));
    static_assert(sizeof(char16_t) == 2);
    Write(units, length * 2); // the machine is little-endian, as the format is
}

bool Archive::ReadStringBody(int64_t length, QString& wide, QByteArray& narrow)
{
    const bool unicode = length == kUnicodeMarker;
    if (unicode)
    {
        length = ReadStringLength();
        if (length == kUnicodeMarker)
            throw EndOfFile(__FILE__, __LINE__);
    }
    if (length == 0)
        return unicode;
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
    return unicode;
}

void Archive::ReadString(QString& text)
{
    const int64_t length = ReadStringLength();
    if (length >= 0 && static_cast<uint64_t>(length) <= kUncheckedLength)
    {
        // Short 8-bit text, by far the most common, goes through a buffer on the stack.
        char bytes[kUncheckedLength];
        const int count = static_cast<int>(length);
        if (count > 0 && Read(bytes, count) != count)
            throw EndOfFile(__FILE__, __LINE__);
        bool sevenBit = true;
        for (int i = 0; i < count && sevenBit; ++i)
            sevenBit = static_cast<unsigned char>(bytes[i]) < 0x80;
        // Seven-bit text is the same in every code page.
        text = sevenBit ? QString::fromLatin1(bytes, count) : FromAnsi(QByteArray(bytes, count));
        return;
    }
    QString wide;
    QByteArray narrow;
    if (ReadStringBody(length, wide, narrow))
        text = std::move(wide);
    else
        text = FromAnsi(narrow);
}

void Archive::WriteStringA(const QByteArray& text)
{
    WriteStringLength(static_cast<uint32_t>(text.size()));
    if (!text.isEmpty())
        Write(text.constData(), text.size());
}

void Archive::ReadStringA(QByteArray& text)
{
    QString wide;
    QByteArray narrow;
    if (ReadStringBody(ReadStringLength(), wide, narrow))
        text = ToAnsi(wide);
    else
        text = std::move(narrow);
}
