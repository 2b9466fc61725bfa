/*
 * Runs the ICC description parser over profiles built in memory, over a file on disk and over the
 * profiles installed on the machine. Most tests build good bytes with IccBuilder, change a field
 * or two and compare the parser's result code and the texts it collected. The codes matter as much
 * as the texts: iccStop means the walk ended early, either because a filter refused the header or
 * because all four texts were found with a tag still to come, while iccOk means it reached the end
 * of the directory. Single text tags also go straight to the decoder, and LittleCMS serves as the
 * independent reference for installed profiles.
 */
#include "shared/color/Icc.h"

#include "IccBuilder.h"

#include "platform/win/Files.h"
#include "platform/win/HResult.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
int Parse(const std::vector<uint8_t>& bytes, iccReadDesc& desc)
{
    iccMemoryReader reader(bytes.data(), bytes.size());
    return iccParse(reader, desc);
}

// For cases where just the result code matters; the collected texts are dropped.
int Parse(const std::vector<uint8_t>& bytes)
{
    iccReadDesc desc;
    return Parse(bytes, desc);
}

// An independent look at a profile's directory: is any tag offset not a multiple of 4?
bool HasMisalignedTag(const std::filesystem::path& path)
{
    std::vector<uint8_t> b(std::filesystem::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    const size_t got = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    auto be = [&b](size_t at)
    { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };
    // 132 bytes are the header and the tag count; without them the count can't be read.
    if (got < 132)
        return false;
    // Entry i takes bytes 132 + 12i up to 144 + 12i, so the second condition stops the loop at the
    // end of the file even when the count claims more.
    for (size_t i = 0, n = be(128); i < n && 144 + i * 12 <= got; ++i)
        if (be(132 + i * 12 + 4) % 4 != 0)
            return true;
    return false;
}

// The shared good profile of 504 bytes, with tag data at 180, 284, 380 and 480. Tests that damage
// it rely on "desc" being the first entry.
IccBuilder FourTexts()
{
    IccBuilder b;
    b.Add("desc", IccBuilder::Desc("Studio RGB"))
        .Add("dmnd", IccBuilder::Desc("Maker"))
        .Add("dmdd", IccBuilder::Desc("Model 7"))
        .Add("cprt", IccBuilder::Text("No copyright"));
    return b;
}
} // namespace

TEST(IccParse, ReadsTheFourTextsAndStopsAfterTheFourth)
{
    IccBuilder b = FourTexts();
    // A fifth tag is needed for iccStop: with the four texts alone the directory is finished at
    // the same moment and the result is iccOk.
    b.Add("wtpt", std::vector<uint8_t>(20, 0));
    iccReadDesc desc;
    EXPECT_EQ(Parse(b.Build(), desc), jvx::iccStop);
    EXPECT_EQ(desc.description, "Studio RGB");
    EXPECT_EQ(desc.manufacturer, "Maker");
    EXPECT_EQ(desc.model, "Model 7");
    EXPECT_EQ(desc.copyright, "No copyright");
    EXPECT_EQ(desc.deviceClass, IccSig("mntr"));
    EXPECT_EQ(desc.colorSpace, IccSig("RGB "));

    // With the maker and model missing, the parser walks on past "wtpt" to the end, and the absent
    // texts just stay empty.
    IccBuilder noModel;
    noModel.Add("desc", IccBuilder::Desc("D"))
        .Add("cprt", IccBuilder::Text("C"))
        .Add("wtpt", std::vector<uint8_t>(20, 0));
    iccReadDesc partial;
    EXPECT_EQ(Parse(noModel.Build(), partial), jvx::iccOk);
    EXPECT_EQ(partial.description, "D");
    EXPECT_TRUE(partial.model.empty());
}

