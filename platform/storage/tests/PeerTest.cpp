// Files written by this layer, read by two independent readers (python3-olefile and libgsf's
// gsf tool), and a file packed by gsf read by this layer.
#include "platform/storage/tests/StorageTestSupport.h"
#include "platform/testsupport/PythonScript.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

using namespace storage_test;

namespace
{
// The model's paths are compared byte for byte with what the peers print, so names need the same
// UTF-8 form.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        // A surrogate pair is one character, and ++i consumes its second unit: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        // The lead byte tells the length and each further byte carries six bits: U+00F6 becomes C3
        // B6, U+65E5 becomes E6 97 A5.
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
    }
    return out;
}

// The command goes through the shell, so paths and element names in it need Quote. Only standard
// output is captured unless the command redirects errors, and status receives pclose's wait
// status, which is 0 for a normal exit with code 0.
std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    size_t n;
    // Appending by count keeps zero bytes, which the stream contents from gsf cat may hold.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// CRC-32 as zlib computes it, which the olefile script uses for speed.
uint64_t Crc32(const std::vector<uint8_t>& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data)
    {
        // 0u - (crc & 1) is all ones when the bit about to be shifted out is set and zero
        // otherwise, so the polynomial is mixed in only for a set bit, without a branch.
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    // With no data the two inversions cancel and the result is 0, which is what the empty streams
    // are compared with.
    return crc ^ 0xFFFFFFFFu;
}

// What a file should hold: storages (by path) and streams (path to bytes).
struct Model
{
    // Keys are full paths joined with '/', without a leading one, as both peers print them. The
    // sorted order also fixes the order of streams in the gsf cat test.
    std::map<std::string, std::vector<uint8_t>> streams;
    // Used as a set: the value is 1 everywhere, so comparing two maps compares their paths.
    std::map<std::string, int> storages;
};

// parentPath is empty or ends in '/', because the name is appended as it is. The data is written
// first and only then moved into the model.
void AddStream(Model& model, IStorage* parent, const std::string& parentPath, const std::u16string& name,
               std::vector<uint8_t> data)
{
    WriteStream(parent, name, data);
    model.streams[parentPath + Utf8(name)] = std::move(data);
}

// Records the storage under the same path rule as AddStream; the caller passes the returned
// storage as parent for its children.
ComPtr<IStorage> AddStorage(Model& model, IStorage* parent, const std::string& parentPath,
                            const std::u16string& name)
{
    model.storages[parentPath + Utf8(name)] = 1;
    return MakeStorage(parent, name);
}

// A file with nested storages, empty streams, streams around the cut-off, a 5 MB stream,
// non-ASCII names and a storage with many elements.
Model WriteRichFile(const std::string& path)
{
    Model model;
    auto root = CreateFile(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED);
    AddStream(model, root.Get(), "", u"Empty", {});
    // Streams shorter than 4096 bytes live in the mini stream, so this one goes there while the
    // next two take regular sectors.
    AddStream(model, root.Get(), "", u"Below", Pattern(4095, 1));
    AddStream(model, root.Get(), "", u"AtCutOff", Pattern(4096, 2));
    AddStream(model, root.Get(), "", u"Above", Pattern(4097, 3));
    AddStream(model, root.Get(), "", u"Large", Pattern(5 * 1024 * 1024, 4));
    AddStream(
        model, root.Get(), "",
        u"Gr\u00F6\u00DFe-\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC-\u0418\u043C\u044F-\u65E5\u672C",
        Pattern(77, 5));
    auto a = AddStorage(model, root.Get(), "", u"@Images");
    auto b = AddStorage(model, a.Get(), "@Images/", u"-K\u00E4se");
    auto c = AddStorage(model, b.Get(), "@Images/" + Utf8(u"-K\u00E4se") + "/", u"Deep");
    AddStream(model, c.Get(), "@Images/" + Utf8(u"-K\u00E4se") + "/Deep/", u"@Bitmap", Pattern(12345, 6));
    AddStream(model, b.Get(), "@Images/" + Utf8(u"-K\u00E4se") + "/", u"@Mask", {});
    auto many = AddStorage(model, root.Get(), "", u"Many");
    // Sizes run on both sides of the cut-off: item0 is empty, item132 has 4092 bytes, item133 has
    // 4123, and item162 wraps round to 22. Each item has its own seed, so contents swapped between
    // items would show.
    for (int i = 0; i < 250; ++i)
        AddStream(model, many.Get(), "Many/", u"item" + Wide(std::to_string(i)),
                  Pattern(size_t(i * 31 % 5000), uint32_t(100 + i)));
    // EXPECT, not ASSERT, because ASSERT can only be used in a function that returns void. Nothing
    // reaches a reader before this commit, and the storages are released on return, before a peer
    // opens the file.
    EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    return model;
}

// Prints one line per element, split by tabs: S, path, size and CRC for a stream, D and path for a
// storage. The parsing loop in the test depends on this layout.
const char* kOlefileScript = R"(
import sys, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=True):
    path = '/'.join(entry)
    if ole.get_type(entry) == olefile.STGTY_STREAM:
        data = ole.openstream(entry).read()
        print('S\t%s\t%d\t%d' % (path, len(data), zlib.crc32(data)))
    else:
        print('D\t%s' % path)
)";
} // namespace

