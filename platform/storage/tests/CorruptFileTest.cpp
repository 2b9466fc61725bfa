// Damaged files are refused with STG_E_INVALIDHEADER, STG_E_DOCFILECORRUPT or STG_E_READFAULT,
// never a crash, hang or huge allocation. Each bad file is the good fixture plus one named change.
#include "platform/storage/tests/StorageTestSupport.h"

#include "platform/storage/LittleEndianInternal.h"
#include "platform/win/DebugLog.h"

#include <functional>

using namespace storage_test;
using pw::storage::GetLE32;
using pw::storage::PutLE32;

namespace
{
// Builds small valid compound files in memory, damages them and compares what opening and checking
// return. GoodFile makes the fixture, Layout finds its tables, and the entries of kDamages patch
// it at those places; DamageTest runs them through OpenBytes and Validate. Further tests cut the
// file short or change single bytes, with ReadEverything exercising whatever still opens.
// Version4File writes a second fixture by hand, independent of the writer. The patches rely on the
// order in which GoodFile creates its elements, so changing that order breaks them.
std::vector<uint8_t> BytesOf(ILockBytes* bytes)
{
    STATSTG st{};
    // STATFLAG_NONAME asks for no name, so there is no string to free.
    EXPECT_EQ(bytes->Stat(&st, STATFLAG_NONAME), S_OK);
    std::vector<uint8_t> out(size_t(st.cbSize.QuadPart));
    ULONG got = 0;
    ULARGE_INTEGER zero;
    zero.QuadPart = 0;
    EXPECT_EQ(bytes->ReadAt(zero, out.data(), ULONG(out.size()), &got), S_OK);
    return out;
}

// The good file: root with "Big" (6000 bytes, ordinary sectors), "Small" (100 bytes, mini
// stream) and the empty storage "Sub": entries 0 to 3 in the one directory sector. The sibling
// tree under the root is Sub with Big to its left and Small to its right.
std::vector<uint8_t> GoodFile()
{
    ComPtr<ILockBytes> bytes;
    EXPECT_EQ(CreateILockBytesOnMemory(nullptr, 0, bytes.ReleaseAndGetAddressOf()), S_OK);
    {
        // This root is not transacted and writes its directory when released, so the block must
        // end before the bytes are taken.
        ComPtr<IStorage> root;
        EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(),
                                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                               root.ReleaseAndGetAddressOf()),
                  S_OK);
        // The creation order gives these elements directory entries 1, 2 and 3, which the Entries
        // constants repeat.
        WriteStream(root.Get(), u"Big", Pattern(6000, 1));
        WriteStream(root.Get(), u"Small", Pattern(100, 2));
        MakeStorage(root.Get(), u"Sub");
    }
    return BytesOf(bytes.Get());
}

// Offsets inside the good file, read from its header.
struct Layout
{
    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512; a directory in
    // sector 1 would start at 1,024. The fields read are the first directory sector, the first FAT
    // sector and the first mini FAT sector.
    explicit Layout(const std::vector<uint8_t>& f)
    {
        dir = (size_t(GetLE32(&f[0x30])) + 1) * 512;
        fat = (size_t(GetLE32(&f[0x4C])) + 1) * 512;
        miniFat = (size_t(GetLE32(&f[0x3C])) + 1) * 512;
    }
    // A directory entry takes 128 bytes, so the four of the fixture fit in one sector.
    size_t Entry(int i) const { return dir + size_t(i) * 128; }
    // Holds for sectors 0 to 127, since one 512-byte FAT sector has 128 slots of 4 bytes.
    size_t FatEntry(uint32_t sector) const { return fat + 4 * size_t(sector); }
    size_t dir, fat, miniFat;
};

enum Entries
{
    kRoot = 0,
    kBig = 1,
    kSmall = 2,
    kSub = 3
};

// One change to the good file, with the error that both opening and checking must give for it.
struct Damage
{
    const char* name;
    std::function<void(std::vector<uint8_t>&, const Layout&)> apply;
    HRESULT expected;
};

void Set32(std::vector<uint8_t>& f, size_t at, uint32_t value)
{
    PutLE32(&f[at], value);
}
uint32_t Get32(const std::vector<uint8_t>& f, size_t at)
{
    return GetLE32(&f[at]);
}

