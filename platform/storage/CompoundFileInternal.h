// The compound-file engine: the working state of one open file (directory tree, sector and mini
// sector allocation, stream chains) over the committed state on the medium, and the shadow
// commit that moves from one to the other with a single header write.
#pragma once

#include "platform/storage/FormatInternal.h"
#include "platform/storage/Interfaces.h"

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace pw::storage
{
/// One element of the working directory. Entry 0 is the root; its chain is the mini stream.
struct Element
{
    uint8_t type = kTypeUnused;
    std::u16string name;
    CLSID clsid;
    uint32_t stateBits = 0;
    FILETIME ctime;
    FILETIME mtime;
    uint64_t size = 0;
    /// Sectors holding the data, in order: mini sectors for a stream below the cut-off.
    std::vector<uint32_t> chain;
    uint32_t parent = kNoStream;
    /// The ids of the elements in a storage, in the format's order of their names (which differ).
    std::vector<uint32_t> children;
    /// Changes whenever the slot is destroyed, reused or reverted, so stale handles notice.
    uint64_t serial = 0;

    bool InMini() const { return type == kTypeStream && size < kMiniStreamCutoff; }
};

class CompoundFile
{
public:
    /// Reads the compound file on `bytes`. Damage throws StorageError (STG_E_INVALIDHEADER,
    /// STG_E_DOCFILECORRUPT, STG_E_READFAULT); nothing is allocated beyond what the medium holds.
    static std::shared_ptr<CompoundFile> Open(ComPtr<ILockBytes> bytes, bool writable, bool transacted);
    /// Writes an empty compound file (version 3) over whatever `bytes` holds.
    static std::shared_ptr<CompoundFile> Create(ComPtr<ILockBytes> bytes, bool transacted);
    /// Walks the file on `bytes` strictly; fills `problems` and throws StorageError on damage
    /// that stops the walk.
    static void Check(ILockBytes* bytes, std::string& problems);

    std::recursive_mutex& Mutex() { return m_mutex; }
    bool IsOpen() const { return m_open; }
    bool Writable() const { return m_writable; }
    bool Transacted() const { return m_transacted; }
    ILockBytes* Bytes() const { return m_bytes.Get(); }
    uint16_t MajorVersion() const { return m_header.majorVersion; }

    /// True when `id` still names the element a handle was made for.
    bool Alive(uint32_t id, uint64_t serial) const;
    Element& At(uint32_t id) { return m_entries[id]; }
    /// The child of storage `parent` called `name`, or kNoStream.
    uint32_t Find(uint32_t parent, const std::u16string& name) const;
    /// Adds an empty stream or storage; the name must be valid and free.
    uint32_t Add(uint32_t parent, const std::u16string& name, uint8_t type);
    /// Removes an element and everything under it, freeing their sectors.
    void Destroy(uint32_t id);
    void Rename(uint32_t id, const std::u16string& newName);
    /// True when `id` is `ancestor` or lies under it.
    bool IsWithin(uint32_t id, uint32_t ancestor) const;

    /// Reads up to `n` bytes of stream `id` at `pos`; returns how many (fewer at the end).
    size_t Read(uint32_t id, uint64_t pos, void* buffer, size_t n);
    /// Writes at `pos`, growing the stream; a gap before `pos` reads as zeros.
    void Write(uint32_t id, uint64_t pos, const void* data, size_t n);
    /// Grows (with zeros) or shrinks the stream.
    void SetSize(uint32_t id, uint64_t size);

    /// Writes the working state as the new committed state: changed data is already in sectors
    /// the committed state does not use; the directory, mini FAT, FAT and DIFAT sectors that
    /// changed go to such sectors too, then the medium is flushed, the header written, flushed.
    void Commit();
    /// Drops the working state and reads the committed one again.
    void Revert();
    /// The root was released: commits in direct mode, discards in transacted mode.
    void Close();

private:
    CompoundFile() = default;
    struct LoadResult;
    void Load(std::string* problems);
    /// Writes everything of the commit up to the header; returns the length the medium may be
    /// cut to once the header is durable (0: none).
    uint64_t CommitInner();
    void FlushHeader();

    uint32_t SectorSize() const { return m_header.SectorSize(); }
    uint64_t SectorOffset(uint32_t sector) const { return (uint64_t(sector) + 1) * SectorSize(); }
    void ReadBytes(uint64_t offset, void* buffer, size_t n, bool zeroPastEnd);
    void WriteBytes(uint64_t offset, const void* data, size_t n);
    /// Reads or writes whole sectors at `locations` (one sector of `bytes` each), in runs of
    /// adjacent sectors; `only` picks the sectors to write (all when empty).
    void ReadSectors(std::span<const uint32_t> locations, uint8_t* bytes);
    /// Reads the committed FAT from the sectors m_fatLocs names.
    void ReadFat(std::vector<uint32_t>& fat);
    /// Makes m_fat and m_dirBytes hold the committed FAT and directory, which the load does not
    /// keep; the commit compares with them.
    void HoldCommittedTables();
    void WriteSectors(const std::vector<uint32_t>& locations, const uint8_t* bytes,
                      const std::vector<uint8_t>& only);

    /// The position in the children of `parent` where `name` is or would go.
    size_t ChildPosition(uint32_t parent, const std::u16string& name) const;
    /// Puts `id`, whose name no other child of its parent has, among its parent's children.
    void InsertChild(uint32_t id);
    /// Takes `id` from its parent's children.
    void RemoveChild(uint32_t id);

    uint32_t AllocSector(uint32_t hint);
    void FreeSector(uint32_t sector);
    uint32_t AllocMini(uint32_t hint);
    void FreeMini(uint32_t sector);
    void ResizeChain(Element& e, uint64_t newSize);
    void ResizeBigChain(Element& e, size_t sectors);
    size_t ReadBig(Element& e, uint64_t pos, uint8_t* buffer, size_t n);
    void WriteBig(Element& e, uint64_t pos, const uint8_t* data, size_t n);
    void ReadMini(Element& e, uint64_t pos, uint8_t* buffer, size_t n);
    void WriteMini(Element& e, uint64_t pos, const uint8_t* data, size_t n);
    void WriteRange(Element& e, uint64_t pos, const uint8_t* data, size_t n);
    void ZeroRange(Element& e, uint64_t from, uint64_t to);
    uint64_t MaxStreamSize() const;

    std::recursive_mutex m_mutex;
    ComPtr<ILockBytes> m_bytes;
    bool m_writable = false;
    bool m_transacted = false;
    bool m_open = true;

    // Working state.
    std::vector<Element> m_entries;
    std::vector<uint32_t> m_freeEntries;
    enum : uint8_t
    {
        kWorking = 1,
        kCommitted = 2
    };
    std::vector<uint8_t> m_state;    // per sector: kWorking / kCommitted bits
    size_t m_freeScan = 0;           // no free sector below this index
    std::vector<uint8_t> m_miniUsed; // per mini sector
    size_t m_miniFreeScan = 0;
    uint64_t m_nextSerial = 1;

    // Committed state, as the medium holds it; m_fat and m_dirBytes only while
    // m_holdsCommittedTables.
    Header m_header;
    bool m_holdsCommittedTables = false;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_fatLocs;
    std::vector<uint32_t> m_difatLocs;
    std::vector<uint8_t> m_difatBytes;
    std::vector<uint32_t> m_dirChain;
    std::vector<uint8_t> m_dirBytes;
    std::vector<uint32_t> m_miniFatChain;
    std::vector<uint8_t> m_miniFatBytes;
    uint64_t m_committedSectors = 0;
};
} // namespace pw::storage
