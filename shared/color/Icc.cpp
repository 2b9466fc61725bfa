// The ICC walk, the text tags and the two byte sources.
#include "shared/color/Icc.h"

#include "platform/win/Files.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "platform/win/Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

namespace
{
uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t Be16(const uint8_t* p)
{
    return uint16_t(uint16_t(p[0]) << 8 | p[1]);
}

// Reads `length` bytes at `offset` into `out`: the reader's own bytes when it has them, else a
// buffer of ours that `holder` keeps.
int ReadBlock(jvx::iccReader& reader, uint32_t offset, uint32_t length, const uint8_t*& out,
              std::unique_ptr<uint8_t[]>& holder)
{
    // A null pointer asks for the reader's own bytes: iccMemoryReader answers with a pointer into
    // its data, iccFileReader with iccNeedBuffer, which leads to the second read below.
    const uint8_t* p = nullptr;
    int rc = reader.read(offset, p, length);
    if (rc == jvx::iccOk)
    {
        out = p;
        return rc;
    }
    if (rc != jvx::iccNeedBuffer)
        return rc;
    holder.reset(new uint8_t[length ? length : 1]); // throws std::bad_alloc
    p = holder.get();
    rc = reader.read(offset, p, length);
    if (rc != jvx::iccOk)
    {
        holder.reset();
        return rc;
    }
    out = holder.get();
    return rc;
}

bool InList(const uint32_t* list, uint32_t value)
{
    // Zero ends the list, so a value of 0 never matches.
    for (; *list; ++list)
        if (*list == value)
            return true;
    return false;
}

// UTF-16 units as stored: big-endian unless a byte-order mark says otherwise.
std::u16string Utf16Units(const uint8_t* p, uint32_t units)
{
    std::u16string out;
    bool little = false;
    // The mark takes one of the counted units and is not part of the text: FF FE 41 00 with units
    // 2 gives the single character "A".
    if (units > 0 && p[0] == 0xFF && p[1] == 0xFE)
    {
        little = true;
        p += 2;
        --units;
    }
    else if (units > 0 && p[0] == 0xFE && p[1] == 0xFF)
    {
        p += 2;
        --units;
    }
    out.reserve(units);
    for (uint32_t i = 0; i < units; ++i, p += 2)
        out.push_back(little ? char16_t(p[0] | p[1] << 8) : char16_t(p[0] << 8 | p[1]));
    return out;
}
} // namespace

int iccParse(jvx::iccReader& reader, jvx::iccReadFn& fn)
{
    uint8_t header[128];
    // A non-null pointer makes either reader fill the local array, so no holder is needed here.
    const uint8_t* h = header;
    int rc = reader.read(0, h, 128);
    // Only a missing header means "not a profile"; data that ends later is reported as
    // iccEndOfData.
    if (rc == jvx::iccEndOfData)
        return jvx::iccNotProfile;
    if (rc != jvx::iccOk)
        return rc;
    if (Be32(h + 36) != IccSig("acsp"))
        return jvx::iccNotProfile;
    // Tags are checked against the size the header declares. If the real data is shorter, the
    // reader itself reports iccEndOfData.
    const uint32_t declared = Be32(h);
    if ((rc = fn.header(h)) != 0)
        return rc;

    uint8_t countBytes[4];
    const uint8_t* c = countBytes;
    if ((rc = reader.read(128, c, 4)) != jvx::iccOk)
        return rc;
    const uint32_t count = Be32(c);
    // Checked before the multiplication below: 5000 entries of 12 bytes are 60000 bytes, so count
    // * 12 cannot overflow.
    if (count > IccMaxTags)
        return jvx::iccMalformed;

    std::unique_ptr<uint8_t[]> directoryHolder;
    const uint8_t* directory = nullptr;
    if ((rc = ReadBlock(reader, 132, count * 12, directory, directoryHolder)) != jvx::iccOk)
        return rc;

    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = directory + size_t(i) * 12;
        // With 1000 bytes declared, a tag at offset 996 with size 8 is refused, since only 4 bytes
        // remain. The minimum size of 8 lets iccDecodeText read the type signature and skip the
        // four bytes after it.
        const uint32_t signature = Be32(entry), offset = Be32(entry + 4), size = Be32(entry + 8);
        // Subtract, never add: offset + size may pass 2^32.
        if (offset >= declared || declared - offset < size || offset % 4 != 0 || size < 8)
            return jvx::iccMalformed;
        // The first call passes no data, so a skipped tag costs no read or allocation, and its
        // size is not held to the limit below.
        rc = fn.tag(signature, nullptr, size);
        if (rc == jvx::iccSkip)
            continue;
        if (rc != 0)
            return rc;
        if (size >= IccMaxTagSize)
            return jvx::iccMalformed;
        std::unique_ptr<uint8_t[]> holder;
        const uint8_t* bytes = nullptr;
        if ((rc = ReadBlock(reader, offset, size, bytes, holder)) != jvx::iccOk)
            return rc;
        rc = fn.tag(signature, bytes, size);
        if (rc != 0 && rc != jvx::iccSkip)
            return rc;
    }
    return jvx::iccOk;
}