TEST(Peer, OlefileListsAndReadsEveryElement)
{
    SKIP_WITHOUT_OLEFILE();
    TempFolder dir;
    std::string path = dir.Path("rich.cfb");
    Model model = WriteRichFile(path);
    ASSERT_EQ(ValidateFile(path), S_OK);
    const testsupport::ScriptRun run = testsupport::RunPythonScript(kOlefileScript, {path});
    ASSERT_EQ(run.exitStatus, 0) << run.failure << run.out << run.err;
    const std::string& out = run.out;
    Model seen;
    std::istringstream lines(out);
    std::string line;
    std::map<std::string, std::pair<size_t, uint64_t>> streams;
    while (std::getline(lines, line))
    {
        // Kind and path are read up to a tab, so a path with spaces would stay whole; the two
        // numbers follow.
        std::istringstream fields(line);
        std::string kind, name;
        std::getline(fields, kind, '\t');
        std::getline(fields, name, '\t');
        if (kind == "D")
            seen.storages[name] = 1;
        else
        {
            size_t size = 0;
            uint64_t hash = 0;
            fields >> size >> hash;
            streams[name] = {size, hash};
        }
    }
    EXPECT_EQ(seen.storages, model.storages);
    // Equal counts, together with finding each model name below, mean that the peer saw no stream
    // too many.
    ASSERT_EQ(streams.size(), model.streams.size()) << out;
    for (const auto& [name, data] : model.streams)
    {
        auto it = streams.find(name);
        ASSERT_NE(it, streams.end()) << name;
        EXPECT_EQ(it->second.first, data.size()) << name;
        EXPECT_EQ(it->second.second, Crc32(data)) << name;
    }
}

TEST(Peer, GsfListsAndCatsEveryStream)
{
    TempFolder dir;
    std::string path = dir.Path("rich.cfb");
    Model model = WriteRichFile(path);
    int status = 0;
    // Error text is merged in so that a failure shows it.
    std::string out = RunCommand("gsf list " + Quote(path) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::map<std::string, size_t> streams;
    Model seen;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        // "f|d [date time] size path": the date shows only for elements that keep times.
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;)
            tokens.push_back(token);
        // Kind, size and path are the least a line can have, as in "f 4095 Below". With a date in
        // between, size and path are still the last two tokens, so they are taken from the end.
        // This works because no name in the model has a space.
        if (tokens.size() < 3 || (tokens[0] != "f" && tokens[0] != "d"))
            continue;
        const std::string& name = tokens.back();
        // The root's own line is left out, as the model holds only what lies below it.
        if (tokens[0] == "f")
            streams[name] = std::stoul(tokens[tokens.size() - 2]);
        else if (name != "*root*")
            seen.storages[name] = 1;
    }
    EXPECT_EQ(seen.storages, model.storages);
    ASSERT_EQ(streams.size(), model.streams.size()) << out;
    // One gsf cat of every stream gives their bytes one after the other.
    std::string command = "gsf cat " + Quote(path);
    // The second loop walks the same map, so the arguments and the expected bytes come in the same
    // order.
    for (const auto& [name, data] : model.streams)
    {
        ASSERT_EQ(streams.count(name), 1u) << name;
        EXPECT_EQ(streams[name], data.size()) << name;
        command += " " + Quote(name);
    }
    // Errors are not merged in here: a message among the bytes would shift all that follow.
    std::string bytes = RunCommand(command);
    size_t at = 0;
    for (const auto& [name, data] : model.streams)
    {
        // Must hold before the comparison, which reads data.size() bytes from offset at.
        ASSERT_LE(at + data.size(), bytes.size()) << name;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(bytes.data()) + at))
            << name;
        at += data.size();
    }
    // Nothing may be left over after the last stream.
    EXPECT_EQ(at, bytes.size());
}

TEST(Peer, FilePackedByGsfReadsBack)
{
    TempFolder dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path("in/sub/deeper"));
    // Sizes cover an empty stream, one in the mini stream, one exactly at the cut-off and one over
    // many sectors, at three depths.
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"empty", {}},
        {"small", Pattern(100, 1)},
        {"sub/edge", Pattern(4096, 2)},
        {"sub/deeper/big", Pattern(700000, 3)},
    };
    for (const auto& [name, data] : files)
        WriteAll(dir.Path("in/" + name), data);
    int status = 0;
    // Run from inside the folder so that elements get the names empty, small and sub, without a
    // leading path. The result is written beside the folder, not into it.
    std::string out = RunCommand(
        "cd " + Quote(dir.Path("in")) + " && gsf createole ../packed.ole empty small sub 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::string path = dir.Path("packed.ole");
    EXPECT_EQ(StgIsStorageFile(Wide(path).c_str()), S_OK);
    auto root = OpenFile(path);
    ASSERT_TRUE(root);
    EXPECT_EQ(ReadStream(root.Get(), u"empty"), files.at("empty"));
    EXPECT_EQ(ReadStream(root.Get(), u"small"), files.at("small"));
    auto sub = OpenSub(root.Get(), u"sub", STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(sub);
    EXPECT_EQ(ReadStream(sub.Get(), u"edge"), files.at("sub/edge"));
    auto deeper = OpenSub(sub.Get(), u"deeper", STGM_READ | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(deeper);
    EXPECT_EQ(ReadStream(deeper.Get(), u"big"), files.at("sub/deeper/big"));
    // Cleared on its own line, because assigning the new open directly would run it while the old
    // root was still held.
    root = nullptr;
    // A file of another writer also opens for writing and takes changes.
    root = OpenFile(path, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE);
    WriteStream(root.Get(), u"added", Pattern(5000, 4));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root = nullptr;
    // The commit must keep what gsf packed as well as add the new stream; only the lengths are
    // compared here.
    EXPECT_EQ(RunCommand("gsf cat " + Quote(path) + " sub/deeper/big").size(), 700000u);
    EXPECT_EQ(RunCommand("gsf cat " + Quote(path) + " added").size(), 5000u);
}
