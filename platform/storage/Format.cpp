// Reading and writing the header and directory entries, element-name rules and order.
#include "platform/storage/FormatInternal.h"

#include "platform/storage/LittleEndianInternal.h"
#include "platform/storage/StorageErrorInternal.h"

#include <cstring>
#include <ctime>

namespace pw::storage
{
// Converts the compound-file header and directory entries between bytes and structs, and defines
// how element names are checked and ordered. Both Parse methods throw on values they do not
// accept, while the Serialize methods zero the whole block first, so gaps and reserved bytes come
// out as 0. Integers are little-endian at fixed offsets, and callers must supply full blocks of
// 512 or 128 bytes. CompareElementNames folds case through UpperUnit, so names that differ only in
// the case of letters it maps count as equal.
Header Header::Parse(const uint8_t* b)
{
    if (std::memcmp(b, kSignature.data(), kSignature.size()) != 0)
        PW_BAD_HEADER("signature");
    Header h;
    h.minorVersion = GetLE16(b + 0x18);
    h.majorVersion = GetLE16(b + 0x1A);
    if (GetLE16(b + 0x1C) != 0xFFFE)
        PW_BAD_HEADER("byte order");
    h.sectorShift = GetLE16(b + 0x1E);
    h.miniSectorShift = GetLE16(b + 0x20);
    if (!((h.majorVersion == 3 && h.sectorShift == 9) || (h.majorVersion == 4 && h.sectorShift == 12)))
        PW_BAD_HEADER("version or sector shift");
    if (h.miniSectorShift != 6)
        PW_BAD_HEADER("mini sector shift");
    h.numDirSectors = GetLE32(b + 0x28);
    h.numFatSectors = GetLE32(b + 0x2C);
    h.firstDirSector = GetLE32(b + 0x30);
    h.transactionSignature = GetLE32(b + 0x34);
    h.miniStreamCutoff = GetLE32(b + 0x38);
    if (h.miniStreamCutoff != kMiniStreamCutoff)
        PW_BAD_HEADER("mini stream cut-off");
    h.firstMiniFatSector = GetLE32(b + 0x3C);
    h.numMiniFatSectors = GetLE32(b + 0x40);
    h.firstDifatSector = GetLE32(b + 0x44);
    h.numDifatSectors = GetLE32(b + 0x48);
    for (uint32_t i = 0; i < kHeaderFatSlots; ++i)
        h.fat[i] = GetLE32(b + 0x4C + 4 * i);
    return h;
}

void Header::Serialize(uint8_t* b) const
{
    std::memset(b, 0, kHeaderSize);
    std::memcpy(b, kSignature.data(), kSignature.size());
    PutLE16(b + 0x18, minorVersion);
    PutLE16(b + 0x1A, majorVersion);
    PutLE16(b + 0x1C, 0xFFFE);
    PutLE16(b + 0x1E, sectorShift);
    PutLE16(b + 0x20, miniSectorShift);
    // Version 3 stores 0 here whatever numDirSectors holds.
    PutLE32(b + 0x28, majorVersion == 3 ? 0 : numDirSectors);
    PutLE32(b + 0x2C, numFatSectors);
    PutLE32(b + 0x30, firstDirSector);
    PutLE32(b + 0x34, transactionSignature);
    PutLE32(b + 0x38, miniStreamCutoff);
    PutLE32(b + 0x3C, firstMiniFatSector);
    PutLE32(b + 0x40, numMiniFatSectors);
    PutLE32(b + 0x44, firstDifatSector);
    PutLE32(b + 0x48, numDifatSectors);
    for (uint32_t i = 0; i < kHeaderFatSlots; ++i)
        PutLE32(b + 0x4C + 4 * i, fat[i]);
}

namespace
{
// The first three fields are little-endian integers, while Data4 is a run of bytes copied in
// order.
void ReadGuid(const uint8_t* b, GUID& g)
{
    g.Data1 = GetLE32(b);
    g.Data2 = GetLE16(b + 4);
    g.Data3 = GetLE16(b + 6);
    std::memcpy(g.Data4, b + 8, 8);
}
void WriteGuid(uint8_t* b, const GUID& g)
{
    PutLE32(b, g.Data1);
    PutLE16(b + 4, g.Data2);
    PutLE16(b + 6, g.Data3);
    std::memcpy(b + 8, g.Data4, 8);
}
FILETIME ReadTime(const uint8_t* b)
{
    return FILETIME{GetLE32(b), GetLE32(b + 4)};
}
void WriteTime(uint8_t* b, const FILETIME& t)
{
    PutLE32(b, t.dwLowDateTime);
    PutLE32(b + 4, t.dwHighDateTime);
}
} // namespace

DirRecord DirRecord::Parse(const uint8_t* b, bool version3)
{
    DirRecord r;
    r.type = b[0x42];
    if (r.type != kTypeUnused && r.type != kTypeStorage && r.type != kTypeStream && r.type != kTypeRoot)
        PW_CORRUPT("directory entry type");
    // An unused entry comes back with the defaults, and its other bytes are not checked.
    if (r.type == kTypeUnused)
        return r;
    uint16_t nameBytes = GetLE16(b + 0x40);
    if (nameBytes > 64 || nameBytes % 2 != 0)
        PW_CORRUPT("directory entry name length");
    // The stored length counts the terminator: 10 bytes give 10 / 2 - 1 = 4 units, and the limit
    // of 64 gives 31. A length of 0 is handled apart, since the subtraction would wrap.
    size_t units = nameBytes ? nameBytes / 2 - 1 : 0;
    for (size_t i = 0; i < units; ++i)
    {
        char16_t c = char16_t(GetLE16(b + 2 * i));
        if (c == 0)
            break;
        r.name.push_back(c);
    }
    r.color = b[0x43];
    r.left = GetLE32(b + 0x44);
    r.right = GetLE32(b + 0x48);
    r.child = GetLE32(b + 0x4C);
    ReadGuid(b + 0x50, r.clsid);
    r.stateBits = GetLE32(b + 0x60);
    r.ctime = ReadTime(b + 0x64);
    r.mtime = ReadTime(b + 0x6C);
    r.startSector = GetLE32(b + 0x74);
    // Version 3 writers may leave junk in the high half of the size, which readers ignore.
    r.size = version3 ? GetLE32(b + 0x78) : GetLE64(b + 0x78);
    return r;
}

void DirRecord::Serialize(uint8_t* b) const
{
    std::memset(b, 0, kDirEntrySize);
    // Links are written even for an unused entry, since the zeros from memset would read as entry
    // 0 rather than kNoStream.
    PutLE32(b + 0x44, left);
    PutLE32(b + 0x48, right);
    PutLE32(b + 0x4C, child);
    if (type == kTypeUnused)
        return;
    // A longer name is cut to 31 units, which leaves the last two of the 64 name bytes zero as the
    // terminator.
    size_t units = name.size() < kMaxNameLength ? name.size() : kMaxNameLength;
    for (size_t i = 0; i < units; ++i)
        PutLE16(b + 2 * i, uint16_t(name[i]));
    PutLE16(b + 0x40, uint16_t((units + 1) * 2));
    b[0x42] = type;
    b[0x43] = color;
    WriteGuid(b + 0x50, clsid);
    PutLE32(b + 0x60, stateBits);
    WriteTime(b + 0x64, ctime);
    WriteTime(b + 0x6C, mtime);
    PutLE32(b + 0x74, startSector);
    PutLE64(b + 0x78, size);
}

bool IsValidElementName(const std::u16string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0)
            return false;
    return true;
}

