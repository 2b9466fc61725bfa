// The path tests used when linked pictures and graphic files are looked for.
#include "plenwick/document/DocumentPaths.h"

#include <gtest/gtest.h>

TEST(DocumentPaths, AbsoluteDriveRelativeAndServerOnlyForms)
{
    const struct
    {
        const char* path;
        bool absolute;
        bool driveRelative;
        bool serverOnly;
    } cases[] = {
        // path                   absolute drive-rel server-only
        {"", false, false, false},
        {"/", true, false, false},                  // the root of this system
        {"/home/anna/pic.jpg", true, false, false}, // one leading "/" is absolute here
        {"\\pic.jpg", false, false, false},         // one backslash: the current drive's root
        {"//server/share/x", true, false, false},
        {"\\\\server\\share\\x", true, false, false},
        {"\\\\server", true, false, true},    // a server name alone
        {"\\\\server\\", true, false, false}, // one separator after the server, as before a share
        {"//server", true, false, true},
        {"\\\\", false, false, true},            // too short to be absolute
        {"\\\\\\x", true, false, true},          // the third character is a separator
        {"\\\\server\\\\x", true, false, true},  // a doubled separator after the server
        {"\\/server/share", true, false, false}, // "\" and "/" alike
        {"C:\\pics\\a.jpg", true, false, false},
        {"C:/pics/a.jpg", true, false, false},
        {"C:pics", false, true, false}, // relative to drive C's current folder
        {"C:", false, true, false},
        {"pics/a.jpg", false, false, false},
        {"./a.jpg", false, false, false},
        {"a", false, false, false},
    };
    for (const auto& c : cases)
    {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(IsAbsolutePath(path), c.absolute) << c.path;
        EXPECT_EQ(IsDriveRelativePath(path), c.driveRelative) << c.path;
        EXPECT_EQ(IsUncServerOnly(path), c.serverOnly) << c.path;
    }
}

TEST(DocumentPaths, StripDotPrefixRemovesOnlyALoneLeadingDot)
{
    const struct
    {
        const char* path;
        const char* stripped;
    } cases[] = {
        {".", ""},
        {".\\", ""},
        {"./", ""},
        {".\\name", "name"},
        {"./name", "name"},
        {".\\/\\name\\x", "name\\x"}, // every separator after the dot goes
        {"..\\name", "..\\name"},     // two dots stay
        {"../name", "../name"},
        {".name", ".name"}, // a hidden file's name
        {"name", "name"},
        {"", ""},
        {"/abs", "/abs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripDotPrefix(QString::fromUtf8(c.path)), QString::fromUtf8(c.stripped)) << c.path;
}