int iccDecodeText(const uint8_t* data, uint32_t size, IccText& text)
{
    if (size <= 7)
        return jvx::iccMalformed;
    const uint32_t type = Be32(data);
    if (type == IccSig("text"))
    {
        text = {};
        if (size == 8)
            return jvx::iccOk;
        // The closing zero is optional here: a tag of 12 bytes holding "abc" and a zero gives
        // length 4, then 3.
        uint32_t length = size - 8;
        if (data[size - 1] == 0)
            --length;
        text.ascii.assign(reinterpret_cast<const char*>(data + 8), length);
        return jvx::iccOk;
    }
    if (type != IccSig("desc"))
        return jvx::iccNotHandled; // 'mluc' and everything else
    if (size < 23)
        return jvx::iccMalformed;
    // The count n includes the closing zero. The fixed fields take 23 bytes: 12 before the ASCII
    // text and 11 after it, so a tag of 30 bytes allows n up to 7.
    const uint32_t n = Be32(data + 8);
    if (n > 0xFFFFFFFFu - 23 || n > size - 23)
        return jvx::iccMalformed;
    // Decoding goes into a local, so a malformed 'desc' tag leaves the caller's text unchanged.
    IccText out;
    if (n > 0)
    {
        if (data[12 + n - 1] != 0)
            return jvx::iccMalformed;
        out.ascii.assign(reinterpret_cast<const char*>(data + 12), n - 1);
    }
    // After the ASCII part: language code (4), Unicode count (4), 2m bytes, script code (2),
    // script count (1), script text. n + 23 <= size, so these reads stay inside the tag.
    const uint8_t* u = data + 12 + n;
    const uint32_t m = Be32(u + 4);
    if (m >= 0x80000000u)
        return jvx::iccMalformed;
    // Summed in 64 bits because 2 * m alone can come close to 2^32, and adding n + 23 could then
    // wrap and pass the check.
    const uint64_t afterUnicode = uint64_t(n) + 23 + 2 * uint64_t(m);
    if (afterUnicode > size)
        return jvx::iccMalformed;
    const uint8_t* units = u + 8;
    if (m > 0)
    {
        // The last unit must be zero and is left out of the text. With m = 1 the text is empty but
        // hasUnicode is still set.
        if (units[2 * (m - 1)] != 0 || units[2 * (m - 1) + 1] != 0)
            return jvx::iccMalformed;
        out.unicode = Utf16Units(units, m - 1);
        out.hasUnicode = true;
    }
    // This is byte n + 20 + 2m of the tag; the script code and count end at afterUnicode, which is
    // already known to lie inside.
    const uint8_t* s = units + 2 * size_t(m);
    out.scriptCode = Be16(s);
    const uint32_t k = s[2];
    if (afterUnicode + k > size)
        return jvx::iccMalformed;
    // Unlike the two texts before it, the script text may lack its closing zero; one is dropped if
    // present.
    if (k > 0)
        out.script.assign(reinterpret_cast<const char*>(s + 3), s[3 + k - 1] == 0 ? k - 1 : k);
    text = std::move(out);
    return jvx::iccOk;
}