TEST(IccParse, TextTagForms)
{
    // Unicode only (ASCII count 0): the UTF-16BE text becomes the 8-bit text.
    IccBuilder unicode;
    unicode.Add("desc", IccBuilder::Desc("", u"sRGB"));
    iccReadDesc a;
    EXPECT_EQ(Parse(unicode.Build(), a), jvx::iccOk);
    EXPECT_EQ(a.description, "sRGB");

    // Version 4 profiles describe themselves in 'mluc': empty texts, the walk succeeds.
    IccBuilder v4;
    v4.Add("desc", IccBuilder::Mluc(u"Display")).Add("cprt", IccBuilder::Mluc(u"Public"));
    iccReadDesc b;
    EXPECT_EQ(Parse(v4.Build(), b), jvx::iccOk);
    EXPECT_TRUE(b.description.empty());
    EXPECT_TRUE(b.copyright.empty());

    IccText text;
    const std::vector<uint8_t> mluc = IccBuilder::Mluc(u"x");
    // The decoder itself reports a type it doesn't handle; iccParse above takes that as an empty
    // text and goes on.
    EXPECT_EQ(iccDecodeText(mluc.data(), uint32_t(mluc.size()), text), jvx::iccNotHandled);
    std::vector<uint8_t> lying = IccBuilder::Desc("abc");
    IccBuilder::Set32(lying, 8, 0xFFFFFFF0u); // ASCII count past the tag (and near 2^32)
    EXPECT_EQ(iccDecodeText(lying.data(), uint32_t(lying.size()), text), jvx::iccMalformed);
    std::vector<uint8_t> unterminated = IccBuilder::Desc("abc");
    // The ASCII text starts at 12, so its zero is at 12 + 3. The count of 4 still fits the tag,
    // and the missing zero alone makes it malformed.
    unterminated[15] = 'x'; // the zero that ends the ASCII text
    EXPECT_EQ(iccDecodeText(unterminated.data(), uint32_t(unterminated.size()), text), jvx::iccMalformed);
    std::vector<uint8_t> bigUnicode = IccBuilder::Desc("abc");
    // Twice this count is 0xFFFFFFFE bytes; with the 24 bytes before the Unicode text, a 32-bit
    // sum would come to 22 and seem to fit the tag.
    IccBuilder::Set32(bigUnicode, 20, 0x7FFFFFFFu); // 2m wraps 32 bits
    EXPECT_EQ(iccDecodeText(bigUnicode.data(), uint32_t(bigUnicode.size()), text), jvx::iccMalformed);
    // Seven bytes: the signature is right, but the 8 bytes of signature and reserved field that
    // open a tag are not complete.
    const std::vector<uint8_t> little = {'t', 'e', 'x', 't', 0, 0, 0};
    EXPECT_EQ(iccDecodeText(little.data(), uint32_t(little.size()), text), jvx::iccMalformed);
}

TEST(IccParse, HeaderFiltersRefuseWithStopAndNoText)
{
    // Both lists end with a 0 entry.
    static const uint32_t classes[] = {IccSig("scnr"), IccSig("spac"), IccSig("mntr"), 0};
    static const uint32_t rgb[] = {IccSig("RGB "), 0};
    IccBuilder printer = FourTexts();
    printer.deviceClass = "prtr";
    iccReadDesc byClass(classes, rgb);
    EXPECT_EQ(Parse(printer.Build(), byClass), jvx::iccStop);
    // Tells this iccStop from the one after four texts: the refusal came from the header, before a
    // description was read.
    EXPECT_FALSE(byClass.seenDescription);
    IccBuilder cmyk = FourTexts();
    cmyk.colorSpace = "CMYK";
    iccReadDesc bySpace(classes, rgb);
    // The class is still "mntr", which the list allows, so the colour space alone causes this
    // refusal.
    EXPECT_EQ(Parse(cmyk.Build(), bySpace), jvx::iccStop);
    iccReadDesc any;
    EXPECT_EQ(Parse(cmyk.Build(), any), jvx::iccOk); // no filters: the whole walk
    EXPECT_EQ(any.description, "Studio RGB");
}

// Damaged and hostile profiles: every count and offset is checked before it is used.
TEST(IccParse, RefusesDamagedAndHostileProfiles)
{
    const std::vector<uint8_t> good = FourTexts().Build();
    // Each case changes its own copy of the good profile, so damage never adds up between cases.
    auto with = [&good](auto change)
    {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    // An entry holds the signature, the offset at +4 and the size at +8.
    const size_t firstEntry = 132;
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int expected;
    } cases[] = {
        {"100 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 100), jvx::iccNotProfile},
        {"no acsp", with([](auto& b) { b[36] = 'x'; }), jvx::iccNotProfile},
        {"5001 tags", with([](auto& b) { IccBuilder::Set32(b, 128, 5001); }), jvx::iccMalformed},
        {"2^31 tags", with([](auto& b) { IccBuilder::Set32(b, 128, 0x80000000u); }), jvx::iccMalformed},
        {"directory past the end", with([](auto& b) { IccBuilder::Set32(b, 128, 4000); }), jvx::iccEndOfData},
        {"offset 2 mod 4", with([&](auto& b) { IccBuilder::Set32(b, firstEntry + 4, 182); }),
         jvx::iccMalformed},
        {"offset past the declared size",
         with([&](auto& b) { IccBuilder::Set32(b, firstEntry + 4, 0xFFFFFFF0u); }), jvx::iccMalformed},
        {"offset plus size wraps 32 bits",
         with([&](auto& b) { IccBuilder::Set32(b, firstEntry + 8, 0xFFFFFFFFu); }), jvx::iccMalformed},
        {"declared size shorter than the tags, file longer",
         with([](auto& b) { IccBuilder::Set32(b, 0, uint32_t(b.size() - 40)); }), jvx::iccMalformed},
        {"tag smaller than 8 bytes", with([&](auto& b) { IccBuilder::Set32(b, firstEntry + 8, 7); }),
         jvx::iccMalformed},
        {"wanted tag of 512 KiB",
         with(
             [&](auto& b)
             {
                 // The declared size is raised to 1 MiB first; otherwise the tag would be refused
                 // for passing the declared end and the size limit would go untested. A tag of
                 // exactly IccMaxTagSize is already too big.
                 IccBuilder::Set32(b, 0, 0x100000);
                 IccBuilder::Set32(b, firstEntry + 8, IccMaxTagSize);
             }),
         jvx::iccMalformed},
        {"tag past the real end",
         with(
             [](auto& b)
             {
                 // The larger declared size lets the directory checks pass. Cut to 200 bytes, the
                 // file still has its directory up to 180 but not the whole first tag, so the read
                 // itself must fail.
                 IccBuilder::Set32(b, 0, 0x100000);
                 b.resize(200);
             }),
         jvx::iccEndOfData},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.bytes), c.expected) << c.what;

    // Overlapping tags are allowed (profiles share tag data, as rTRC, gTRC and bTRC often do):
    // each is read within bounds.
    std::vector<uint8_t> shared = good;
    // Copies offset and size of the first entry, bytes 4 to 11, into the other three and leaves
    // their signatures alone.
    for (size_t e = 1; e < 4; ++e)
        for (size_t k = 4; k < 12; ++k)
            shared[firstEntry + e * 12 + k] = shared[firstEntry + k];
    iccReadDesc desc;
    EXPECT_EQ(Parse(shared, desc), jvx::iccOk);
    EXPECT_EQ(desc.copyright, "Studio RGB");
}

