// The shadow commit: directory, mini FAT, FAT and DIFAT sectors that changed are written to
// sectors the committed state does not use, the medium is flushed, and one header write makes
// the new state the committed one. Killed at any instant, the file holds the old or the new state.
#include "platform/storage/CompoundFileInternal.h"

#include "platform/storage/LittleEndianInternal.h"
#include "platform/storage/LockBytesInternal.h"
#include "platform/storage/StorageErrorInternal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pw::storage
{
namespace
{
// Balanced sibling tree over names in order: the nodes of an incomplete bottom level are red,
// all others black, which meets the red-black rules of the format.
uint32_t BuildTree(const std::vector<uint32_t>& ids, int lo, int hi, int depth, int redDepth,
                   std::vector<DirRecord>& records)
{
    if (lo > hi)
        return kNoStream;
    int mid = lo + (hi - lo) / 2;
    DirRecord& r = records[ids[size_t(mid)]];
    r.left = BuildTree(ids, lo, mid - 1, depth + 1, redDepth, records);
    r.right = BuildTree(ids, mid + 1, hi, depth + 1, redDepth, records);
    r.color = depth == redDepth ? kRed : kBlack;
    return ids[size_t(mid)];
}

uint32_t SiblingTree(const std::vector<uint32_t>& ids, std::vector<DirRecord>& records)
{
    int n = int(ids.size());
    int full = 0; // levels that are complete
    while ((2 << full) - 1 <= n)
        ++full;
    int redDepth = ((1 << full) - 1 == n) ? -1 : full;
    return BuildTree(ids, 0, n - 1, 0, redDepth, records);
}
} // namespace

void CompoundFile::Commit()
{
    if (!m_writable || !m_open)
        return;
    // Trailing free mini sectors leave the mini stream, so it does not grow without end.
    while (!m_miniUsed.empty() && !m_miniUsed.back())
        m_miniUsed.pop_back();
    m_miniFreeScan = std::min(m_miniFreeScan, m_miniUsed.size());
    Element& root = m_entries[0];
    root.size = uint64_t(m_miniUsed.size()) * kMiniSectorSize;
    ResizeBigChain(root, size_t((root.size + SectorSize() - 1) / SectorSize()));
    // Unused slots at the end of the directory are dropped.
    while (m_entries.size() > 1 && m_entries.back().type == kTypeUnused)
    {
        uint32_t last = uint32_t(m_entries.size() - 1);
        m_freeEntries.erase(std::remove(m_freeEntries.begin(), m_freeEntries.end(), last),
                            m_freeEntries.end());
        m_entries.pop_back();
    }

    std::vector<uint8_t> savedState = m_state;
    uint64_t trimTo = 0;
    try
    {
        trimTo = CommitInner();
    }
    catch (...)
    {
        m_state = std::move(savedState);
        m_freeScan = 0;
        throw;
    }
    FlushHeader();
    // Only free sectors lie beyond the new end, but the old header (which the medium may still
    // hold until the flush above) can point there: the file is cut only once the new header is
    // durable. A failure leaves the free sectors where they are.
    if (trimTo)
    {
        ULARGE_INTEGER size;
        size.QuadPart = trimTo;
        m_bytes->SetSize(size);
    }
}

void CompoundFile::FlushHeader()
{
    // The header is written, so the file holds the new state whether or not this flush works;
    // a failure only says it may not have reached the disk yet.
    if (HRESULT hr = m_bytes->Flush(); FAILED(hr))
        ThrowStorage(hr, __LINE__, "flush after the header");
}

uint64_t CompoundFile::CommitInner()
{
    HoldCommittedTables();
    const uint32_t ss = SectorSize();
    const uint32_t perSector = ss / 4;
    const uint32_t perDifat = perSector - 1;
    const uint32_t entriesPerSector = ss / kDirEntrySize;

    // The previous metadata sectors stay committed (so they are not reused) but leave the
    // working state; those whose content is unchanged are taken back below.
    for (const auto* chain : {&m_dirChain, &m_miniFatChain, &m_fatLocs, &m_difatLocs})
        for (uint32_t s : *chain)
            m_state[s] &= uint8_t(~kWorking);

    auto placeSectors = [&](const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& oldChain,
                            const std::vector<uint8_t>& oldBytes, std::vector<uint32_t>& chain,
                            std::vector<uint8_t>& dirty)
    {
        size_t count = bytes.size() / ss;
        chain.assign(count, 0);
        dirty.assign(count, 0);
        for (size_t k = 0; k < count; ++k)
        {
            if (k < oldChain.size() && std::memcmp(bytes.data() + k * ss, oldBytes.data() + k * ss, ss) == 0)
            {
                chain[k] = oldChain[k];
                m_state[chain[k]] |= kWorking;
            }
            else
            {
                chain[k] = AllocSector(k > 0 ? chain[k - 1] + 1 : 0);
                dirty[k] = 1;
            }
        }
    };

    // Mini FAT.
    std::vector<uint8_t> miniFatBytes(((m_miniUsed.size() + perSector - 1) / perSector) * ss, 0xFF);
    std::vector<DirRecord> records(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const Element& e = m_entries[i];
        DirRecord& r = records[i];
        r.type = e.type;
        if (e.type == kTypeUnused)
            continue;
        r.name = e.name;
        r.clsid = e.clsid;
        r.stateBits = e.stateBits;
        r.ctime = e.ctime;
        r.mtime = e.mtime;
        if (e.type == kTypeStorage)
        {
            r.startSector = 0;
            r.size = 0;
        }
        else
        {
            r.size = e.size;
            r.startSector = e.chain.empty() ? kEndOfChain : e.chain[0];
        }
        if (e.InMini())
            for (size_t k = 0; k < e.chain.size(); ++k)
                PutLE32(miniFatBytes.data() + 4 * size_t(e.chain[k]),
                        k + 1 < e.chain.size() ? e.chain[k + 1] : kEndOfChain);
    }
    std::vector<uint32_t> miniFatChain;
    std::vector<uint8_t> miniFatDirty;
    placeSectors(miniFatBytes, m_miniFatChain, m_miniFatBytes, miniFatChain, miniFatDirty);

    // Directory: sibling trees per storage, then the records.
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const Element& e = m_entries[i];
        if (e.type != kTypeStorage && e.type != kTypeRoot)
            continue;
        records[i].child = SiblingTree(e.children, records);
    }
    records[0].color = kBlack;
    size_t dirSectors = (records.size() + entriesPerSector - 1) / entriesPerSector;
    std::vector<uint8_t> dirBytes(dirSectors * ss, 0);
    DirRecord unused;
    for (size_t i = 0; i < dirSectors * entriesPerSector; ++i)
        (i < records.size() ? records[i] : unused).Serialize(dirBytes.data() + i * kDirEntrySize);
    std::vector<uint32_t> dirChain;
    std::vector<uint8_t> dirDirty;
    placeSectors(dirBytes, m_dirChain, m_dirBytes, dirChain, dirDirty);

    // FAT and DIFAT: place them, build the FAT, and move every sector whose content changed
    // away from its committed place; repeat until nothing moves (a move changes the FAT).
    std::vector<uint32_t> fatLocs = m_fatLocs;
    std::vector<uint8_t> fatFresh(fatLocs.size(), 0);
    std::vector<uint32_t> difLocs = m_difatLocs;
    std::vector<uint8_t> difFresh(difLocs.size(), 0);
    for (uint32_t s : fatLocs)
        m_state[s] |= kWorking;
    for (uint32_t s : difLocs)
        m_state[s] |= kWorking;
    auto dropLoc = [&](std::vector<uint32_t>& locs, std::vector<uint8_t>& fresh)
    {
        FreeSector(locs.back());
        locs.pop_back();
        fresh.pop_back();
    };
    std::vector<uint32_t> fat;
    std::vector<uint8_t> difBytes;
    for (int round = 0;; ++round)
    {
        if (round > 1000)
            ThrowStorage(STG_E_UNKNOWN, __LINE__, "FAT placement does not settle");
        // Size the FAT for the highest sector in use.
        for (;;)
        {
            size_t used = m_state.size();
            while (used > 0 && !(m_state[used - 1] & kWorking))
                --used;
            size_t needFat = std::max<size_t>(1, (used + perSector - 1) / perSector);
            size_t needDif =
                needFat > kHeaderFatSlots ? (needFat - kHeaderFatSlots + perDifat - 1) / perDifat : 0;
            if (fatLocs.size() == needFat && difLocs.size() == needDif)
                break;
            while (fatLocs.size() > needFat)
                dropLoc(fatLocs, fatFresh);
            while (difLocs.size() > needDif)
                dropLoc(difLocs, difFresh);
            while (fatLocs.size() < needFat)
            {
                fatLocs.push_back(AllocSector(fatLocs.empty() ? 0 : fatLocs.back() + 1));
                fatFresh.push_back(1);
            }
            while (difLocs.size() < needDif)
            {
                difLocs.push_back(AllocSector(difLocs.empty() ? 0 : difLocs.back() + 1));
                difFresh.push_back(1);
            }
        }
        fat.assign(fatLocs.size() * perSector, kFreeSect);
        auto link = [&](const std::vector<uint32_t>& chain)
        {
            for (size_t k = 0; k < chain.size(); ++k)
                fat[chain[k]] = k + 1 < chain.size() ? chain[k + 1] : kEndOfChain;
        };
        for (const Element& e : m_entries)
            if (e.type == kTypeRoot || (e.type == kTypeStream && !e.InMini()))
                link(e.chain);
        link(dirChain);
        link(miniFatChain);
        for (uint32_t s : fatLocs)
            fat[s] = kFatSect;
        for (uint32_t s : difLocs)
            fat[s] = kDifSect;
        difBytes.assign(difLocs.size() * ss, 0xFF);
        for (size_t j = 0; j < difLocs.size(); ++j)
        {
            uint8_t* p = difBytes.data() + j * ss;
            for (uint32_t t = 0; t < perDifat; ++t)
            {
                size_t k = kHeaderFatSlots + j * perDifat + t;
                PutLE32(p + 4 * t, k < fatLocs.size() ? fatLocs[k] : kFreeSect);
            }
            PutLE32(p + 4 * perDifat, j + 1 < difLocs.size() ? difLocs[j + 1] : kEndOfChain);
        }
        bool moved = false;
        for (size_t k = 0; k < fatLocs.size(); ++k)
        {
            if (fatFresh[k])
                continue;
            bool same = k < m_fatLocs.size() &&
                        std::equal(fat.begin() + k * perSector, fat.begin() + (k + 1) * perSector,
                                   m_fat.begin() + k * perSector);
            if (!same)
            {
                FreeSector(fatLocs[k]);
                fatLocs[k] = AllocSector(k > 0 ? fatLocs[k - 1] + 1 : 0);
                fatFresh[k] = 1;
                moved = true;
            }
        }
        for (size_t j = 0; j < difLocs.size(); ++j)
        {
            if (difFresh[j])
                continue;
            bool same = (j + 1) * ss <= m_difatBytes.size() &&
                        std::memcmp(difBytes.data() + j * ss, m_difatBytes.data() + j * ss, ss) == 0;
            if (!same)
            {
                FreeSector(difLocs[j]);
                difLocs[j] = AllocSector(j > 0 ? difLocs[j - 1] + 1 : 0);
                difFresh[j] = 1;
                moved = true;
            }
        }
        if (!moved)
            break;
    }

    size_t used = m_state.size();
    while (used > 0 && !(m_state[used - 1] & kWorking))
        --used;

    // Everything but the header goes to places the committed state does not use.
    WriteSectors(dirChain, dirBytes.data(), dirDirty);
    WriteSectors(miniFatChain, miniFatBytes.data(), miniFatDirty);
    if constexpr (std::endian::native == std::endian::little)
        WriteSectors(fatLocs, reinterpret_cast<const uint8_t*>(fat.data()), fatFresh);
    else
    {
        std::vector<uint8_t> fatBytes(fat.size() * 4);
        for (size_t i = 0; i < fat.size(); ++i)
            PutLE32(fatBytes.data() + 4 * i, fat[i]);
        WriteSectors(fatLocs, fatBytes.data(), fatFresh);
    }
    WriteSectors(difLocs, difBytes.data(), difFresh);
    uint64_t fileSize = 0;
    HRESULT hr = LockBytesSize(m_bytes.Get(), fileSize);
    if (FAILED(hr))
        ThrowStorage(hr, __LINE__, "size of the medium");
    ULARGE_INTEGER fullSize;
    fullSize.QuadPart = (uint64_t(used) + 1) * ss;
    if (fileSize < fullSize.QuadPart && FAILED(hr = m_bytes->SetSize(fullSize)))
        ThrowStorage(hr, __LINE__, "cannot extend the medium");
    if (FAILED(hr = m_bytes->Flush()))
        ThrowStorage(hr, __LINE__, "flush before the header");

    Header header = m_header;
    header.numFatSectors = uint32_t(fatLocs.size());
    for (uint32_t i = 0; i < kHeaderFatSlots; ++i)
        header.fat[i] = i < fatLocs.size() ? fatLocs[i] : kFreeSect;
    header.firstDifatSector = difLocs.empty() ? kEndOfChain : difLocs[0];
    header.numDifatSectors = uint32_t(difLocs.size());
    header.firstDirSector = dirChain[0];
    header.numDirSectors = header.majorVersion == 3 ? 0 : uint32_t(dirChain.size());
    header.firstMiniFatSector = miniFatChain.empty() ? kEndOfChain : miniFatChain[0];
    header.numMiniFatSectors = uint32_t(miniFatChain.size());
    uint8_t raw[kHeaderSize];
    header.Serialize(raw);
    WriteBytes(0, raw, kHeaderSize);

    // The new state is the committed one; the caller flushes the header.
    m_header = header;
    m_state.resize(used);
    for (uint8_t& s : m_state)
        s = (s & kWorking) ? uint8_t(kWorking | kCommitted) : uint8_t(0);
    m_freeScan = 0;
    m_committedSectors = used;
    m_fat = std::move(fat);
    m_holdsCommittedTables = true;
    m_fatLocs = std::move(fatLocs);
    m_difatLocs = std::move(difLocs);
    m_difatBytes = std::move(difBytes);
    m_dirChain = std::move(dirChain);
    m_dirBytes = std::move(dirBytes);
    m_miniFatChain = std::move(miniFatChain);
    m_miniFatBytes = std::move(miniFatBytes);
    return fileSize > fullSize.QuadPart ? fullSize.QuadPart : 0;
}
} // namespace pw::storage