// Offsets below 0x80 without `l` are header fields. Within a directory entry, 0x40 is the name
// length in bytes, 0x42 the type, 0x44 and 0x48 the left and right sibling, 0x4C the child, 0x74
// the first sector and 0x78 the size. A case changes as little as it can, so that the refusal
// comes from the named damage and not from a side effect.
const Damage kDamages[] = {
    {"bad-signature", [](auto& f, auto&) { f[0] ^= 0x01; }, STG_E_INVALIDHEADER},
    {"wrong-byte-order", [](auto& f, auto&) { f[0x1C] = 0xFF; }, STG_E_INVALIDHEADER},
    {"sector-shift-10", [](auto& f, auto&) { f[0x1E] = 10; }, STG_E_INVALIDHEADER},
    {"version-4-with-512-byte-sectors", [](auto& f, auto&) { f[0x1A] = 4; }, STG_E_INVALIDHEADER},
    {"mini-cut-off-changed", [](auto& f, auto&) { Set32(f, 0x38, 8192); }, STG_E_INVALIDHEADER},
    {"shorter-than-a-header", [](auto& f, auto&) { f.resize(300); }, STG_E_INVALIDHEADER},
    {"fat-count-beyond-file", [](auto& f, auto&) { Set32(f, 0x2C, 0x10000000); }, STG_E_DOCFILECORRUPT},
    {"fat-slot-left-free", [](auto& f, auto&) { Set32(f, 0x2C, 12); }, STG_E_DOCFILECORRUPT},
    {"fat-sector-past-end", [](auto& f, auto&) { Set32(f, 0x2C, 2), Set32(f, 0x50, 5000); },
     STG_E_DOCFILECORRUPT},
    {"no-directory", [](auto& f, auto&) { Set32(f, 0x30, 0xFFFFFFFE); }, STG_E_DOCFILECORRUPT},
    {"fat-loop",
     [](auto& f, auto& l)
     {
         uint32_t s = Get32(f, l.Entry(kBig) + 0x74);
         // The FAT slot of a sector names the next one, so a slot holding its own number never
         // reaches an end.
         Set32(f, l.FatEntry(s), s);
     },
     STG_E_DOCFILECORRUPT},
    {"fat-chain-past-end",
     [](auto& f, auto& l) { Set32(f, l.FatEntry(Get32(f, l.Entry(kBig) + 0x74)), 0x00100000); },
     STG_E_DOCFILECORRUPT},
    {"fat-chain-ends-early",
     [](auto& f, auto& l) { Set32(f, l.FatEntry(Get32(f, l.Entry(kBig) + 0x74)), 0xFFFFFFFE); },
     STG_E_DOCFILECORRUPT},
    {"fat-chain-hits-free-marker",
     [](auto& f, auto& l) { Set32(f, l.FatEntry(Get32(f, l.Entry(kBig) + 0x74)), 0xFFFFFFFF); },
     STG_E_DOCFILECORRUPT},
    {"two-chains-share-a-sector", [](auto& f, auto& l) { Set32(f, l.Entry(kBig) + 0x74, Get32(f, 0x30)); },
     STG_E_DOCFILECORRUPT},
    {"stream-larger-than-file", [](auto& f, auto& l) { Set32(f, l.Entry(kBig) + 0x78, 0x7FFFFFF0); },
     STG_E_DOCFILECORRUPT},
    {"stream-start-special-value", [](auto& f, auto& l) { Set32(f, l.Entry(kBig) + 0x74, 0xFFFFFFF0); },
     STG_E_DOCFILECORRUPT},
    {"directory-cycle", [](auto& f, auto& l) { Set32(f, l.Entry(kBig) + 0x44, kSub); }, STG_E_DOCFILECORRUPT},
    {"sibling-link-out-of-range", [](auto& f, auto& l) { Set32(f, l.Entry(kSub) + 0x48, 1000); },
     STG_E_DOCFILECORRUPT},
    {"child-of-root-is-root", [](auto& f, auto& l) { Set32(f, l.Entry(kRoot) + 0x4C, kRoot); },
     STG_E_DOCFILECORRUPT},
    {"tree-links-unused-entry", [](auto& f, auto& l) { f[l.Entry(kSmall) + 0x42] = 0; },
     STG_E_DOCFILECORRUPT},
    {"first-entry-not-root", [](auto& f, auto& l) { f[l.Entry(kRoot) + 0x42] = 1; }, STG_E_DOCFILECORRUPT},
    {"unknown-entry-type", [](auto& f, auto& l) { f[l.Entry(kBig) + 0x42] = 7; }, STG_E_DOCFILECORRUPT},
    {"name-length-too-long", [](auto& f, auto& l) { f[l.Entry(kBig) + 0x40] = 66; }, STG_E_DOCFILECORRUPT},
    {"two-names-equal-ignoring-case",
     [](auto& f, auto& l)
     {
         // "Big" is three UTF-16 units plus a terminator, 8 bytes. "Sub" is as long, so its length
         // field already fits.
         std::copy_n(l.Entry(kBig) + f.begin(), 8, l.Entry(kSub) + f.begin());
         // Changes the low byte of the first unit, giving "big", which differs from "Big" in case
         // alone.
         f[l.Entry(kSub)] = 'b';
     },
     STG_E_DOCFILECORRUPT},
    // The same with the tree out of name order, so the two are not neighbours in it: Big, Small,
    // then Sub renamed "big".
    {"two-names-equal-in-a-tree-out-of-order",
     [](auto& f, auto& l)
     {
         Set32(f, l.Entry(kRoot) + 0x4C, kSmall);
         Set32(f, l.Entry(kSmall) + 0x44, kBig);
         Set32(f, l.Entry(kSmall) + 0x48, kSub);
         // Sub was the top of the tree and still points to Big and Small. Left so, both would be
         // reached twice and the file would be damaged in another way than the one meant.
         Set32(f, l.Entry(kSub) + 0x44, 0xFFFFFFFF);
         Set32(f, l.Entry(kSub) + 0x48, 0xFFFFFFFF);
         std::copy_n(l.Entry(kBig) + f.begin(), 8, l.Entry(kSub) + f.begin());
         f[l.Entry(kSub)] = 'b';
     },
     STG_E_DOCFILECORRUPT},
    {"mini-stream-empty", [](auto& f, auto& l) { Set32(f, l.Entry(kRoot) + 0x78, 0); }, STG_E_DOCFILECORRUPT},
    {"mini-stream-larger-than-chain", [](auto& f, auto& l) { Set32(f, l.Entry(kRoot) + 0x78, 0x01000000); },
     STG_E_DOCFILECORRUPT},
    {"mini-fat-loop",
     [](auto& f, auto& l)
     {
         // Small is below the cut-off, so its start is a mini sector number and its chain runs
         // through the mini FAT.
         uint32_t m = Get32(f, l.Entry(kSmall) + 0x74);
         Set32(f, l.miniFat + 4 * m, m);
     },
     STG_E_DOCFILECORRUPT},
    {"mini-chain-past-mini-stream", [](auto& f, auto& l) { Set32(f, l.Entry(kSmall) + 0x74, 500); },
     STG_E_DOCFILECORRUPT},
    {"cut-after-first-sectors", [](auto& f, auto&) { f.resize(512 * 3); }, STG_E_DOCFILECORRUPT},
};