namespace
{
// Simple upper-case mapping of the scripts names are written in (Latin, Greek, Cyrillic); other
// units compare as they are.
char16_t UpperUnit(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 0x20);
    if (c < 0xE0)
        return c;
    // 0xF7 is the division sign, which has no case; the letters around it lie 0x20 above their
    // capitals.
    if (c <= 0xFE)
        return c == 0xF7 ? c : char16_t(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F)
    {
        // Case pairs are neighbours here, but the capital is even in some runs and odd in others:
        // 0x101 becomes 0x100, while 0x13A becomes 0x139. Units in neither kind of run, such as
        // 0x138 and 0x149, stay unchanged.
        bool pairEvenOdd = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        bool pairOddEven = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (pairEvenOdd && (c & 1))
            return char16_t(c - 1);
        if (pairOddEven && !(c & 1))
            return char16_t(c - 1);
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return char16_t(c - 0x20);
    // Final sigma shares its capital with 0x3C3, so the two compare equal; subtracting 0x20 would
    // give 0x3A2 instead.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x430 && c <= 0x44F)
        return char16_t(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 0x50);
    return c;
}
} // namespace

int CompareElementNames(const std::u16string& a, const std::u16string& b)
{
    // Length decides before any letter, so "b" sorts before "aa".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = UpperUnit(a[i]), y = UpperUnit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// The default limit of 64 is above kMaxNameLength, so an overlong name stays too long for
// IsValidElementName instead of being cut to one that passes.
std::u16string NameFromPointer(const OLECHAR* p, size_t limit)
{
    std::u16string s;
    if (!p)
        return s;
    while (*p && s.size() < limit)
        s.push_back(*p++);
    return s;
}

FILETIME CurrentFileTime()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // FILETIME counts 100 ns ticks from 1601, which is 11644473600 seconds before the Unix epoch.
    // One second after the epoch gives 11644473601 * 10000000 = 116444736010000000, then split
    // into two 32-bit halves.
    uint64_t t = (uint64_t(ts.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
    return FILETIME{DWORD(t), DWORD(t >> 32)};
}
} // namespace pw::storage
