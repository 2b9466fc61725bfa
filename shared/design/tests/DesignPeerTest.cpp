// Template files written by the design model, read by two independent compound-file readers
// (python3-olefile and libgsf's gsf): the same streams with the same sizes and bytes as the API
// reads, and the header record where a viewer of its own expects it.
#include "platform/engine/Engine.h"
#include "platform/testsupport/PythonScript.h"
#include "shared/design/tests/DesignTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace designtest;

namespace
{
// The API gives stream names in UTF-16, while the external readers print bytes.
std::string Utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// Returns what the command wrote to standard output. The status is the raw value of pclose, 0 when
// the command ended with exit code 0. If the pipe cannot be opened, the result is empty and the
// caller's status keeps its value.
std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    size_t n;
    // Appending by length keeps null bytes, which the binary streams printed by "gsf cat" may
    // contain.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// Makes one shell word of the text. Within single quotes only the quote itself is special, so it
// is closed, escaped and opened again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The CRC-32 that zlib.crc32 computes in the script, one bit at a time. The term 0u - (crc & 1) is
// all ones when the low bit is set and 0 otherwise, so the polynomial is mixed in only for a set
// bit. Empty data gives 0.
uint64_t Crc32(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data)
    {
        // char may be signed. Without the cast a byte from 0x80 up would be sign-extended and
        // would flip the upper 24 bits too.
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A template with texts, variants of the Default version, a Preview version and cut marks.
QString WriteTemplate(const QTemporaryDir& dir)
{
    jvxImage::RegisterEngineClasses();
    // Set before New, which gives the Default layout the size stored for its kind.
    SetDesignSize(0, LayoutSize{kUnitInch, 10, 8, 0});
    auto design = CreateDesignTemplate(0);
    design->New();
    design->description = QStringLiteral("Gro\u00dfe Klasse");
    design->defaultItem = QStringLiteral("10x8");
    // The order decides how many layouts the file gets: the filled Default layout is split into
    // two variants first, and the preview then takes over both, which makes four.
    Populate(design->GetVersionImage(false).Get(), 4, 3, 2);
    design->MakeOrientationVersions(0);
    design->MakePreviewVersion();
    CutMarks marks = *design->GetCutMarks();
    marks.SetMarks({{5, true, false}});
    design->SetCutMarks(marks);
    const QString path = dir.filePath(QStringLiteral("peer.pit"));
    EXPECT_TRUE(design->SaveAsPath(path));
    return path;
}

// Prints a line for each stream with its path, length and CRC, separated by tabs, then a line with
// the first 15 header bytes in hex. In the raw string \t and \n reach Python as written.
const char* kOlefileScript = R"(
import sys, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=False):
    data = ole.openstream(entry).read()
    print('%s\t%d\t%d' % ('/'.join(entry), len(data), zlib.crc32(data)))
print('header\t' + ole.openstream('@Header').read()[:15].hex())
)";

TEST(DesignPeer, OlefileReadsTheStreamsTheApiReads)
{
    SKIP_WITHOUT_OLEFILE();
    QTemporaryDir dir;
    const QString path = WriteTemplate(dir);
    const std::map<std::u16string, QByteArray> model = Contents(path);
    ASSERT_EQ(model.size(), 7u) << "@Header, @Attributes, @CutMarks and four layouts";
    const testsupport::ScriptRun run = testsupport::RunPythonScript(kOlefileScript, {path.toStdString()});
    ASSERT_EQ(run.exitStatus, 0) << run.failure << run.out << run.err;
    std::map<std::string, std::pair<size_t, uint64_t>> seen;
    std::string header;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string name;
        // The name is read up to the tab and not up to a blank, so a name with blanks would stay
        // whole.
        std::getline(fields, name, '\t');
        if (name == "header")
        {
            fields >> header;
            continue;
        }
        size_t size = 0;
        uint64_t crc = 0;
        fields >> size >> crc;
        seen[name] = {size, crc};
    }
    // With equal counts, finding every model name below proves that neither side has a stream the
    // other lacks.
    ASSERT_EQ(seen.size(), model.size()) << run.out;
    for (const auto& [name, bytes] : model)
    {
        const auto it = seen.find(Utf8(name));
        ASSERT_NE(it, seen.end()) << Utf8(name);
        EXPECT_EQ(it->second.first, size_t(bytes.size())) << Utf8(name);
        EXPECT_EQ(it->second.second, Crc32(bytes)) << Utf8(name);
    }
    // Marker, schema 0x0140 (the default item is set), kind 0, flags: orientation.
    EXPECT_EQ(header, "4071766b40"
                      "4001"
                      "00000000"
                      "01000000");
}

TEST(DesignPeer, GsfListsAndCatsTheSameStreams)
{
    QTemporaryDir dir;
    const QString path = WriteTemplate(dir);
    const std::map<std::u16string, QByteArray> model = Contents(path);
    int status = 0;
    // Error output is merged in so that a failed assertion shows it. The cat call below leaves it
    // out, as its output is compared byte for byte.
    const std::string out = RunCommand("gsf list " + Quote(path.toStdString()) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::map<std::string, size_t> streams;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;)
            tokens.push_back(token);
        // Stream lines begin with "f" and end with size and name, so both are taken from the back.
        // Other lines are passed over. This relies on stream names without blanks.
        if (tokens.size() >= 3 && tokens[0] == "f")
            streams[tokens.back()] = std::stoul(tokens[tokens.size() - 2]);
    }
    ASSERT_EQ(streams.size(), model.size()) << out;
    for (const auto& [name, bytes] : model)
    {
        // Checked before the index operator is used, which would add a missing name with size 0.
        ASSERT_EQ(streams.count(Utf8(name)), 1u) << Utf8(name) << "\n" << out;
        EXPECT_EQ(streams[Utf8(name)], size_t(bytes.size())) << Utf8(name);
        const std::string cat = RunCommand("gsf cat " + Quote(path.toStdString()) + " " + Quote(Utf8(name)));
        EXPECT_EQ(QByteArray::fromStdString(cat), bytes) << Utf8(name);
    }
}
} // namespace
