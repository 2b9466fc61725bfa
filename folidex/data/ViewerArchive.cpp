/*
 * Reads little-endian numbers, identifiers and length-prefixed texts from a byte source. The typed
 * readers go through ReadExactly, which repeats the virtual Read until the bytes are complete or
 * throws EndOfFile. ArchiveStream supplies Read from a COM stream and turns its failure codes into
 * exceptions. Reading is sequential, so callers must ask for items in stored order.
 */
#include "folidex/data/ViewerArchive.h"

#include "platform/win/Text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace folidex
{
namespace
{
std::string HResultText(HRESULT code)
{
    char text[32];
    std::snprintf(text, sizeof text, "HRESULT 0x%08X", unsigned(code));
    return text;
}
} // namespace

Archive::Exception::Exception(HRESULT code, const std::string& message, const char* file, int line)
    : std::ios_base::failure(message), m_code(code),
      m_text("Archive Exception [" + message + "]\n" + file + "(" + std::to_string(line) + ")")
{
}

// Carries the general E_FAIL, so catch this type to tell the end of the data from other failures.
Archive::EndOfFile::EndOfFile(const char* file, int line) : Exception(E_FAIL, "End of file", file, line) {}

void Archive::ReadExactly(void* buffer, size_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0)
    {
        const size_t n = Read(bytes, count);
        // Read may return fewer bytes than asked; only 0 means the end. Bytes already read stay
        // consumed.
        if (n == 0)
            throw EndOfFile(__FILE__, __LINE__);
        bytes += n;
        count -= n;
    }
}

uint16_t Archive::ReadWord()
{
    uint8_t b[2];
    ReadExactly(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t Archive::ReadDword()
{
    uint8_t b[4];
    ReadExactly(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

std::array<uint8_t, 16> Archive::ReadIdentifier()
{
    std::array<uint8_t, 16> id;
    ReadExactly(id.data(), id.size());
    return id;
}

int64_t Archive::ReadLength()
{
    uint8_t first = 0;
    ReadExactly(&first, 1);
    if (first < 0xFF)
        return first;
    // A length of 300 is stored as FF 2C 01: the first byte only says that a word follows.
    const uint16_t word = ReadWord();
    if (word < 0xFFFE)
        return word;
    if (word == 0xFFFE)
        return -1; // the tag of 2-byte characters
    return ReadDword();
}

std::string Archive::ReadStringA()
{
    int64_t length = ReadLength();
    const bool wide = length < 0;
    if (wide)
        length = ReadLength();
    // A second tag right after the first is not a length.
    if (length < 0)
        throw Exception(E_FAIL, "Bad text length", __FILE__, __LINE__);
    // Read in blocks, so that a length the medium does not hold ends in EndOfFile rather than
    // in one allocation of its size.
    const size_t total = size_t(length) * (wide ? 2 : 1);
    std::vector<uint8_t> bytes;
    while (bytes.size() < total)
    {
        const size_t at = bytes.size();
        bytes.resize(std::min(total, at + 65536));
        ReadExactly(bytes.data() + at, bytes.size() - at);
    }
    if (!wide)
        return std::string(bytes.begin(), bytes.end());
    // The length counts UTF-16 units, not characters, so a surrogate pair takes two.
    std::u16string text(size_t(length), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return Utf16ToUtf8(text);
}

ArchiveStream::ArchiveStream(ISequentialStream* stream) : m_stream(stream)
{
    // Thrown before AddRef, as the destructor does not run for an object whose constructor throws.
    if (!stream)
        throw Exception(E_POINTER, HResultText(E_POINTER), __FILE__, __LINE__);
    stream->AddRef();
}

ArchiveStream::~ArchiveStream()
{
    m_stream->Release();
}

size_t ArchiveStream::Read(void* buffer, size_t count)
{
    ULONG read = 0;
    const ULONG asked = ULONG(std::min<size_t>(count, 0x7FFFFFFF));
    const HRESULT hr = m_stream->Read(buffer, asked, &read);
    if (FAILED(hr))
        throw Exception(hr, HResultText(hr), __FILE__, __LINE__);
    // Never reports more than was asked, which ReadExactly needs for its pointer and remaining
    // count.
    return std::min<size_t>(read, asked);
}
} // namespace folidex