HRESULT OpenBytes(const std::vector<uint8_t>& f, ComPtr<IStorage>& root)
{
    ComPtr<ILockBytes> bytes;
    EXPECT_EQ(CreateILockBytesOnMemory(f.data(), f.size(), bytes.ReleaseAndGetAddressOf()), S_OK);
    // The local pointer to the bytes goes away on return, so the storage in `root` has to hold its
    // own reference for the reads that follow.
    return StgOpenStorageOnILockBytes(bytes.Get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                      root.ReleaseAndGetAddressOf());
}

HRESULT Validate(const std::vector<uint8_t>& f, std::string* problems = nullptr)
{
    ComPtr<ILockBytes> bytes;
    EXPECT_EQ(CreateILockBytesOnMemory(f.data(), f.size(), bytes.ReleaseAndGetAddressOf()), S_OK);
    // `problems` may be null when the caller wants the result alone.
    return ValidateCompoundFile(bytes.Get(), problems);
}

// Reads every element below `storage`; returns the number of bytes read.
size_t ReadEverything(IStorage* storage, int depth = 0)
{
    size_t total = 0;
    ComPtr<IEnumSTATSTG> e;
    // The depth limit ends the recursion even if damage made the storages nest without end.
    if (depth > 64 || FAILED(storage->EnumElements(0, nullptr, 0, e.ReleaseAndGetAddressOf())))
        return total;
    STATSTG st{};
    while (e->Next(1, &st, nullptr) == S_OK)
    {
        if (st.type == STGTY_STREAM)
        {
            ComPtr<IStream> stream;
            // An element that will not open is skipped and adds nothing to the total; in a damaged
            // file that is an allowed outcome.
            if (SUCCEEDED(storage->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                              stream.ReleaseAndGetAddressOf())))
            {
                uint8_t buffer[4096];
                ULONG got = 0;
                while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
                    total += got;
            }
        }
        else
        {
            ComPtr<IStorage> sub;
            if (SUCCEEDED(storage->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                               nullptr, 0, sub.ReleaseAndGetAddressOf())))
                total += ReadEverything(sub.Get(), depth + 1);
        }
        CoTaskMemFree(st.pwcsName);
    }
    return total;
}
} // namespace

