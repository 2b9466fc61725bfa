// Reading a compound file: header, DIFAT, FAT, directory, mini FAT and every chain, each count,
// offset and link checked before use; the strict walk behind ValidateCompoundFile.
#include "platform/storage/CompoundFileInternal.h"

#include "platform/storage/LittleEndianInternal.h"
#include "platform/storage/LockBytesInternal.h"
#include "platform/storage/StorageErrorInternal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace pw::storage
{
namespace
{
// The directory is parsed through a buffer of this many bytes, not read whole.
constexpr size_t kDirWindowBytes = 64 * 1024;

// What the walk of the directory tree needs of an entry.
struct EntryLinks
{
    // The links are directory entry numbers. `left` and `right` join siblings and `child` is the
    // top of the tree of a storage's own children; kNoStream stands for no link.
    uint32_t left;
    uint32_t right;
    uint32_t child;
    // For the root and for streams of at least kMiniStreamCutoff bytes this is a sector number to
    // follow in the FAT; for smaller streams it is a mini sector number to follow in the mini FAT.
    uint32_t start;
    uint64_t size;
    uint8_t type;
};

// Follows a chain through `table`, claiming each link in `claimed` so that a loop or a sector
// shared by two chains is found. `limit` is the number of existing units.
void Walk(const std::vector<uint32_t>& table, uint32_t start, std::vector<uint8_t>& claimed, size_t limit,
          std::vector<uint32_t>& out, const char* what)
{
    // A start of kEndOfChain gives an empty `out` and no error, so a caller that needs data must
    // compare the chain's length with the size it expects.
    uint32_t s = start;
    while (s != kEndOfChain)
    {
        if (s > kMaxRegSect)
            PW_CORRUPT(std::string(what) + ": bad link in chain");
        // Both bounds are needed: `claimed` has `limit` entries, while the table may be shorter or
        // longer than that, and the lines below index both.
        if (s >= limit || s >= table.size())
            PW_CORRUPT(std::string(what) + ": chain runs past the end");
        // This test is also what ends the walk on a loop. Each step claims a new unit, so there
        // can be no more than `limit` steps. With the links 3 -> 7 -> 3, the second visit to 3
        // throws.
        if (claimed[s])
            PW_CORRUPT(std::string(what) + ": chain loops or shares a sector");
        claimed[s] = 1;
        out.push_back(s);
        s = table[s];
    }
}

void Note(std::string* problems, const std::string& text)
{
    // A null `problems` means an ordinary load. Load tests the pointer before it calls, so that
    // message strings are not built for nothing.
    if (problems)
        problems->append(text).append("\n");
}
} // namespace

// Fills the buffer in pieces of at most 1 GiB, because ReadAt takes a 32-bit count. With
// `zeroPastEnd` a short read counts as success: if 200 of 512 bytes arrive, the other 312 are set
// to zero.
void CompoundFile::ReadBytes(uint64_t offset, void* buffer, size_t n, bool zeroPastEnd)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (n > 0)
    {
        ULONG chunk = ULONG(std::min<size_t>(n, 1u << 30));
        ULONG got = 0;
        ULARGE_INTEGER at;
        at.QuadPart = offset;
        HRESULT hr = m_bytes->ReadAt(at, p, chunk, &got);
        // Whatever code the medium gives, a failed read is reported as STG_E_READFAULT. WriteBytes
        // differs and passes the medium's own code on.
        if (FAILED(hr))
            ThrowStorage(STG_E_READFAULT, __LINE__, "read failed");
        if (got < chunk)
        {
            if (!zeroPastEnd)
                ThrowStorage(STG_E_READFAULT, __LINE__, "file is shorter than its structure");
            std::memset(p + got, 0, chunk - got);
        }
        p += chunk;
        offset += chunk;
        n -= chunk;
    }
}

void CompoundFile::WriteBytes(uint64_t offset, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0)
    {
        ULONG chunk = ULONG(std::min<size_t>(n, 1u << 30));
        ULONG put = 0;
        ULARGE_INTEGER at;
        at.QuadPart = offset;
        HRESULT hr = m_bytes->WriteAt(at, p, chunk, &put);
        if (FAILED(hr))
            ThrowStorage(hr, __LINE__, "write failed");
        // A medium may report success and still take fewer bytes than asked; going on would leave
        // a hole in the data, so that counts as a failure too.
        if (put != chunk)
            ThrowStorage(STG_E_WRITEFAULT, __LINE__, "short write");
        p += chunk;
        offset += chunk;
        n -= chunk;
    }
}

