// The print dialog's settings file: what is written reads back, values of another type or size
// are passed over as the registry's were, and a printer without device settings loses its old
// ones.
#include "folidex/window/PrinterSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace folidex;

namespace
{
// Each test gets a new temporary directory, removed afterwards. The settings path lies one folder
// deeper, in a folder that does not exist yet, so a first write through the store has to cope with
// that.
class PrinterSettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the directory's real name over the six X's, so it needs a string that it
        // may change.
        std::string pattern = (std::filesystem::temp_directory_path() / "folidex-settings-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = folder + "/Corvane/Folidex.conf";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string text() const
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Puts a settings file in place by hand, without the store, and therefore has to create the
    // parent folder itself.
    void writeFile(const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << content;
    }
    std::string folder, path;
};
} // namespace

TEST_F(PrinterSettingsStoreTest, WhatIsWrittenReadsBackInTheUsersOwnFile)
{
    EXPECT_EQ(PrinterSettingsStore(path).read(), PrinterSettings{}) << "no file: the defaults";
    PrinterSettings s;
    s.printerName = "Studio_PDF";
    // The bytes include a zero, 0xff and a printable letter, so storing them as text or stopping
    // at the zero would show. The letter x is 0x78, the last two digits of the hex value below.
    s.deviceSettings = {0x00, 0x01, 0xfe, 0xff, 'x'};
    s.numAcross = 2;
    s.numDown = 3;
    s.gapAcross = 144;
    s.gapDown = -57;
    s.leftMargin = 720;
    s.topMargin = 1440;
    s.sortByClass = true;
    ASSERT_TRUE(PrinterSettingsStore(path).write(s));
    EXPECT_EQ(PrinterSettingsStore(path).read(), s);
    const std::string file = text();
    EXPECT_NE(file.find("Printer=sz:Studio_PDF"), std::string::npos) << file;
    EXPECT_NE(file.find("devmode=hex:0001feff78"), std::string::npos) << file;
    // -57 as a 32-bit number is 0xffffffc7; written lowest byte first it becomes c7ffffff.
    EXPECT_NE(file.find("gapDown=dword:c7ffffff"), std::string::npos) << "four bytes, little-endian\n"
                                                                      << file;
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    // Without device settings the stored ones go.
    s.deviceSettings.clear();
    ASSERT_TRUE(PrinterSettingsStore(path).write(s));
    EXPECT_TRUE(PrinterSettingsStore(path).read().deviceSettings.empty());
    EXPECT_EQ(text().find("devmode"), std::string::npos);
}

TEST_F(PrinterSettingsStoreTest, ValuesOfAnotherTypeOrSizeKeepTheirDefaults)
{
    // Nearly every value here breaks one rule, so a field that keeps its default shows that its
    // line was passed over. The valid ones are the printer name, gapDown (0x90 is 144) and
    // sortByClass, where 5 counts as true.
    writeFile("Printer=sz:Office\n"
              "[Printers/Office]\n"
              "devmode=hex:0g\n"
              "numAcross=dword:0200\n"     // two bytes
              "numDown=dword:0300000000\n" // five bytes
              "gapAcross=sz:144\n"         // text
              "gapDown=dword:90000000\n"   // 144
              "leftMargin=hex:d0020000\n"  // bytes, not a number
              "topMargin=dword:zz000000\n"
              "sortByClass=dword:05000000\n"); // any non-zero
    const PrinterSettings s = PrinterSettingsStore(path).read();
    EXPECT_EQ(s.printerName, "Office");
    EXPECT_TRUE(s.deviceSettings.empty());
    // The defaults are one across and one down, with gaps and margins of 0.
    EXPECT_EQ(s.numAcross, 1);
    EXPECT_EQ(s.numDown, 1);
    EXPECT_EQ(s.gapAcross, 0);
    EXPECT_EQ(s.gapDown, 144);
    EXPECT_EQ(s.leftMargin, 0);
    EXPECT_EQ(s.topMargin, 0);
    EXPECT_TRUE(s.sortByClass);

    // Without the "sz:" tag the name is refused, and the section's value of 2 goes unused with it,
    // so the result equals the defaults in full.
    writeFile("Printer=Office\n[Printers/Office]\nnumAcross=dword:02000000\n");
    EXPECT_EQ(PrinterSettingsStore(path).read(), PrinterSettings{}) << "a printer name that is not text";
    // The section is looked up by the printer's name: the 2 stored for Office must not reach
    // Other, which keeps the default 1.
    writeFile("Printer=sz:Other\n[Printers/Office]\nnumAcross=dword:02000000\n");
    EXPECT_EQ(PrinterSettingsStore(path).read().numAcross, 1) << "numbers belong to their printer";
}