// The control for the damage cases: if the unchanged fixture failed, their refusals would prove
// nothing.
TEST(CorruptFile, TheGoodFixtureOpensAndValidates)
{
    auto f = GoodFile();
    std::string problems;
    EXPECT_EQ(Validate(f, &problems), S_OK) << problems;
    ComPtr<IStorage> root;
    ASSERT_EQ(OpenBytes(f, root), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"Big"), Pattern(6000, 1));
    EXPECT_EQ(ReadStream(root.Get(), u"Small"), Pattern(100, 2));
    // Shorter names come first, which is why "Sub" stands before "Small".
    EXPECT_EQ(ElementNames(root.Get()), (std::vector<std::u16string>{u"Big", u"Sub", u"Small"}));
}

// Global because the sink lambda captures nothing and needs somewhere to put its lines.
std::vector<std::string> g_debugLines;

TEST(CorruptFile, ARefusedFileLeavesADebugLineWithItsError)
{
    g_debugLines.clear();
    const pw::DebugSink previous = pw::SetDebugSink(
        [](const char* area, const char* text) { g_debugLines.push_back(std::string(area) + ": " + text); });
    auto f = GoodFile();
    // Leaves the header and two sectors, the same cut as "cut-after-first-sectors".
    f.resize(512 * 3);
    ComPtr<IStorage> root;
    const HRESULT hr = OpenBytes(f, root);
    // Restored before the first ASSERT, which returns on failure and would leave this test's sink
    // installed for later tests.
    pw::SetDebugSink(previous);
    ASSERT_EQ(hr, STG_E_DOCFILECORRUPT);
    char expected[64];
    std::snprintf(expected, sizeof expected, "platform.storage: error 0x%08x", static_cast<unsigned>(hr));
    ASSERT_EQ(g_debugLines.size(), 1u);
    // rfind from position 0 finds a match at the start or none, so this tests the prefix and
    // leaves the rest of the line free.
    EXPECT_EQ(g_debugLines[0].rfind(expected, 0), 0u) << g_debugLines[0];
}

class DamageTest : public ::testing::TestWithParam<Damage>
{
};