// Joins neighbouring sector numbers into one read. Locations 5, 6, 7, 9 give a read of three
// sectors and one of a single sector. `bytes` needs room for every location, in list order.
void CompoundFile::ReadSectors(std::span<const uint32_t> locations, uint8_t* bytes)
{
    const uint32_t ss = SectorSize();
    for (size_t k = 0; k < locations.size();)
    {
        size_t run = 1;
        while (k + run < locations.size() && locations[k + run] == locations[k] + run)
            ++run;
        // Zeros past the end are accepted since the last sector of the file may be cut short.
        ReadBytes(SectorOffset(locations[k]), bytes + k * ss, run * ss, true);
        k += run;
    }
}

// `only` is either empty, which writes every sector, or has one flag per location. `bytes` is laid
// out for all locations, the skipped ones included. Locations 5, 6, 7 with flags 1, 0, 1 give two
// writes of one sector each, as a skipped sector ends the run.
void CompoundFile::WriteSectors(const std::vector<uint32_t>& locations, const uint8_t* bytes,
                                const std::vector<uint8_t>& only)
{
    const uint32_t ss = SectorSize();
    for (size_t k = 0; k < locations.size();)
    {
        if (!only.empty() && !only[k])
        {
            ++k;
            continue;
        }
        size_t run = 1;
        while (k + run < locations.size() && locations[k + run] == locations[k] + run &&
               (only.empty() || only[k + run]))
            ++run;
        WriteBytes(SectorOffset(locations[k]), bytes + k * ss, run * ss);
        k += run;
    }
}

