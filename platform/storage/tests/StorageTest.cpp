// Behaviour of compound files written and read by this layer: round trips across the mini-stream
// cut-off and the DIFAT, transactions, element operations, space reuse and compaction.
#include "platform/storage/tests/StorageTestSupport.h"

#include <sys/stat.h>

using namespace storage_test;

namespace
{
// Gives 0 when stat fails, so a missing file and an empty one look alike to the caller.
uint64_t FileSize(const std::string& path)
{
    // The struct keyword is needed here, because the function stat called below hides the type of
    // the same name.
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Serves both for new files and for elements inside a storage. STGM_CREATE makes the call replace
// what already has the name instead of failing.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Opens an existing file so that changes wait for the root's Commit. There is no STGM_CREATE, so
// the committed content survives the open.
constexpr DWORD kTransacted = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE;
} // namespace

// Sizes around the mini-stream cut-off and the sector size, and a stream big enough that its FAT
// needs DIFAT sectors (more than 109 FAT sectors, about 7 MB).
class StreamSizeTest : public ::testing::TestWithParam<size_t>
{
};

// Writes a stream of the size under test and a 100-byte one after it, then reads both from a fresh
// root. The second stream shows whether storing the first damaged its neighbour or the directory.
TEST_P(StreamSizeTest, WrittenStreamReadsBackAfterReopen)
{
    TempFolder dir;
    std::string path = dir.Path("sizes.cfb");
    const size_t size = GetParam();
    {
        // The block ends the life of root, so the checks below work on a closed file and not on
        // state held in memory.
        auto root = CreateFile(path);
        WriteStream(root.Get(), u"Data", Pattern(size, 1));
        WriteStream(root.Get(), u"After", Pattern(100, 2));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    // The structure is checked apart from the content, since streams can read back correctly while
    // the tables around them are inconsistent.
    EXPECT_EQ(ValidateFile(path), S_OK);
    auto root = OpenFile(path);
    EXPECT_EQ(ReadStream(root.Get(), u"Data"), Pattern(size, 1));
    EXPECT_EQ(ReadStream(root.Get(), u"After"), Pattern(100, 2));
}

// 4095 bytes still go to the mini-stream and 4096 to ordinary sectors. With 512-byte sectors a FAT
// sector maps 128 sectors: 5 MB takes 10240 sectors and 80 FAT sectors, which the header can list,
// while 7500 KB takes 15000 sectors and 118 FAT sectors, more than the header's 109.
INSTANTIATE_TEST_SUITE_P(Sizes, StreamSizeTest,
                         ::testing::Values(0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 5 * 1024 * 1024,
                                           7500 * 1024));

// Uses one open stream for the whole journey, so its data has to move from the mini-stream to
// ordinary sectors and back while the handle stays valid.
TEST(Storage, StreamCrossingTheCutOffKeepsItsBytesBothWays)
{
    TempFolder dir;
    std::string path = dir.Path("cross.cfb");
    auto root = CreateFile(path);
    ComPtr<IStream> stream;
    ASSERT_EQ(root->CreateStream(u"S", kCreate, 0, 0, stream.ReleaseAndGetAddressOf()), S_OK);
    // Ten writes of 1000 bytes follow. The fifth takes the size from 4000 to 5000 and so crosses
    // the cut-off at 4096.
    auto data = Pattern(10000, 3);
    // Grow through the cut-off in small writes, then shrink below it again.
    for (size_t at = 0; at < data.size(); at += 1000)
        ASSERT_EQ(stream->Write(data.data() + at, 1000, nullptr), S_OK);
    ULARGE_INTEGER size;
    // 3000 lies below 4096 again, so the bytes that remain belong in the mini-stream.
    size.QuadPart = 3000;
    ASSERT_EQ(stream->SetSize(size), S_OK);
    stream = nullptr;
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Lets go of the file before it is validated and opened a second time.
    root = nullptr;
    EXPECT_EQ(ValidateFile(path), S_OK);
    root = OpenFile(path);
    EXPECT_EQ(ReadStream(root.Get(), u"S"), std::vector<uint8_t>(data.begin(), data.begin() + 3000));
}

// Bytes that were never written must read as zero, whether a seek past the end or SetSize brought
// them into the stream.
TEST(Storage, GapsAndGrowthReadAsZeros)
{
    TempFolder dir;
    auto root = CreateFile(dir.Path("gap.cfb"));
    // Leave old bytes in sectors that the next stream reuses.
    WriteStream(root.Get(), u"Old", Pattern(20000, 9));
    ASSERT_EQ(root->DestroyElement(u"Old"), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(root->CreateStream(u"S", kCreate, 0, 0, stream.ReleaseAndGetAddressOf()), S_OK);
    LARGE_INTEGER at;
    // The stream is still empty, so this seek goes past its end. The write of one byte then makes
    // it 6001 bytes long, with a gap from 0 to 5999.
    at.QuadPart = 6000;
    ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Write("x", 1, nullptr), S_OK);
    ULARGE_INTEGER size;
    // Adds 2999 bytes after the written one, at offsets 6001 to 8999.
    size.QuadPart = 9000;
    ASSERT_EQ(stream->SetSize(size), S_OK);
    // Bytes of the old pattern showing through from a reused sector would differ from this vector.
    std::vector<uint8_t> expected(9000, 0);
    expected[6000] = 'x';
    EXPECT_EQ(ReadStream(root.Get(), u"S"), expected);
}

// The stream has 4 bytes. Moving -5 from the end would give position -1, which is refused; moving
// -1 gives position 3, where the last byte 'd' is read.
TEST(Storage, SeekBeforeTheStartIsRefused)
{
    TempFolder dir;
    auto root = CreateFile(dir.Path("seek.cfb"));
    ComPtr<IStream> stream;
    ASSERT_EQ(root->CreateStream(u"S", kCreate, 0, 0, stream.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(stream->Write("abcd", 4, nullptr), S_OK);
    LARGE_INTEGER move;
    move.QuadPart = -5;
    ULARGE_INTEGER pos;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &pos), STG_E_INVALIDFUNCTION);
    move.QuadPart = -1;
    ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 3u);
    char c = 0;
    ULONG got = 0;
    ASSERT_EQ(stream->Read(&c, 1, &got), S_OK);
    EXPECT_EQ(c, 'd');
}

// Builds 300 sub-storages under one parent to load the directory, then checks lookup, order,
// metadata and content after a reopen.
TEST(Storage, NestedTreeWithManyElementsKeepsNamesClassesBitsAndTimes)
{
    TempFolder dir;
    std::string path = dir.Path("tree.cfb");
    const CLSID clsid{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    const FILETIME when{0x11223344, 0x01D00000};
    std::vector<std::u16string> names;
    {
        auto root = CreateFile(path);
        ASSERT_EQ(root->SetClass(clsid), S_OK);
        auto images = MakeStorage(root.Get(), u"@Images");
        // The second argument is the mask of bits to change. 0x5 lies inside 0xF, so the bits read
        // back below are exactly 0x5.
        ASSERT_EQ(images->SetStateBits(0x5, 0xF), S_OK);
        ASSERT_EQ(images->SetClass(clsid), S_OK);
        for (int i = 0; i < 300; ++i)
        {
            // 7919 and 1000 have no common factor, so the 300 numbers are distinct, and they come
            // in scattered order: 0, 919, 838 and so on. The directory is therefore not filled in
            // sorted order.
            std::u16string name = u"-img" + Wide(std::to_string(i * 7919 % 1000));
            auto sub = MakeStorage(images.Get(), name);
            // Sizes run from 0 up to 8991 bytes and wrap at i = 244, so the streams fall on both
            // sides of the cut-off. The salt i ties the content to its storage.
            WriteStream(sub.Get(), u"@Bitmap", Pattern(size_t(i * 37 % 9000), uint32_t(i)));
            names.push_back(name);
        }
        // The arguments are creation, access and modification time. Null leaves out the access
        // time, which is not checked below.
        ASSERT_EQ(root->SetElementTimes(u"@Images", &when, nullptr, &when), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(ValidateFile(path), S_OK);
    auto root = OpenFile(path);
    STATSTG st{};
    ASSERT_EQ(root->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.clsid, clsid);
    auto images = OpenSub(root.Get(), u"@images", STGM_READ | STGM_SHARE_EXCLUSIVE); // names ignore case
    ASSERT_TRUE(images);
    ASSERT_EQ(images->Stat(&st, STATFLAG_DEFAULT), S_OK);
    // Lookup ignored the case, but the name given back is the one stored at creation, with its
    // capital letter.
    EXPECT_EQ(std::u16string(st.pwcsName), u"@Images");
    // Stat allocates the name under STATFLAG_DEFAULT and the caller frees it. The earlier call on
    // the root used STATFLAG_NONAME and has nothing to free.
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(st.grfStateBits, 0x5u);
    EXPECT_EQ(st.clsid, clsid);
    EXPECT_EQ(st.mtime, when);
    EXPECT_EQ(st.ctime, when);
    // Enumeration follows the format's order: shorter names first.
    auto listed = ElementNames(images.Get());
    // Together with the strictly rising order checked next, the equal count rules out lost and
    // repeated entries.
    ASSERT_EQ(listed.size(), names.size());
    for (size_t i = 1; i < listed.size(); ++i)
        EXPECT_TRUE(listed[i - 1].size() < listed[i].size() ||
                    (listed[i - 1].size() == listed[i].size() && listed[i - 1] < listed[i]));
    // Finds the storages by name, in the order of creation. Index i gives the same size and salt
    // as in the writing loop, so a lookup that lands on a wrong entry shows up as wrong content.
    for (int i = 0; i < 300; ++i)
    {
        auto sub = OpenSub(images.Get(), names[size_t(i)], STGM_READ | STGM_SHARE_EXCLUSIVE);
        ASSERT_TRUE(sub);
        EXPECT_EQ(ReadStream(sub.Get(), u"@Bitmap"), Pattern(size_t(i * 37 % 9000), uint32_t(i)));
    }
}

TEST(Storage, InvalidNamesAreRefused)
{
    TempFolder dir;
    auto root = CreateFile(dir.Path("names.cfb"));
    // The cases are an empty name, the four forbidden characters, and 32 characters, one more than
    // fits: the directory entry has room for 32 UTF-16 units including the terminating zero.
    const std::u16string bad[] = {u"", u"a/b", u"a\\b", u"a:b", u"a!b", std::u16string(32, u'x')};
    for (const auto& name : bad)
    {
        ComPtr<IStream> stream;
        // The name itself cannot be printed by the test's output stream, so a failure shows its
        // length.
        EXPECT_EQ(root->CreateStream(name.c_str(), kCreate, 0, 0, stream.ReleaseAndGetAddressOf()),
                  STG_E_INVALIDNAME)
            << name.size();
        ComPtr<IStorage> storage;
        EXPECT_EQ(root->CreateStorage(name.c_str(), kCreate, 0, 0, storage.ReleaseAndGetAddressOf()),
                  STG_E_INVALIDNAME);
    }
    // 31 characters is the longest name allowed and must be accepted.
    WriteStream(root.Get(), std::u16string(31, u'y'), Pattern(10, 1));
    EXPECT_EQ(root->RenameElement(std::u16string(31, u'y').c_str(), u"a|b/c"), STG_E_INVALIDNAME);
    // The refused calls must leave no half-made element behind, and the refused rename must leave
    // the old name in place.
    EXPECT_EQ(ElementNames(root.Get()), std::vector<std::u16string>{std::u16string(31, u'y')});
}

TEST(Storage, ExistingElementsNeedCreateToBeReplaced)
{
    TempFolder dir;
    auto root = CreateFile(dir.Path("exists.cfb"));
    WriteStream(root.Get(), u"S", Pattern(5000, 1));
    ComPtr<IStream> stream;
    // Names match without regard to case, so "s" meets the existing "S". Without STGM_CREATE that
    // is an error.
    EXPECT_EQ(root->CreateStream(u"s", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                 stream.ReleaseAndGetAddressOf()),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->OpenStream(u"missing", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                               stream.ReleaseAndGetAddressOf()),
              STG_E_FILENOTFOUND);
    ComPtr<IStorage> storage;
    // A stream does not count as a storage of that name: opening it as one reports that nothing
    // was found, not that the kind is wrong.
    EXPECT_EQ(root->OpenStorage(u"S", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                storage.ReleaseAndGetAddressOf()),
              STG_E_FILENOTFOUND);
    // With STGM_CREATE the stream is emptied, and a storage of the name replaces it.
    ASSERT_EQ(root->CreateStream(u"s", kCreate, 0, 0, stream.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(ReadStream(root.Get(), u"S").empty());
    ASSERT_EQ(root->CreateStorage(u"S", kCreate, 0, 0, storage.ReleaseAndGetAddressOf()), S_OK);
    // The stream pointer still refers to the element that the storage has just replaced. Such a
    // handle reports STG_E_REVERTED and must not write into the new element.
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_REVERTED);
}

TEST(Storage, TransactedChangesStayOutUntilCommitAndReleaseDiscardsThem)
{
    TempFolder dir;
    std::string path = dir.Path("txn.cfb");
    {
        // The first block sets up the committed state, a single stream of 3000 bytes, that the
        // discarded transaction below is measured against.
        auto root = CreateFile(path, kCreate | STGM_TRANSACTED);
        WriteStream(root.Get(), u"Kept", Pattern(3000, 1));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    // Taken after the root is released, so that it includes whatever the release itself does to
    // the file.
    const uint64_t committedSize = FileSize(path);
    {
        auto root = OpenFile(path, kTransacted);
        WriteStream(root.Get(), u"Kept", Pattern(300000, 2));
        WriteStream(root.Get(), u"New", Pattern(10, 3));
        auto sub = MakeStorage(root.Get(), u"Sub");
        WriteStream(sub.Get(), u"Inner", Pattern(7000, 4));
        // The sub-storage's commit belongs to the root's transaction.
        ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
        // Inside the transaction the root sees its own uncommitted data. The block then ends
        // without a Commit on the root, which drops the changes.
        EXPECT_EQ(ReadStream(root.Get(), u"Kept"), Pattern(300000, 2));
    }
    // Sectors free in the committed state may have held the discarded data; the file is as long
    // as before and holds the committed state.
    EXPECT_EQ(FileSize(path), committedSize);
    EXPECT_EQ(ValidateFile(path), S_OK);
    auto root = OpenFile(path);
    EXPECT_EQ(ElementNames(root.Get()), std::vector<std::u16string>{u"Kept"});
    EXPECT_EQ(ReadStream(root.Get(), u"Kept"), Pattern(3000, 1));
}

// Mixes the three kinds of change, a write, a destroy and a new element, before one Revert that
// has to undo them together.
TEST(Storage, RevertRestoresTheCommittedStateAndInvalidatesOpenElements)
{
    TempFolder dir;
    std::string path = dir.Path("revert.cfb");
    auto root = CreateFile(path, kCreate | STGM_TRANSACTED);
    WriteStream(root.Get(), u"A", Pattern(100, 1));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    ComPtr<IStream> open;
    ASSERT_EQ(root->OpenStream(u"A", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               open.ReleaseAndGetAddressOf()),
              S_OK);
    ASSERT_EQ(open->Write("zz", 2, nullptr), S_OK);
    ASSERT_EQ(root->DestroyElement(u"A"), S_OK);
    WriteStream(root.Get(), u"B", Pattern(100, 2));
    ASSERT_EQ(root->Revert(), S_OK);
    // The handle was cut off by the destroy and by the revert. That an element named A exists
    // again does not bring it back to life.
    EXPECT_EQ(open->Write("x", 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(ElementNames(root.Get()), std::vector<std::u16string>{u"A"});
    // The whole pattern is compared, so the two bytes "zz" written before the revert would show at
    // the start.
    EXPECT_EQ(ReadStream(root.Get(), u"A"), Pattern(100, 1));
    // The root goes on working after the revert.
    WriteStream(root.Get(), u"C", Pattern(10, 3));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root = nullptr;
    EXPECT_EQ(ValidateFile(path), S_OK);
}

TEST(Storage, DirectModeWritesWhenTheRootIsReleased)
{
    TempFolder dir;
    std::string path = dir.Path("direct.cfb");
    {
        // There is no Commit in this block. Releasing sub and then root, the reverse of their
        // declaration, must be enough to bring the 9000 bytes into the file.
        auto root = CreateFile(path);
        auto sub = MakeStorage(root.Get(), u"Sub");
        WriteStream(sub.Get(), u"S", Pattern(9000, 1));
    }
    EXPECT_EQ(ValidateFile(path), S_OK);
    auto root = OpenFile(path);
    auto sub = OpenSub(root.Get(), u"Sub", STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(sub);
    EXPECT_EQ(ReadStream(sub.Get(), u"S"), Pattern(9000, 1));
}

TEST(Storage, ReadOnlyStorageRefusesChanges)
{
    TempFolder dir;
    std::string path = dir.Path("ro.cfb");
    {
        auto root = CreateFile(path);
        // The returned pointer is dropped at once, which leaves an empty, closed Sub for the check
        // at the end of the test.
        MakeStorage(root.Get(), u"Sub");
        WriteStream(root.Get(), u"S", Pattern(10, 1));
    }
    auto root = OpenFile(path);
    ComPtr<IStream> stream;
    EXPECT_EQ(root->CreateStream(u"T", kCreate, 0, 0, stream.ReleaseAndGetAddressOf()), STG_E_ACCESSDENIED);
    // Asking for write access already fails at the open. Reading is granted further down, and
    // there the refusal comes from Write.
    EXPECT_EQ(root->OpenStream(u"S", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               stream.ReleaseAndGetAddressOf()),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(u"S"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->RenameElement(u"S", u"T"), STG_E_ACCESSDENIED);
    ASSERT_EQ(
        root->OpenStream(u"S", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    // The restriction passes down: a sub-storage of a read-only root refuses new elements as the
    // root does.
    auto sub = OpenSub(root.Get(), u"Sub", STGM_READ | STGM_SHARE_EXCLUSIVE);
    EXPECT_EQ(sub->CreateStream(u"T", kCreate, 0, 0, stream.ReleaseAndGetAddressOf()), STG_E_ACCESSDENIED);
}

// Removes elements while an enumerator is walking over them. It must neither skip nor repeat
// entries, so the count has to come out at exactly 20.
TEST(Storage, DestroyWhileEnumeratingRemovesEverythingUnderneath)
{
    TempFolder dir;
    std::string path = dir.Path("destroy.cfb");
    {
        auto root = CreateFile(path);
        for (int i = 0; i < 20; ++i)
        {
            auto sub = MakeStorage(root.Get(), u"-" + Wide(std::to_string(i)));
            WriteStream(sub.Get(), u"Big", Pattern(20000, uint32_t(i)));
            MakeStorage(sub.Get(), u"Deeper");
        }
        WriteStream(root.Get(), u"Keep", Pattern(50, 1));
        ComPtr<IEnumSTATSTG> e;
        ASSERT_EQ(root->EnumElements(0, nullptr, 0, e.ReleaseAndGetAddressOf()), S_OK);
        STATSTG st{};
        int destroyed = 0;
        while (e->Next(1, &st, nullptr) == S_OK)
        {
            if (st.pwcsName[0] == u'-')
            {
                // The name belongs to st and is the argument of DestroyElement, so it is freed
                // after the call and not before. "Keep" does not start with '-' and stays.
                EXPECT_EQ(root->DestroyElement(st.pwcsName), S_OK);
                ++destroyed;
            }
            CoTaskMemFree(st.pwcsName);
        }
        EXPECT_EQ(destroyed, 20);
        EXPECT_EQ(root->DestroyElement(u"-3"), STG_E_FILENOTFOUND);
        // The freed sectors take the next data.
        WriteStream(root.Get(), u"Again", Pattern(20 * 20000, 5));
    }
    EXPECT_EQ(ValidateFile(path), S_OK);
    // The limit is 400000 bytes of data plus 16384 for the structure, 416384 in all. Had the 20
    // destroyed streams kept their sectors, the file would be near 800000.
    EXPECT_LT(FileSize(path), 20u * 20000 + 16 * 1024);
    auto root = OpenFile(path);
    // "Keep" comes first because it has four characters and "Again" five, although it sorts later
    // in the alphabet.
    EXPECT_EQ(ElementNames(root.Get()), (std::vector<std::u16string>{u"Keep", u"Again"}));
    EXPECT_EQ(ReadStream(root.Get(), u"Again"), Pattern(20 * 20000, 5));
}

TEST(Storage, RenameKeepsContentAndRefusesATakenName)
{
    TempFolder dir;
    auto root = CreateFile(dir.Path("rename.cfb"));
    WriteStream(root.Get(), u"A", Pattern(6000, 1));
    WriteStream(root.Get(), u"B", Pattern(10, 2));
    // "b" is the existing "B" in another case, so the name is taken and the rename is refused.
    EXPECT_EQ(root->RenameElement(u"A", u"b"), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->RenameElement(u"Missing", u"C"), STG_E_FILENOTFOUND);
    ASSERT_EQ(root->RenameElement(u"A", u"Longer name"), S_OK);
    // The element that already answers to "b" is the one being renamed, so this is no clash.
    ASSERT_EQ(root->RenameElement(u"B", u"b"), S_OK); // a change of case only
    EXPECT_EQ(ElementNames(root.Get()), (std::vector<std::u16string>{u"b", u"Longer name"}));
    EXPECT_EQ(ReadStream(root.Get(), u"LONGER NAME"), Pattern(6000, 1));
}

// The chain copies -1 to -2 within Images, moves -2 to the root as Moved, and copies Moved back
// over -1. The end state is Moved and Images in the root, with -1 alone in Images.
TEST(Storage, MoveElementToCopiesOrMovesStreamsAndStorages)
{
    TempFolder dir;
    std::string path = dir.Path("move.cfb");
    {
        auto root = CreateFile(path);
        auto images = MakeStorage(root.Get(), u"Images");
        auto one = MakeStorage(images.Get(), u"-1");
        WriteStream(one.Get(), u"@Bitmap", Pattern(12000, 1));
        WriteStream(one.Get(), u"@Mask", Pattern(100, 2));
        ASSERT_EQ(images->MoveElementTo(u"-1", images.Get(), u"-2", STGMOVE_COPY), S_OK);
        ASSERT_EQ(images->MoveElementTo(u"-2", root.Get(), u"Moved", STGMOVE_MOVE), S_OK);
        ASSERT_EQ(root->MoveElementTo(u"Moved", images.Get(), u"-1", STGMOVE_COPY), S_OK); // replaces -1
        EXPECT_EQ(images->MoveElementTo(u"-1", one.Get(), u"x", STGMOVE_MOVE),
                  STG_E_ACCESSDENIED); // into itself
        EXPECT_EQ(images->MoveElementTo(u"nothing", root.Get(), u"x", STGMOVE_COPY), STG_E_FILENOTFOUND);
    }
    EXPECT_EQ(ValidateFile(path), S_OK);
    auto root = OpenFile(path);
    EXPECT_EQ(ElementNames(root.Get()), (std::vector<std::u16string>{u"Moved", u"Images"}));
    auto images = OpenSub(root.Get(), u"Images", STGM_READ | STGM_SHARE_EXCLUSIVE);
    EXPECT_EQ(ElementNames(images.Get()), std::vector<std::u16string>{u"-1"});
    for (const char16_t* name : {u"Moved", u"Images"})
    {
        // The second name stands for the -1 inside Images. The comparison builds a u16string
        // because == on two char16_t pointers would compare addresses, not text.
        auto holder = std::u16string(name) == u"Moved"
                          ? OpenSub(root.Get(), u"Moved", STGM_READ | STGM_SHARE_EXCLUSIVE)
                          : OpenSub(images.Get(), u"-1", STGM_READ | STGM_SHARE_EXCLUSIVE);
        EXPECT_EQ(ReadStream(holder.Get(), u"@Bitmap"), Pattern(12000, 1));
        EXPECT_EQ(ReadStream(holder.Get(), u"@Mask"), Pattern(100, 2));
    }
}

// Replaces the same two streams in eight commits. The file may grow while old and new state must
// coexist, and must then level off.
TEST(Storage, FreedSpaceIsReusedAcrossCommits)
{
    TempFolder dir;
    std::string path = dir.Path("reuse.cfb");
    auto root = CreateFile(path, kCreate | STGM_TRANSACTED);
    uint64_t sizeAfterFirst = 0;
    for (int round = 0; round < 8; ++round)
    {
        WriteStream(root.Get(), u"Big", Pattern(400000, uint32_t(round)));
        WriteStream(root.Get(), u"Small", Pattern(1000, uint32_t(round)));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // Round 1 is the second commit, the first that had to write new data beside a committed
        // copy. Later rounds can use the space of the state before last. Without reuse, the six
        // rounds left would add about 2.4 million bytes, far beyond the 8192 allowed.
        if (round == 1)
            sizeAfterFirst = FileSize(path);
    }
    // Each commit keeps the previous state intact, so at most two copies live at once.
    EXPECT_LE(FileSize(path), sizeAfterFirst + 8192);
    root = nullptr;
    EXPECT_EQ(ValidateFile(path), S_OK);
}

TEST(Storage, CopyToIntoANewFileWritesOnlyLiveData)
{
    TempFolder dir;
    std::string path = dir.Path("bloated.cfb"), compact = dir.Path("compact.cfb");
    const CLSID clsid{7, 8, 9, {1, 1, 2, 3, 5, 8, 13, 21}};
    {
        auto root = CreateFile(path, kCreate | STGM_TRANSACTED);
        ASSERT_EQ(root->SetClass(clsid), S_OK);
        WriteStream(root.Get(), u"Dropped", Pattern(2000000, 1));
        auto sub = MakeStorage(root.Get(), u"Sub");
        WriteStream(sub.Get(), u"Kept", Pattern(30000, 2));
        WriteStream(root.Get(), u"Small", Pattern(30, 3));
        // Makes Dropped part of the saved state, so that the destroy after it frees space that the
        // file really holds.
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        ASSERT_EQ(root->DestroyElement(u"Dropped"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    {
        auto source = OpenFile(path, STGM_READ | STGM_SHARE_EXCLUSIVE);
        // The target gets no Commit. Its content reaches the file when it is released at the end
        // of the block.
        auto target = CreateFile(compact);
        ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, target.Get()), S_OK);
        EXPECT_EQ(source->CopyTo(0, nullptr, nullptr, source.Get()), STG_E_ACCESSDENIED);
    }
    EXPECT_EQ(ValidateFile(compact), S_OK);
    // The live streams hold 30030 bytes, which leaves just under 10000 for the structure. Carrying
    // over the 2000000 dropped bytes would break the limit at once.
    EXPECT_LT(FileSize(compact), 40000u);
    auto root = OpenFile(compact);
    STATSTG st{};
    ASSERT_EQ(root->Stat(&st, STATFLAG_NONAME), S_OK);
    // The class of the root is not an element, so CopyTo has to carry it over separately from the
    // streams and storages.
    EXPECT_EQ(st.clsid, clsid);
    EXPECT_EQ(ReadStream(root.Get(), u"Small"), Pattern(30, 3));
    auto sub = OpenSub(root.Get(), u"Sub", STGM_READ | STGM_SHARE_EXCLUSIVE);
    EXPECT_EQ(ReadStream(sub.Get(), u"Kept"), Pattern(30000, 2));
}

TEST(Storage, CopyToHonoursExclusions)
{
    TempFolder dir;
    auto source = CreateFile(dir.Path("a.cfb"));
    WriteStream(source.Get(), u"S1", Pattern(10, 1));
    WriteStream(source.Get(), u"S2", Pattern(10, 2));
    MakeStorage(source.Get(), u"Sub");
    auto target = CreateFile(dir.Path("b.cfb"));
    // The exclusion list takes pointers to writable characters, so the name is a local array and
    // not a literal. The list itself ends with a null pointer.
    OLECHAR name[] = u"S1";
    OLECHAR* exclude[] = {name, nullptr};
    ASSERT_EQ(source->CopyTo(0, nullptr, exclude, target.Get()), S_OK);
    EXPECT_EQ(ElementNames(target.Get()), (std::vector<std::u16string>{u"S2", u"Sub"}));
    auto streamsOnly = CreateFile(dir.Path("c.cfb"));
    IID storages = IID_IStorage;
    // Excludes by kind instead of by name: listing IID_IStorage leaves out Sub, and the two
    // streams are copied.
    ASSERT_EQ(source->CopyTo(1, &storages, nullptr, streamsOnly.Get()), S_OK);
    EXPECT_EQ(ElementNames(streamsOnly.Get()), (std::vector<std::u16string>{u"S1", u"S2"}));
}

TEST(Storage, MemoryLockBytesHoldACompoundFile)
{
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnMemory(nullptr, 0, bytes.ReleaseAndGetAddressOf()), S_OK);
    // Empty bytes are not an error but a "no". S_FALSE counts as success for SUCCEEDED, so the
    // tests compare with the exact code.
    EXPECT_EQ(StgIsStorageILockBytes(bytes.Get()), S_FALSE);
    {
        // The inner root is released before the bytes are examined, while bytes itself lives on
        // and carries the content to the second root.
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), kCreate, 0, root.ReleaseAndGetAddressOf()), S_OK);
        WriteStream(root.Get(), u"@Header", Pattern(200, 1));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(StgIsStorageILockBytes(bytes.Get()), S_OK);
    EXPECT_EQ(ValidateCompoundFile(bytes.Get()), S_OK);
    ComPtr<IStorage> root;
    // STGM_READ is 0, so a mode with the share flag alone asks for read access.
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.Get(), nullptr, STGM_SHARE_DENY_WRITE, nullptr, 0,
                                         root.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"@Header"), Pattern(200, 1));
}

TEST(Storage, StgIsStorageFileTellsCompoundFilesFromOthers)
{
    TempFolder dir;
    // The returned root is a temporary, released at the end of this statement. That leaves a
    // closed, empty compound file for the checks.
    CreateFile(dir.Path("yes.cfb"));
    // Eleven bytes, too short for a compound file header.
    WriteAll(dir.Path("no.txt"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    EXPECT_EQ(StgIsStorageFile(Wide(dir.Path("yes.cfb")).c_str()), S_OK);
    EXPECT_EQ(StgIsStorageFile(Wide(dir.Path("no.txt")).c_str()), S_FALSE);
    // A file that exists but has other content gives S_FALSE above. A file that does not exist is
    // a failure code.
    EXPECT_EQ(StgIsStorageFile(Wide(dir.Path("missing")).c_str()), STG_E_FILENOTFOUND);
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(Wide(dir.Path("missing")).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, root.ReleaseAndGetAddressOf()),
              STG_E_FILENOTFOUND);
    // Without STGM_CREATE an existing file is not overwritten.
    EXPECT_EQ(StgCreateDocfile(Wide(dir.Path("yes.cfb")).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               root.ReleaseAndGetAddressOf()),
              STG_E_FILEALREADYEXISTS);
}