TEST_P(DamageTest, IsRefusedWithItsErrorByOpenAndByTheCheck)
{
    auto f = GoodFile();
    // Must be taken before the damage is applied, since some cases overwrite the header fields it
    // reads, such as the directory start.
    Layout layout(f);
    GetParam().apply(f, layout);
    ComPtr<IStorage> root;
    EXPECT_EQ(OpenBytes(f, root), GetParam().expected);
    // A refused open must leave no storage behind in the output pointer.
    EXPECT_FALSE(root);
    std::string problems;
    EXPECT_EQ(Validate(f, &problems), GetParam().expected);
    // The check has to say what it found, not just return the error.
    EXPECT_FALSE(problems.empty());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamageTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param)
                         {
                             // Test names may hold letters, digits and underscores, so "fat-loop"
                             // becomes "fat_loop".
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// Covers two defects that opening accepts and the check refuses. Sector 100 lies past the end of
// the small fixture but still has a slot in its FAT, so it can be marked without touching a chain
// in use.
TEST(CorruptFile, TheCheckFindsWhatReadersTolerate)
{
    auto f = GoodFile();
    Layout layout(f);
    // A sector marked in use that no chain reaches: the file still opens, the check reports it.
    Set32(f, layout.FatEntry(100), 0xFFFFFFFE);
    ComPtr<IStorage> root;
    EXPECT_EQ(OpenBytes(f, root), S_OK);
    std::string problems;
    EXPECT_EQ(Validate(f, &problems), STG_E_DOCFILECORRUPT);
    EXPECT_NE(problems.find("allocated past the end"), std::string::npos) << problems;
    // Siblings out of name order: readable by name-blind readers, reported by the check.
    auto g = GoodFile();
    Layout gl(g);
    // Swaps the two children of Sub. The tree still reaches each entry once, so order is the sole
    // defect.
    Set32(g, gl.Entry(kSub) + 0x44, kSmall);
    Set32(g, gl.Entry(kSub) + 0x48, kBig);
    EXPECT_EQ(Validate(g, &problems), STG_E_DOCFILECORRUPT);
    EXPECT_NE(problems.find("name order"), std::string::npos) << problems;
    ComPtr<IStorage> unordered;
    ASSERT_EQ(OpenBytes(g, unordered), S_OK);
    EXPECT_EQ(ReadStream(unordered.Get(), u"Big"), Pattern(6000, 1));
    EXPECT_EQ(ReadStream(unordered.Get(), u"Small"), Pattern(100, 2));
    // The names come out in their usual order, so enumeration does not simply follow the links on
    // disk.
    EXPECT_EQ(ElementNames(unordered.Get()), (std::vector<std::u16string>{u"Big", u"Sub", u"Small"}));
}

TEST(CorruptFile, EveryTruncationIsRefusedOrReadsSafely)
{
    const auto good = GoodFile();
    // A step of 61 shares no factor with 512, so the cuts fall at changing places within the
    // sectors. Size 0 is included.
    for (size_t size = 0; size < good.size(); size += 61)
    {
        std::vector<uint8_t> f(good.begin(), good.begin() + std::ptrdiff_t(size));
        ComPtr<IStorage> root;
        HRESULT hr = OpenBytes(f, root);
        // Opening a shortened file may succeed; then the reads must come back, whatever they
        // return.
        if (SUCCEEDED(hr))
            ReadEverything(root.Get());
        else
            EXPECT_TRUE(hr == STG_E_INVALIDHEADER || hr == STG_E_DOCFILECORRUPT || hr == STG_E_READFAULT)
                << size << " " << hr;
    }
}

TEST(CorruptFile, EveryChangedByteIsRefusedOrReadsSafely)
{
    const auto good = GoodFile();
    // The first 2,048 bytes, the header and three sectors, are tested at every second byte; the
    // rest more thinly to save time.
    for (size_t at = 0; at < good.size(); at += (at < 2048 ? 2 : 29))
    {
        auto f = good;
        // The 0x80 bit is always set, so the byte really changes, while the low bits vary with the
        // offset: 0x80 at offset 0, 0x82 at 130.
        f[at] ^= uint8_t(0x80 | (at & 0x7F));
        ComPtr<IStorage> root;
        HRESULT hr = OpenBytes(f, root);
        if (SUCCEEDED(hr))
            ReadEverything(root.Get());
        else
            EXPECT_TRUE(hr == STG_E_INVALIDHEADER || hr == STG_E_DOCFILECORRUPT || hr == STG_E_READFAULT)
                << at << " " << hr;
    }
}

namespace
{
// A version 4 file (4096-byte sectors) built field by field: sector 0 FAT, 1 directory, 2 mini
// FAT, 3 mini stream, 4-5 stream "Large" (5000 bytes); "Tiny" (10 bytes) lives in the mini stream.
std::vector<uint8_t> Version4File()
{
    const size_t ss = 4096;
    // Six sectors plus the header, which takes up a whole 4,096-byte sector of its own in version
    // 4.
    std::vector<uint8_t> f(ss * 7, 0);
    // Skips the header, so sector 3 starts at 4 * 4,096 = 16,384.
    auto at = [&](uint32_t sector) { return &f[(size_t(sector) + 1) * ss]; };
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, f.begin());
    f[0x18] = 0x3E;                 // minor version
    f[0x1A] = 4;                    // major version
    f[0x1C] = 0xFE, f[0x1D] = 0xFF; // byte order
    f[0x1E] = 12;                   // sector shift
    f[0x20] = 6;                    // mini sector shift
    PutLE32(&f[0x28], 1);           // directory sectors
    PutLE32(&f[0x2C], 1);           // FAT sectors
    PutLE32(&f[0x30], 1);           // first directory sector
    PutLE32(&f[0x38], 4096);        // mini stream cut-off
    PutLE32(&f[0x3C], 2);           // first mini FAT sector
    PutLE32(&f[0x40], 1);           // mini FAT sectors
    PutLE32(&f[0x44], 0xFFFFFFFE);  // no DIFAT
    PutLE32(&f[0x4C], 0);           // FAT sector 0 ...
    // The header lists up to 109 FAT sectors; the 108 slots not needed are marked free.
    for (int i = 1; i < 109; ++i)
        PutLE32(&f[0x4C + 4 * size_t(i)], 0xFFFFFFFF);
    // 0xFFFFFFFD marks the FAT's own sector and 0xFFFFFFFE ends a chain. "Large" runs from sector
    // 4 to 5 and ends there, as 5,000 bytes need 4,096 + 904.
    const uint32_t fat[] = {0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 5, 0xFFFFFFFE};
    // 0xFF bytes mark all slots free first; the loop then fills the six that describe real
    // sectors.
    std::fill(at(0), at(0) + ss, 0xFF);
    for (size_t i = 0; i < 6; ++i)
        PutLE32(at(0) + 4 * i, fat[i]);
    std::fill(at(2), at(2) + ss, 0xFF);
    PutLE32(at(2), 0xFFFFFFFE); // "Tiny": one mini sector
    auto entry = [&](int i, const std::u16string& name, uint8_t type, uint32_t left, uint32_t right,
                     uint32_t child, uint32_t start, uint64_t size)
    {
        uint8_t* e = at(1) + 128 * size_t(i);
        // Writes the low byte of each unit and relies on the zeroed buffer for the high one, so
        // names must be ASCII.
        for (size_t k = 0; k < name.size(); ++k)
            e[2 * k] = uint8_t(name[k]);
        // The length is in bytes and includes the terminator: "Tiny" gives (4 + 1) * 2 = 10.
        e[0x40] = uint8_t((name.size() + 1) * 2);
        e[0x42] = type;
        e[0x43] = 1; // black
        PutLE32(e + 0x44, left);
        PutLE32(e + 0x48, right);
        PutLE32(e + 0x4C, child);
        PutLE32(e + 0x74, start);
        // Stores the low half of the size; the high half at 0x7C stays zero.
        PutLE32(e + 0x78, uint32_t(size));
    };
    // 4,096 / 128 = 32 entries. The 12 bytes from 0x44 to 0x50 are the three links, and 0xFFFFFFFF
    // means no link.
    for (size_t i = 0; i < 32; ++i) // unused entries: no links
        std::fill(at(1) + 128 * i + 0x44, at(1) + 128 * i + 0x50, 0xFF);
    // The root's start and size describe the mini stream: sector 3, 64 bytes, one mini sector. Its
    // child is "Tiny", whose right sibling is the longer name "Large".
    entry(0, u"Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 1, 3, 64);
    // Start 0 counts mini sectors here, because 10 bytes are below the cut-off; the 4 of "Large"
    // is an ordinary sector.
    entry(1, u"Tiny", 2, 0xFFFFFFFF, 2, 0xFFFFFFFF, 0, 10);
    entry(2, u"Large", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 4, 5000);
    auto tiny = Pattern(10, 7), large = Pattern(5000, 8);
    std::copy(tiny.begin(), tiny.end(), at(3));
    // Sectors 4 and 5 lie next to each other, so one copy fills both.
    std::copy(large.begin(), large.end(), at(4));
    return f;
}
} // namespace

TEST(CorruptFile, VersionFourFilesReadAndTakeCommits)
{
    auto f = Version4File();
    std::string problems;
    EXPECT_EQ(Validate(f, &problems), S_OK) << problems;
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnMemory(f.data(), f.size(), bytes.ReleaseAndGetAddressOf()), S_OK);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.Get(), nullptr,
                                             STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr,
                                             0, root.ReleaseAndGetAddressOf()),
                  S_OK);
        EXPECT_EQ(ReadStream(root.Get(), u"Tiny"), Pattern(10, 7));
        EXPECT_EQ(ReadStream(root.Get(), u"Large"), Pattern(5000, 8));
        // 9,000 bytes need three sectors of 4,096, more than the file has free, so the commit must
        // extend it.
        WriteStream(root.Get(), u"Added", Pattern(9000, 9));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(ValidateCompoundFile(bytes.Get(), &problems), S_OK) << problems;
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.Get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                         root.ReleaseAndGetAddressOf()),
              S_OK);
    // Read through a new root, so the data comes from the committed bytes and not from the
    // writer's state.
    EXPECT_EQ(ReadStream(root.Get(), u"Large"), Pattern(5000, 8));
    EXPECT_EQ(ReadStream(root.Get(), u"Added"), Pattern(9000, 9));
    // The high half of a version 4 size counts: a stream claiming 4 GiB more than its chain is refused.
    auto g = Version4File();
    // Entry 2 of the directory in sector 1, at byte 8,192 + 256 + 124 = 8,572. Setting the high
    // half to 1 makes the size 4,294,967,296 + 5,000.
    g[(1 + 1) * 4096 + 128 * 2 + 0x7C] = 1;
    EXPECT_EQ(Validate(g), STG_E_DOCFILECORRUPT);
}