// Damage that makes the structure unusable throws whether or not `problems` is given. Deviations
// that can be lived with, such as wrong counts or unreferenced sectors, are tolerated in silence
// when it is null and noted when it is not.
void CompoundFile::Load(std::string* problems)
{
    // Tables held from an earlier state must go, and the flag with them: if it stayed set,
    // HoldCommittedTables would return at once and the commit would work from the old contents.
    m_fat = {};
    m_dirBytes = {};
    m_holdsCommittedTables = false;
    uint64_t fileSize = 0;
    HRESULT hr = LockBytesSize(m_bytes.Get(), fileSize);
    if (FAILED(hr))
        ThrowStorage(STG_E_READFAULT, __LINE__, "size of the medium");
    if (fileSize < kHeaderSize)
        PW_BAD_HEADER("shorter than a header");
    uint8_t raw[kHeaderSize];
    ReadBytes(0, raw, kHeaderSize, false);
    m_header = Header::Parse(raw);
    const uint32_t ss = SectorSize();
    const uint32_t perSector = ss / 4;
    const bool v3 = m_header.majorVersion == 3;
    // The header takes up one whole sector, which may be larger than kHeaderSize. This check also
    // keeps the subtraction in the sector count below from wrapping.
    if (fileSize < ss)
        PW_CORRUPT("file ends inside the header sector");
    // Sectors that exist; a last sector cut short reads with zeros after the end.
    const uint64_t fileSectors64 = (fileSize - ss + ss - 1) / ss;
    // With 512-byte sectors, a file of 1536 bytes has two sectors after the header and one of 1537
    // has three, the last holding a single byte. The cap keeps every sector number below
    // kMaxRegSect.
    const size_t fileSectors = size_t(std::min<uint64_t>(fileSectors64, kMaxRegSect));
    // One claim table serves the DIFAT, the FAT, the directory, the mini FAT and all big chains,
    // so a sector used by two of them is found whichever comes first. At the end it turns into
    // m_state.
    std::vector<uint8_t> claimed(fileSectors, 0);

    // FAT sector locations from the header and the DIFAT chain.
    const uint32_t numFat = m_header.numFatSectors;
    // Besides catching a bad header, this bounds the memory for the FAT by the size of the file,
    // whatever count the header gives.
    if (numFat > fileSectors)
        PW_CORRUPT("more FAT sectors than the file holds");
    m_fatLocs.clear();
    m_difatLocs.clear();
    m_difatBytes.clear();
    for (uint32_t i = 0; i < kHeaderFatSlots && m_fatLocs.size() < numFat; ++i)
        m_fatLocs.push_back(m_header.fat[i]);
    uint32_t difat = m_header.firstDifatSector;
    std::vector<uint8_t> sector(ss);
    // The loop is driven by the FAT sector count, not by the end of the chain. If the header's own
    // slots list every FAT sector, no DIFAT sector is read. Each sector read adds at least one
    // location.
    while (m_fatLocs.size() < numFat)
    {
        if (difat > kMaxRegSect || difat >= fileSectors)
            PW_CORRUPT("DIFAT chain ends before every FAT sector is listed");
        if (claimed[difat])
            PW_CORRUPT("DIFAT chain loops");
        claimed[difat] = 1;
        m_difatLocs.push_back(difat);
        ReadBytes(SectorOffset(difat), sector.data(), ss, true);
        m_difatBytes.insert(m_difatBytes.end(), sector.begin(), sector.end());
        // The last four bytes of a DIFAT sector link to the next one and are no FAT location. A
        // 512-byte sector has 128 values, so it lists up to 127 locations.
        for (uint32_t i = 0; i + 1 < perSector && m_fatLocs.size() < numFat; ++i)
            m_fatLocs.push_back(GetLE32(sector.data() + 4 * i));
        difat = GetLE32(sector.data() + ss - 4);
    }
    if (problems && m_difatLocs.size() != m_header.numDifatSectors)
        Note(problems, "DIFAT sector count in the header differs from the chain");

    for (uint32_t loc : m_fatLocs)
    {
        // Locations were collected unchecked from the header and the DIFAT. They must all pass
        // here before ReadFat turns them into file offsets.
        if (loc >= fileSectors)
            PW_CORRUPT("FAT sector past the end of the file");
        // DIFAT sectors are claimed already, so this also stops a sector listed as both DIFAT and
        // FAT.
        if (claimed[loc])
            PW_CORRUPT("FAT sector listed twice");
        claimed[loc] = 1;
    }
    // The FAT and the directory are read for the walk alone: the commit, their one other user,
    // reads them again when it comes (HoldCommittedTables).
    std::vector<uint32_t> fat;
    ReadFat(fat);

    // Directory.
    m_dirChain.clear();
    Walk(fat, m_header.firstDirSector, claimed, fileSectors, m_dirChain, "directory");
    // Happens when the header's first directory sector is kEndOfChain. Entry 0 is used without
    // further checks below, so at least one sector must exist.
    if (m_dirChain.empty())
        PW_CORRUPT("no directory");
    // Every entry is checked and parsed in order, a window of sectors at a time: the name, class,
    // state bits and times go to the entry's element (kept only if the tree reaches it), the
    // type, links, start and size to `links` for the walk below.
    const size_t entriesPerSector = ss / kDirEntrySize;
    const size_t entryCount = m_dirChain.size() * entriesPerSector;
    std::vector<Element> entries(entryCount);
    std::vector<EntryLinks> links(entryCount);
    {
        // The window is 128 sectors of 512 bytes or 16 of 4096. It is at least one sector, and no
        // larger than the directory itself.
        const size_t window = std::min<size_t>(m_dirChain.size(), std::max<size_t>(1, kDirWindowBytes / ss));
        std::vector<uint8_t> bytes(window * ss);
        for (size_t first = 0; first < m_dirChain.size(); first += window)
        {
            const size_t count = std::min(window, m_dirChain.size() - first);
            ReadSectors(std::span(m_dirChain).subspan(first, count), bytes.data());
            for (size_t k = 0; k < count * entriesPerSector; ++k)
            {
                DirRecord r = DirRecord::Parse(bytes.data() + k * kDirEntrySize, v3);
                // An entry's number is its position in the whole directory, as the tree links use
                // it. With 512-byte sectors and 128-byte entries, entry 5 of the window that
                // starts at sector 128 is number 128 * 4 + 5 = 517.
                const size_t i = first * entriesPerSector + k;
                links[i] = EntryLinks{r.left, r.right, r.child, r.startSector, r.size, r.type};
                if (r.type == kTypeUnused)
                    continue;
                // The type is left alone here and set only when the tree walk reaches the entry.
                Element& e = entries[i];
                e.name = std::move(r.name);
                e.clsid = r.clsid;
                e.stateBits = r.stateBits;
                e.ctime = r.ctime;
                e.mtime = r.mtime;
            }
        }
    }
    if (links[0].type != kTypeRoot)
        PW_CORRUPT("first directory entry is not the root");
    // Version 3 headers do not keep a count of directory sectors, so there is nothing to compare.
    if (problems && !v3 && m_header.numDirSectors != m_dirChain.size())
        Note(problems, "directory sector count in the header differs from the chain");

    // Mini FAT and mini stream.
    m_miniFatChain.clear();
    // Either field can announce a mini FAT. A count above zero with a start of kEndOfChain gives
    // an empty chain, which shows up only as a noted difference.
    if (m_header.numMiniFatSectors > 0 || m_header.firstMiniFatSector != kEndOfChain)
        Walk(fat, m_header.firstMiniFatSector, claimed, fileSectors, m_miniFatChain, "mini FAT");
    if (problems && m_miniFatChain.size() != m_header.numMiniFatSectors)
        Note(problems, "mini FAT sector count in the header differs from the chain");
    m_miniFatBytes.assign(m_miniFatChain.size() * size_t(ss), 0);
    ReadSectors(m_miniFatChain, m_miniFatBytes.data());
    std::vector<uint32_t> miniFat(m_miniFatBytes.size() / 4);
    for (size_t i = 0; i < miniFat.size(); ++i)
        miniFat[i] = GetLE32(m_miniFatBytes.data() + 4 * i);

    // Gives an element its chain of ordinary sectors: the mini stream for the root, the data for a
    // big stream. A size of 5000 with 512-byte sectors needs 10. A chain of 9 throws; one of 12 is
    // cut to 10. With size 0 the start is not looked at.
    auto takeBig = [&](Element& e, uint32_t start, uint64_t size, const char* what)
    {
        // Room for the sectors the size needs, but never for more than the file holds.
        const uint64_t need = (size + ss - 1) / ss;
        std::vector<uint32_t> chain;
        chain.reserve(size_t(std::min<uint64_t>(need, fileSectors)));
        if (size > 0)
            Walk(fat, start, claimed, fileSectors, chain, what);
        if (chain.size() < need)
            PW_CORRUPT(std::string(what) + ": size larger than its chain");
        if (problems && chain.size() > need)
            Note(problems, std::string(what) + ": chain longer than its size");
        // The sectors cut off stay claimed though no element lists them, so they end up committed
        // but not in use.
        chain.resize(size_t(need));
        e.chain = std::move(chain);
    };
    Element& root = entries[0];
    root.type = kTypeRoot;
    root.size = links[0].size;
    takeBig(root, links[0].start, root.size, "mini stream");
    // The limit for mini chains comes from the root's size and not from the length of the mini
    // FAT. takeBig has just made sure that the root's chain covers that size, so each mini sector
    // accepted below has a real sector behind it.
    const size_t miniSectors = size_t((root.size + kMiniSectorSize - 1) / kMiniSectorSize);
    std::vector<uint8_t> miniClaimed(miniSectors, 0);

    // The directory tree, walked without recursion; each entry may be reached once.
    std::vector<uint8_t> reached(entryCount, 0);
    // Marking the root beforehand makes a link back to entry 0 fail like any other second visit.
    reached[0] = 1;
    // Storages still to be walked. The order in which they are taken does not matter, since each
    // one fills only its own list of children.
    std::vector<uint32_t> storages{0};
    while (!storages.empty())
    {
        uint32_t parent = storages.back();
        storages.pop_back();
        // In-order walk of the sibling tree under `parent`, so the name order can be checked.
        std::vector<uint32_t> stack;
        uint32_t node = links[parent].child;
        const std::u16string* previous = nullptr;
        bool unordered = false;
        // Must run on each link before it is used as an index. It marks the entry at once, before
        // the entry is pushed, so an entry enters the stack only once and the walk ends on damaged
        // trees too.
        auto visit = [&](uint32_t id)
        {
            if (id >= entryCount)
                PW_CORRUPT("sibling link out of range");
            if (reached[id])
                PW_CORRUPT("directory tree has a cycle or a shared entry");
            if (links[id].type != kTypeStorage && links[id].type != kTypeStream)
                PW_CORRUPT("tree links to an unused or root entry");
            reached[id] = 1;
        };
        if (node != kNoStream)
            visit(node);
        while (node != kNoStream || !stack.empty())
        {
            // Goes down the left links to the first name of this subtree, keeping the entries
            // passed on the stack. They are popped later, each after everything to its left.
            while (node != kNoStream)
            {
                stack.push_back(node);
                node = links[node].left;
                if (node != kNoStream)
                    visit(node);
            }
            uint32_t id = stack.back();
            stack.pop_back();
            const EntryLinks& r = links[id];
            Element& e = entries[id];
            // `previous` points into `entries`, which keeps its size during the walk, so the
            // pointer stays valid.
            if (problems && previous && CompareElementNames(*previous, e.name) >= 0)
                Note(problems, "siblings out of name order");
            previous = &e.name;
            e.type = r.type;
            e.parent = parent;
            // A tree in name order gives the children in order; any other is sorted below.
            std::vector<uint32_t>& siblings = entries[parent].children;
            if (!siblings.empty())
            {
                // Each child is compared only with the one added just before it. That finds equal
                // names when the tree is in order; for a disordered tree the check is repeated
                // after the sort.
                const int order = CompareElementNames(entries[siblings.back()].name, e.name);
                if (order == 0)
                    PW_CORRUPT("two elements of one name in a storage");
                unordered = unordered || order > 0;
            }
            siblings.push_back(id);
            if (r.type == kTypeStorage)
                storages.push_back(id);
            else
            {
                if (problems && r.child != kNoStream)
                    Note(problems, "stream entry has a child");
                e.size = r.size;
                // Small streams live in the mini stream, so their start and links are checked
                // against the mini FAT and `miniClaimed`, not the sector claims. With 64-byte mini
                // sectors, a stream of 100 bytes needs two.
                if (e.size < kMiniStreamCutoff)
                {
                    const uint64_t need = (e.size + kMiniSectorSize - 1) / kMiniSectorSize;
                    std::vector<uint32_t> chain;
                    chain.reserve(size_t(std::min<uint64_t>(need, miniSectors)));
                    if (e.size > 0)
                        Walk(miniFat, r.start, miniClaimed, miniSectors, chain, "mini stream chain");
                    if (chain.size() < need)
                        PW_CORRUPT("stream size larger than its mini chain");
                    if (problems && chain.size() > need)
                        Note(problems, "mini chain longer than its size");
                    chain.resize(size_t(need));
                    e.chain = std::move(chain);
                }
                else
                    takeBig(e, r.start, e.size, "stream");
            }
            // The right subtree comes after the entry itself. The next round goes down its left
            // side first.
            node = r.right;
            if (node != kNoStream)
                visit(node);
        }
        if (unordered)
        {
            std::vector<uint32_t>& siblings = entries[parent].children;
            std::sort(siblings.begin(), siblings.end(),
                      [&](uint32_t a, uint32_t b)
                      { return CompareElementNames(entries[a].name, entries[b].name) < 0; });
            // Only now are equal names sure to be neighbours. For children met as B, A, B no
            // neighbouring pair was equal during the walk; sorted to A, B, B they are found.
            if (std::adjacent_find(siblings.begin(), siblings.end(),
                                   [&](uint32_t a, uint32_t b) {
                                       return CompareElementNames(entries[a].name, entries[b].name) == 0;
                                   }) != siblings.end())
                PW_CORRUPT("two elements of one name in a storage");
        }
    }
    // Entries the tree does not reach are free slots: what the parse gave them is dropped.
    for (size_t i = 1; i < entryCount; ++i)
        if (!reached[i] && links[i].type != kTypeUnused)
            entries[i] = Element{};

    if (problems)
    {
        // `links` still has the type read from the file although the element itself was reset
        // above, so the lost entries can still be told from the unused ones.
        for (size_t i = 1; i < entryCount; ++i)
            if (!reached[i] && links[i].type != kTypeUnused)
                Note(problems, "directory entry " + std::to_string(i) + " is not in the tree");
        for (uint32_t loc : m_fatLocs)
            if (loc < fat.size() && fat[loc] != kFatSect)
                Note(problems, "FAT sector " + std::to_string(loc) + " is not marked as FAT");
        for (uint32_t loc : m_difatLocs)
            if (loc < fat.size() && fat[loc] != kDifSect)
                Note(problems, "DIFAT sector " + std::to_string(loc) + " is not marked as DIFAT");
        // The FAT can have more entries than the file has sectors. Those extra entries should be
        // marked free, and those that are not get their own message, as no claim exists for them.
        for (size_t s = 0; s < fat.size(); ++s)
        {
            if (fat[s] == kFreeSect || (s < fileSectors && claimed[s]))
                continue;
            if (s >= fileSectors)
                Note(problems, "FAT entry " + std::to_string(s) + " allocated past the end of the file");
            else
                Note(problems, "sector " + std::to_string(s) + " allocated but unreferenced");
        }
        for (size_t m = 0; m < miniFat.size() && m < miniSectors; ++m)
            if (miniFat[m] != kFreeSect && !miniClaimed[m])
                Note(problems, "mini sector " + std::to_string(m) + " allocated but unreferenced");
    }

    // Working state: every claimed sector is committed; the directory, the tables and the
    // chains of the elements in the tree are in use as well (below), while the sectors of
    // unreached entries and of chain tails are free. The claims become the per-sector state.
    uint64_t highest = 0;
    // Free sectors keep state 0. `highest` is one past the last claimed sector: with 0, 1 and 4
    // claimed it is 5.
    for (size_t s = 0; s < fileSectors; ++s)
        if (claimed[s])
        {
            claimed[s] = kCommitted;
            highest = s + 1;
        }
    m_state = std::move(claimed);
    m_committedSectors = highest;
    m_freeScan = 0;
    m_miniUsed.assign(miniSectors, 0);
    m_freeEntries.clear();
    for (size_t i = 0; i < entryCount; ++i)
    {
        Element& e = entries[i];
        e.serial = m_nextSerial++;
        // Mini sectors cut from the end of a long chain are not in e.chain, so they stay free for
        // AllocMini.
        if (e.InMini())
            for (uint32_t m : e.chain)
                m_miniUsed[m] = 1;
        if (i > 0 && e.type == kTypeUnused)
            m_freeEntries.push_back(uint32_t(i));
    }
    auto use = [this](const std::vector<uint32_t>& sectors)
    {
        // The flag is added to kCommitted, not put in its place. A sector with both is in use and
        // must be copied before a change; one with kCommitted alone is unused, yet cannot be
        // handed out.
        for (uint32_t s : sectors)
            m_state[s] |= kWorking;
    };
    for (const auto* tables : {&m_dirChain, &m_miniFatChain, &m_fatLocs, &m_difatLocs})
        use(*tables);
    // The chain of a small stream has mini sector numbers. Marking those here would flag unrelated
    // sectors, so such streams are left out.
    for (const Element& e : entries)
        if (e.type == kTypeRoot || (e.type == kTypeStream && !e.InMini()))
            use(e.chain);
    // Puts the lowest free entry at the back of the list: 3, 5, 9 becomes 9, 5, 3.
    std::reverse(m_freeEntries.begin(), m_freeEntries.end());
    m_entries = std::move(entries);
    m_miniFreeScan = 0;
}