// The file reader answers "give me a buffer", so the parser's allocation path is taken, and
// a file shorter than a wanted tag ends with "end of data".
TEST(IccFileReader, ReadsThroughCallerBuffers)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("icc-reader-" + std::to_string(::getpid()) + ".icc");
    IccBuilder b = FourTexts();
    // As above, the extra tag makes a complete read end in iccStop.
    b.Add("wtpt", std::vector<uint8_t>(20, 0));
    const std::vector<uint8_t> bytes = b.Build();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    iccFileReader reader;
    ASSERT_TRUE(reader.open(FromNativePath(path.string())));
    iccReadDesc desc;
    EXPECT_EQ(iccParse(reader, desc), jvx::iccStop);
    EXPECT_EQ(desc.model, "Model 7");
    // With five tags the data starts at 192. The description ends at 293 and survives the cut, but
    // the maker's tag starts at 296 and needs 96 bytes, so reading it hits the end of the file.
    std::filesystem::resize_file(path, 300);
    // The same reader is opened again without an explicit close, so open must also work on a
    // reader already used.
    ASSERT_TRUE(reader.open(FromNativePath(path.string())));
    iccReadDesc cut;
    EXPECT_EQ(iccParse(reader, cut), jvx::iccEndOfData);
    EXPECT_EQ(reader.lastError(), ERROR_HANDLE_EOF);
    std::filesystem::remove(path);
    EXPECT_FALSE(reader.open(FromNativePath(path.string())));
    EXPECT_EQ(reader.lastError(), ERROR_FILE_NOT_FOUND);
}

// The profiles that Debian ships (icc-profiles-free): LittleCMS and the parser agree on the
// colour space and the device class, and the version 2 descriptions match LittleCMS's.
TEST(IccParse, AgreesWithLittleCmsOnInstalledProfiles)
{
    int checked = 0, described = 0;
    // The directory walk doesn't go into subfolders, so colord is named separately.
    for (const char* folder : {"/usr/share/color/icc", "/usr/share/color/icc/colord"})
    {
        // With an error code, a folder that doesn't exist gives an empty loop instead of an
        // exception.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        {
            const std::string ext = entry.path().extension().string();
            if (ext != ".icc" && ext != ".icm" && ext != ".ICM" && ext != ".ICC")
                continue;
            cmsHPROFILE peer = cmsOpenProfileFromFile(entry.path().c_str(), "r");
            if (!peer)
                continue;
            iccFileReader reader;
            ASSERT_TRUE(reader.open(FromNativePath(entry.path().string())));
            iccReadDesc desc;
            const int rc = iccParse(reader, desc);
            // The parser refuses tags at offsets that are not a multiple of 4, which LittleCMS
            // reads; some shipped profiles have them.
            if (rc == jvx::iccMalformed)
                EXPECT_TRUE(HasMisalignedTag(entry.path())) << entry.path();
            else
                EXPECT_GE(rc, 0) << entry.path();
            // Compared even after iccMalformed: the header fields must be filled in before a bad
            // tag ends the walk.
            EXPECT_EQ(desc.colorSpace, uint32_t(cmsGetColorSpace(peer))) << entry.path();
            EXPECT_EQ(desc.deviceClass, uint32_t(cmsGetDeviceClass(peer))) << entry.path();
            // Version 4 profiles are left out because the parser gives an empty text for their
            // "mluc" descriptions.
            if (cmsGetEncodedICCversion(peer) < 0x4000000)
            {
                char text[512] = {};
                cmsGetProfileInfoASCII(peer, cmsInfoDescription, "en", "US", text, sizeof text);
                EXPECT_EQ(desc.description, text) << entry.path();
                // Two empty descriptions also compare equal, so only those with text are counted;
                // the final check then fails if no real text was ever compared.
                described += desc.description.empty() ? 0 : 1;
            }
            cmsCloseProfile(peer);
            ++checked;
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "no ICC profiles installed (icc-profiles-free)";
    EXPECT_GT(described, 0);
}
