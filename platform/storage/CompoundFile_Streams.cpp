// Sector and mini-sector allocation and stream data: reads and writes in runs of adjacent
// sectors, copy-on-write of sectors the committed state still uses, moves across the cut-off.
#include "platform/storage/CompoundFileInternal.h"

#include "platform/storage/StorageErrorInternal.h"

#include <algorithm>
#include <cstring>

namespace pw::storage
{
// Picks a sector that is neither in use nor committed: the hint if it is free, else the lowest
// free one, else a new one at the end. Callers pass the number after their last sector to keep
// chains adjacent, or kNoStream for no wish.
uint32_t CompoundFile::AllocSector(uint32_t hint)
{
    if (hint < m_state.size() && m_state[hint] == 0)
    {
        m_state[hint] = kWorking;
        return hint;
    }
    // A hint equal to the table's size means that the chain ends at the last sector. It then grows
    // by appending, even if free sectors exist further down, so that the run stays whole: after
    // sector 9 of 10 comes 10.
    if (hint != m_state.size())
    {
        // No sector below m_freeScan is free, so the search can start there. FreeSector moves it
        // back when it frees a lower one.
        for (size_t s = m_freeScan; s < m_state.size(); ++s)
            if (m_state[s] == 0)
            {
                m_freeScan = s + 1;
                m_state[s] = kWorking;
                return uint32_t(s);
            }
        m_freeScan = m_state.size();
    }
    if (m_state.size() >= kMaxRegSect)
        ThrowStorage(STG_E_MEDIUMFULL, __LINE__, "file has no sector numbers left");
    // Only the table grows here; the medium is not touched until something is written to the
    // sector.
    m_state.push_back(kWorking);
    return uint32_t(m_state.size() - 1);
}

void CompoundFile::FreeSector(uint32_t sector)
{
    // A committed sector keeps its other flag and so stays out of AllocSector's reach. Only a
    // sector that was never committed drops to 0 and can be handed out again at once.
    m_state[sector] &= uint8_t(~kWorking);
    if (m_state[sector] == 0 && sector < m_freeScan)
        m_freeScan = sector;
}

// Works like AllocSector, but with a plain used flag. Mini sectors need no committed flag, because
// WriteBig protects the committed data in the ordinary sectors that hold the mini stream.
uint32_t CompoundFile::AllocMini(uint32_t hint)
{
    uint32_t m = kNoStream;
    if (hint < m_miniUsed.size() && !m_miniUsed[hint])
        m = hint;
    else if (hint != m_miniUsed.size())
    {
        for (size_t i = m_miniFreeScan; i < m_miniUsed.size(); ++i)
            if (!m_miniUsed[i])
            {
                m = uint32_t(i);
                m_miniFreeScan = i + 1;
                break;
            }
        if (m == kNoStream)
            m_miniFreeScan = m_miniUsed.size();
    }
    if (m == kNoStream)
    {
        if (m_miniUsed.size() >= kMaxRegSect)
            ThrowStorage(STG_E_MEDIUMFULL, __LINE__, "mini stream full");
        m = uint32_t(m_miniUsed.size());
        m_miniUsed.push_back(0);
        Element& root = m_entries[0];
        // The mini stream is the root's data, so a new mini sector makes the root longer. With
        // 512-byte sectors and 64-byte mini sectors, the ninth brings the size to 576 and the
        // root's chain from one sector to two.
        root.size = uint64_t(m_miniUsed.size()) * kMiniSectorSize;
        ResizeBigChain(root, size_t((root.size + SectorSize() - 1) / SectorSize()));
    }
    m_miniUsed[m] = 1;
    return m;
}

void CompoundFile::FreeMini(uint32_t sector)
{
    // The mini stream does not shrink; the slot only becomes free for a later AllocMini.
    m_miniUsed[sector] = 0;
    if (sector < m_miniFreeScan)
        m_miniFreeScan = sector;
}

void CompoundFile::ResizeBigChain(Element& e, size_t sectors)
{
    while (e.chain.size() > sectors)
    {
        FreeSector(e.chain.back());
        e.chain.pop_back();
    }
    e.chain.reserve(sectors);
    // New sectors keep whatever bytes they held before. The caller has to write or clear the part
    // that counts as data.
    while (e.chain.size() < sectors)
        e.chain.push_back(AllocSector(e.chain.empty() ? kNoStream : e.chain.back() + 1));
}

uint64_t CompoundFile::MaxStreamSize() const
{
    // Version 3 keeps 32-bit stream sizes.
    return m_header.majorVersion == 3 ? 0xFFFFFFFFull : (uint64_t(1) << 40);
}

// Fits the chain to the new size and keeps the bytes common to both sizes. Bytes gained by growing
// are not cleared here: Write and SetSize do that.
void CompoundFile::ResizeChain(Element& e, uint64_t newSize)
{
    if (newSize > MaxStreamSize())
        ThrowStorage(STG_E_MEDIUMFULL, __LINE__, "stream too large for the format");
    const bool wasMini = e.InMini();
    const bool willMini = newSize < kMiniStreamCutoff;
    if (wasMini != willMini)
    {
        // Move the kept bytes between the mini stream and ordinary sectors.
        size_t keep = size_t(std::min(e.size, newSize));
        // The kept bytes go through memory because the old chain is freed before the new one is
        // allocated. They must be read first, while e.size and e.chain still describe the old
        // place.
        std::vector<uint8_t> kept(keep);
        // Read takes an entry number, which is worked out from the address, so `e` has to be an
        // element of m_entries and not a copy.
        if (keep)
            Read(uint32_t(&e - m_entries.data()), 0, kept.data(), keep);
        if (wasMini)
            for (uint32_t m : e.chain)
                FreeMini(m);
        else
            ResizeBigChain(e, 0);
        e.chain.clear();
        e.size = 0;
        if (willMini)
        {
            for (size_t i = 0; i < (newSize + kMiniSectorSize - 1) / kMiniSectorSize; ++i)
                e.chain.push_back(AllocMini(e.chain.empty() ? kNoStream : e.chain.back() + 1));
            e.size = newSize;
            if (keep)
                WriteMini(e, 0, kept.data(), keep);
        }
        else
        {
            e.size = newSize;
            ResizeBigChain(e, size_t((newSize + SectorSize() - 1) / SectorSize()));
            if (keep)
                WriteBig(e, 0, kept.data(), keep);
        }
        return;
    }
    if (willMini)
    {
        size_t need = size_t((newSize + kMiniSectorSize - 1) / kMiniSectorSize);
        while (e.chain.size() > need)
        {
            FreeMini(e.chain.back());
            e.chain.pop_back();
        }
        while (e.chain.size() < need)
            e.chain.push_back(AllocMini(e.chain.empty() ? kNoStream : e.chain.back() + 1));
    }
    else
        ResizeBigChain(e, size_t((newSize + SectorSize() - 1) / SectorSize()));
    e.size = newSize;
}

// The range must lie within the chain; Read cuts it to the stream's size first. With 512-byte
// sectors, chain 10, 11, 20, pos 100 and n 1000, the first read takes 412 + 512 = 924 bytes from
// sector 10 on, the second 76 from sector 20.
size_t CompoundFile::ReadBig(Element& e, uint64_t pos, uint8_t* buffer, size_t n)
{
    const uint32_t ss = SectorSize();
    size_t done = 0;
    while (done < n)
    {
        size_t index = size_t((pos + done) / ss);
        uint32_t offset = uint32_t((pos + done) % ss);
        uint32_t first = e.chain[index];
        size_t run = std::min<size_t>(ss - offset, n - done);
        // Extend over physically adjacent sectors.
        while (done + run < n && index + 1 < e.chain.size() && e.chain[index + 1] == e.chain[index] + 1)
        {
            ++index;
            run += std::min<size_t>(ss, n - done - run);
        }
        ReadBytes(SectorOffset(first) + offset, buffer + done, run, true);
        done += run;
    }
    return done;
}

// Sectors new since the commit are written in place, gathered into runs. A committed sector is
// left as it is and its changed content goes to a fresh one, which takes its place in e.chain. The
// chain must already cover the range.
void CompoundFile::WriteBig(Element& e, uint64_t pos, const uint8_t* data, size_t n)
{
    const uint32_t ss = SectorSize();
    size_t done = 0;
    uint64_t runOffset = 0;
    const uint8_t* runData = nullptr;
    size_t runLength = 0;
    auto flush = [&]
    {
        if (runLength)
            WriteBytes(runOffset, runData, runLength);
        runLength = 0;
    };
    std::vector<uint8_t> scratch;
    while (done < n)
    {
        size_t index = size_t((pos + done) / ss);
        uint32_t offset = uint32_t((pos + done) % ss);
        size_t take = std::min<size_t>(ss - offset, n - done);
        uint32_t s = e.chain[index];
        if (m_state[s] & kCommitted)
        {
            // The same bytes again keep the committed sector: a stream rewritten with what it
            // held (a layout saved again over its unchanged pictures) takes no new room.
            flush();
            // The pending run was written out first because the sector may be skipped or written
            // on its own below. A later sector can then not be joined to a run whose bytes in
            // `data` do not lead up to it.
            scratch.resize(ss);
            ReadBytes(SectorOffset(s), scratch.data(), ss, true);
            if (std::memcmp(scratch.data() + offset, data + done, take) == 0)
            {
                done += take;
                continue;
            }
            // The committed state still needs this sector: write a copy elsewhere.
            uint32_t hint = index > 0 ? e.chain[index - 1] + 1 : kNoStream;
            // Asking for the sector after the previous one of the chain keeps a stream that is
            // rewritten as a whole in one run.
            uint32_t fresh = AllocSector(hint);
            // A partial write has to carry over the rest of the old sector, so the merged copy is
            // written whole at once. A full sector needs nothing from the old one and joins the
            // runs below.
            if (take < ss)
            {
                std::memcpy(scratch.data() + offset, data + done, take);
                WriteBytes(SectorOffset(fresh), scratch.data(), ss);
                FreeSector(s);
                e.chain[index] = fresh;
                done += take;
                continue;
            }
            FreeSector(s);
            e.chain[index] = fresh;
            s = fresh;
        }
        uint64_t at = SectorOffset(s) + offset;
        // Only the place in the file is compared. The bytes in `data` are adjacent too, since each
        // sector handled apart from the runs has emptied the run before.
        if (runLength && runOffset + runLength == at)
            runLength += take;
        else
        {
            flush();
            runOffset = at;
            runData = data + done;
            runLength = take;
        }
        done += take;
    }
    flush();
}

namespace
{
// Calls f(offset in the mini stream, offset in the caller's buffer, length) for each run of
// adjacent mini sectors covering [pos, pos + n) of a stream in the mini stream.
template <class F> void ForMiniRuns(const std::vector<uint32_t>& chain, uint64_t pos, size_t n, F&& f)
{
    size_t done = 0;
    while (done < n)
    {
        size_t index = size_t((pos + done) / kMiniSectorSize);
        uint32_t offset = uint32_t((pos + done) % kMiniSectorSize);
        uint32_t first = chain[index];
        size_t run = std::min<size_t>(kMiniSectorSize - offset, n - done);
        while (done + run < n && index + 1 < chain.size() && chain[index + 1] == chain[index] + 1)
        {
            ++index;
            run += std::min<size_t>(kMiniSectorSize, n - done - run);
        }
        // With 64-byte mini sectors, offset 10 in mini sector 9 is byte 9 * 64 + 10 = 586 of the
        // mini stream. The root's chain then maps that to a sector.
        f(uint64_t(first) * kMiniSectorSize + offset, done, run);
        done += run;
    }
}
} // namespace

void CompoundFile::ReadMini(Element& e, uint64_t pos, uint8_t* buffer, size_t n)
{
    Element& root = m_entries[0];
    ForMiniRuns(e.chain, pos, n,
                [&](uint64_t at, size_t done, size_t run) { ReadBig(root, at, buffer + done, run); });
}

// The mini sector numbers of `e` stay the same. If WriteBig has to copy a committed sector, only
// the root's chain changes, and other small streams in that sector follow along through it.
void CompoundFile::WriteMini(Element& e, uint64_t pos, const uint8_t* data, size_t n)
{
    Element& root = m_entries[0];
    ForMiniRuns(e.chain, pos, n,
                [&](uint64_t at, size_t done, size_t run) { WriteBig(root, at, data + done, run); });
}

void CompoundFile::WriteRange(Element& e, uint64_t pos, const uint8_t* data, size_t n)
{
    if (e.InMini())
        WriteMini(e, pos, data, n);
    else
        WriteBig(e, pos, data, n);
}

void CompoundFile::ZeroRange(Element& e, uint64_t from, uint64_t to)
{
    static const std::vector<uint8_t> zeros(1 << 16, 0);
    // Works in pieces of up to 64 KiB from one shared block of zeros: 100000 bytes take a write of
    // 65536 and one of 34464. Nothing happens when `from` is not below `to`.
    while (from < to)
    {
        size_t n = size_t(std::min<uint64_t>(to - from, zeros.size()));
        WriteRange(e, from, zeros.data(), n);
        from += n;
    }
}

size_t CompoundFile::Read(uint32_t id, uint64_t pos, void* buffer, size_t n)
{
    Element& e = m_entries[id];
    // Reading at or past the end gives 0 bytes and no error, and the test keeps the subtraction
    // below from wrapping. A range that crosses the end is cut short, and the return value tells
    // by how much.
    if (pos >= e.size || n == 0)
        return 0;
    n = size_t(std::min<uint64_t>(n, e.size - pos));
    if (e.InMini())
        ReadMini(e, pos, static_cast<uint8_t*>(buffer), n);
    else
        ReadBig(e, pos, static_cast<uint8_t*>(buffer), n);
    return n;
}

void CompoundFile::Write(uint32_t id, uint64_t pos, const void* data, size_t n)
{
    if (!m_writable)
        ThrowStorage(STG_E_ACCESSDENIED, __LINE__, "read-only file");
    // An empty write does not lengthen the stream, even when `pos` lies past its end.
    if (n == 0)
        return;
    Element& e = m_entries[id];
    // Written without adding pos and n, which could overflow. The first half makes sure that the
    // subtraction in the second cannot wrap.
    if (pos > MaxStreamSize() || n > MaxStreamSize() - pos)
        ThrowStorage(STG_E_MEDIUMFULL, __LINE__, "stream too large for the format");
    // Taken before ResizeChain changes e.size, since the gap to clear starts at the old end.
    // Writing 50 bytes at 300 to a stream of 100 makes it 350 long and clears bytes 100 to 299.
    uint64_t oldSize = e.size;
    if (pos + n > e.size)
        ResizeChain(e, pos + n);
    if (pos > oldSize)
        ZeroRange(e, oldSize, pos);
    WriteRange(e, pos, static_cast<const uint8_t*>(data), n);
}

void CompoundFile::SetSize(uint32_t id, uint64_t size)
{
    if (!m_writable)
        ThrowStorage(STG_E_ACCESSDENIED, __LINE__, "read-only file");
    Element& e = m_entries[id];
    uint64_t oldSize = e.size;
    if (size == oldSize)
        return;
    ResizeChain(e, size);
    // The gained range may hold earlier data, either from reused sectors or from the stream
    // itself: cut from 1000 bytes to 10 and grown again, it would otherwise show its old tail.
    if (size > oldSize)
        ZeroRange(e, oldSize, size);
}
} // namespace pw::storage