// Entry s of the result is the link of sector s, which needs m_fatLocs in FAT order. With 128
// links to a sector, the link of sector 300 is number 44 in the sector at m_fatLocs[2].
void CompoundFile::ReadFat(std::vector<uint32_t>& fat)
{
    // Read straight into the table; only a big-endian machine converts it.
    fat.resize(m_fatLocs.size() * (SectorSize() / 4));
    ReadSectors(m_fatLocs, reinterpret_cast<uint8_t*>(fat.data()));
    if constexpr (std::endian::native != std::endian::little)
        for (uint32_t& entry : fat)
            entry = GetLE32(reinterpret_cast<const uint8_t*>(&entry));
}

// Reads by the current m_fatLocs and m_dirChain, so it has to run while these still name the
// committed sectors.
void CompoundFile::HoldCommittedTables()
{
    if (m_holdsCommittedTables)
        return;
    // The committed sectors are never written while they are committed, so they still hold
    // what the load read.
    std::vector<uint32_t> fat;
    ReadFat(fat);
    std::vector<uint8_t> dirBytes(m_dirChain.size() * size_t(SectorSize()));
    ReadSectors(m_dirChain, dirBytes.data());
    // The members change only after both reads have succeeded. If one throws, nothing is held and
    // a later call starts again.
    m_fat = std::move(fat);
    m_dirBytes = std::move(dirBytes);
    m_holdsCommittedTables = true;
}

// Loads into a temporary object and keeps only the notes. Damage that stops an ordinary load
// throws here as well, and the notes made up to then remain in `problems`.
void CompoundFile::Check(ILockBytes* bytes, std::string& problems)
{
    CompoundFile file;
    file.m_bytes = bytes;
    file.Load(&problems);
}
} // namespace pw::storage