int iccReadDesc::header(const uint8_t* bytes)
{
    // Stored before the lists are consulted, so the caller can still see the class and colour
    // space of a refused profile.
    deviceClass = Be32(bytes + 12);
    colorSpace = Be32(bytes + 16);
    if (m_classes && !InList(m_classes, deviceClass))
        return jvx::iccStop;
    if (m_spaces && !InList(m_spaces, colorSpace))
        return jvx::iccStop;
    return jvx::iccOk;
}

int iccReadDesc::tag(uint32_t signature, const uint8_t* data, uint32_t size)
{
    bool* seen = nullptr;
    std::string* target = nullptr;
    switch (signature)
    {
    case IccSig("desc"):
        seen = &seenDescription, target = &description;
        break;
    case IccSig("dmnd"):
        seen = &seenManufacturer, target = &manufacturer;
        break;
    case IccSig("dmdd"):
        seen = &seenModel, target = &model;
        break;
    case IccSig("cprt"):
        seen = &seenCopyright, target = &copyright;
        break;
    default:
        // The walk stops at the first other tag after all four were seen. If none follows them,
        // iccParse runs to its end and returns iccOk instead of iccStop.
        return seenDescription && seenManufacturer && seenModel && seenCopyright ? jvx::iccStop
                                                                                 : jvx::iccSkip;
    }
    // This is the asking call: "seen" means the directory lists the tag, even if its text later
    // proves undecodable.
    if (!data)
    {
        *seen = true;
        return jvx::iccOk;
    }
    IccText text;
    if (iccDecodeText(data, size, text) != jvx::iccOk)
        return jvx::iccOk; // an undecodable text stays empty
    // The ASCII part wins; the Unicode part serves only when the ASCII part is empty.
    if (!text.ascii.empty())
        *target = text.ascii;
    else if (text.hasUnicode)
        *target = Utf16ToAnsi(text.unicode);
    return jvx::iccOk;
}

iccFileReader::~iccFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool iccFileReader::open(const std::u16string& path)
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        // Cleared at once, so that if the path conversion throws, the destructor does not close
        // the same descriptor again.
        m_fd = -1;
    }
    m_fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
    {
        m_error = Win32ErrorFromErrno(errno);
        return false;
    }
    return true;
}

int iccFileReader::read(uint32_t offset, const uint8_t*& buffer, uint32_t length)
{
    // A file has no bytes in memory to point at, so the caller must bring the buffer.
    if (!buffer)
        return jvx::iccNeedBuffer;
    if (m_fd < 0)
    {
        m_error = ERROR_INVALID_HANDLE;
        return jvx::iccIoError;
    }
    uint8_t* out = const_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length)
    {
        // pread may deliver fewer bytes than asked, hence the loop. It takes an explicit offset,
        // so reads do not depend on a file position or on their order.
        const ssize_t got = ::pread(m_fd, out + done, length - done, off_t(offset) + off_t(done));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            m_error = Win32ErrorFromErrno(errno);
            return jvx::iccIoError;
        }
        // The file ended before `length` bytes arrived. A request for 0 bytes never gets here and
        // succeeds.
        if (got == 0)
        {
            m_error = ERROR_HANDLE_EOF;
            return jvx::iccEndOfData;
        }
        done += size_t(got);
    }
    return jvx::iccOk;
}

int iccMemoryReader::read(uint32_t offset, const uint8_t*& buffer, uint32_t length)
{
    // Written as a subtraction so that a large offset plus length cannot wrap. An empty read
    // exactly at the end is allowed.
    if (offset > m_size || m_size - offset < length)
        return jvx::iccEndOfData;
    // The pointer leads into the memory given to the constructor, which is not copied and must
    // outlive its users.
    if (!buffer)
        buffer = m_data + offset;
    else if (length)
        std::copy(m_data + offset, m_data + offset + length, const_cast<uint8_t*>(buffer));
    return jvx::iccOk;
}
