// On-disk layout of compound files: special sector numbers, the header and directory entries,
// and the element-name rules (length, forbidden characters, the format's name order).
#pragma once

#include "platform/win/Types.h"

#include <array>
#include <cstdint>
#include <string>

namespace pw::storage
{
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kHeaderFatSlots = 109;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kDirEntrySize = 128;
constexpr size_t kMaxNameLength = 31;

constexpr std::array<uint8_t, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Directory entry object types.
constexpr uint8_t kTypeUnused = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

/// The 512-byte header (offsets in the trailing comments).
struct Header
{
    // signature                                  // 0x00, 8
    // clsid (zero)                               // 0x08, 16
    uint16_t minorVersion = 0x003E; // 0x18, 2
    uint16_t majorVersion = 3;      // 0x1A, 2
    // byte order 0xFFFE                          // 0x1C, 2
    uint16_t sectorShift = 9;     // 0x1E, 2
    uint16_t miniSectorShift = 6; // 0x20, 2
    // reserved                                   // 0x22, 6
    uint32_t numDirSectors = 0;                    // 0x28, 4 (zero in version 3)
    uint32_t numFatSectors = 0;                    // 0x2C, 4
    uint32_t firstDirSector = kEndOfChain;         // 0x30, 4
    uint32_t transactionSignature = 0;             // 0x34, 4
    uint32_t miniStreamCutoff = kMiniStreamCutoff; // 0x38, 4
    uint32_t firstMiniFatSector = kEndOfChain;     // 0x3C, 4
    uint32_t numMiniFatSectors = 0;                // 0x40, 4
    uint32_t firstDifatSector = kEndOfChain;       // 0x44, 4
    uint32_t numDifatSectors = 0;                  // 0x48, 4
    std::array<uint32_t, kHeaderFatSlots> fat{};   // 0x4C, 436

    /// Reads the fields; a wrong signature, byte order, version, sector shift or cut-off throws
    /// STG_E_INVALIDHEADER.
    static Header Parse(const uint8_t* bytes);
    void Serialize(uint8_t* bytes) const;
    uint32_t SectorSize() const { return 1u << sectorShift; }
};

/// One 128-byte directory entry.
struct DirRecord
{
    std::u16string name;                // 0x00, 64 (UTF-16LE with terminator)
                                        // 0x40, 2 name length in bytes with terminator
    uint8_t type = kTypeUnused;         // 0x42, 1
    uint8_t color = kBlack;             // 0x43, 1
    uint32_t left = kNoStream;          // 0x44, 4
    uint32_t right = kNoStream;         // 0x48, 4
    uint32_t child = kNoStream;         // 0x4C, 4
    CLSID clsid;                        // 0x50, 16
    uint32_t stateBits = 0;             // 0x60, 4
    FILETIME ctime;                     // 0x64, 8
    FILETIME mtime;                     // 0x6C, 8
    uint32_t startSector = kEndOfChain; // 0x74, 4
    uint64_t size = 0;                  // 0x78, 8 (version 3: low 32 bits only)

    /// Reads one entry; a bad name length or type throws STG_E_DOCFILECORRUPT.
    static DirRecord Parse(const uint8_t* bytes, bool version3);
    void Serialize(uint8_t* bytes) const;
};

/// True when `name` may name an element: 1 to 31 units, none of '/', '\\', ':', '!' or NUL.
bool IsValidElementName(const std::u16string& name);

/// The format's order of sibling names: shorter first, then unit by unit after upper-casing.
int CompareElementNames(const std::u16string& a, const std::u16string& b);

/// The null-terminated text at `p` (null gives an empty text), read at most `limit` units far.
std::u16string NameFromPointer(const OLECHAR* p, size_t limit = 64);

/// The current time as a FILETIME.
FILETIME CurrentFileTime();
} // namespace pw::storage
