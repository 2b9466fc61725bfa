/*
 * Runs the options, the paths and the password protection against a registry store kept as a file
 * in a temporary folder. RegistryProfile wraps a RegistryStore, and Options and its paths write
 * and read through that profile. The paths have their own Save and Load, which are called besides
 * those of Options. The password passes through a PasswordProtector, whose key lies in a file
 * apart from the store. The last test uses the calls without arguments, which depend on
 * process-wide folder settings made beforehand.
 */
#include "shared/settings/RegistryProfile.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/settings/Options.h"
#include "plenwick/settings/PasswordProtector.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
std::filesystem::path Folder(const QTemporaryDir& dir)
{
    return dir.path().toStdString();
}

TEST(RegistryProfile, OptionsAndPathsSurviveAPrivateStoreOnDisk)
{
    QTemporaryDir dir;
    // Declared outside the block below, so the same protector serves the save and the later load.
    PasswordProtector protector(dir.path() + QStringLiteral("/keys/Plenwick.key"), "Settings\\SQL\\Password");
    {
        // Store and profile end with this block, so the values read afterwards have to come from
        // the disk.
        RegistryStore store(u"Plenwick", Folder(dir));
        RegistryProfile profile(store);
        Options o;
        o.sqlHost = QStringLiteral("db:3307");
        o.sqlPassword = QStringLiteral("s3cret");
        o.rememberPassword = true;
        o.jobTypes = 2;
        o.spillSuppressColor = 0x00FF0000;
        o.detailsColumns = {{4, true}};
        o.paths.designs = QStringList{"/t1", "/t2"};
        o.paths.cd = QStringLiteral("/media/cd");
        o.Save(profile, &protector);
        o.paths.Save(profile);
    }
    // A new store reads the file back.
    RegistryStore store(u"Plenwick", Folder(dir));
    RegistryProfile profile(store);
    Options back;
    back.Load(profile, &protector);
    back.paths.Load(profile);
    EXPECT_EQ(back.sqlHost, QStringLiteral("db:3307"));
    EXPECT_EQ(back.sqlPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(back.jobTypes, 2);
    EXPECT_EQ(back.spillSuppressColor, 0x00FF0000u);
    EXPECT_EQ(back.detailsColumns.front(), (DetailsColumn{4, true}));
    EXPECT_EQ(back.paths.designs, (QStringList{"/t1", "/t2"}));
    EXPECT_EQ(back.paths.cd, QStringLiteral("/media/cd"));

    // The store holds the password only sealed, as a binary value.
    DWORD type = 0;
    std::vector<BYTE> data;
    // An assertion, because type and data mean something only when the query succeeded (0 is
    // ERROR_SUCCESS).
    ASSERT_EQ(store.QueryValue(u"Settings", u"SQL\\Password", type, data), 0);
    EXPECT_EQ(type, REG_BINARY);
    QFile file(QString::fromStdString(store.FilePath().string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));

    // The key file is the user's alone.
    struct stat st;
    ASSERT_EQ(::stat((dir.path() + QStringLiteral("/keys/Plenwick.key")).toLocal8Bit().constData(), &st), 0);
    // The mask drops the file-type bits: a regular file's mode of 0100600 becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegistryProfile, MissingValuesAndOtherTypesGiveTheDefault)
{
    QTemporaryDir dir;
    RegistryStore store(u"Plenwick", Folder(dir));
    RegistryProfile profile(store);
    profile.WriteProfileString("S", "Text", "x");
    // A string is not converted to a number: the caller's default of 7 comes back.
    EXPECT_EQ(profile.GetProfileInt("S", "Text", 7), 7);
    EXPECT_EQ(profile.GetProfileString("S", "Missing", "d"), QStringLiteral("d"));
    // Filled beforehand to show that a failed read also empties the buffer.
    QByteArray bytes = "old";
    EXPECT_FALSE(profile.GetProfileBinary("S", "Text", bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(profile.DeleteProfileValue("S", "Text"));
    EXPECT_TRUE(profile.DeleteProfileValue("S", "Text")); // already gone
    EXPECT_EQ(profile.GetProfileString("S", "Text", "d"), QStringLiteral("d"));
}
} // namespace

namespace
{
// The program's own profile: the store of "Plenwick" and the key file beside it, both under the
// user's configuration folder (here a private one).
TEST(RegistryProfile, ProgramProfileKeepsOptionsAndPaths)
{
    QTemporaryDir dir;
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1), 0);
    // Names the same Corvane folder in which the key file is expected below. Both settings must be
    // in place before the first Save, which looks up the program's own store.
    RegistryStore::SetFolderForTesting(Folder(dir) / "Corvane");
    Options o;
    o.sqlPassword = QStringLiteral("pw");
    o.rememberPassword = true;
    o.faceDetectSizeCY = 77;
    o.paths.images = QStringList{"/i"};
    o.Save();
    o.paths.Save();

    Options back;
    back.Load();
    back.paths.Load();
    EXPECT_EQ(back.sqlPassword, QStringLiteral("pw"));
    EXPECT_EQ(back.faceDetectSizeCY, 77);
    EXPECT_EQ(back.paths.images, QStringList{"/i"});
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/Corvane/Plenwick.key")));
    EXPECT_TRUE(QFileInfo::exists(
        QString::fromStdString(RegistryStore::ForApplication(u"Plenwick").FilePath().string())));
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test: the store lies inside the private folder.
    EXPECT_TRUE(
        RegistryStore::ForApplication(u"Plenwick").FilePath().string().rfind(dir.path().toStdString(), 0) ==
        0);
    // The folder is process-wide and would otherwise still name the temporary directory after its
    // removal.
    RegistryStore::SetFolderForTesting({});
}
} // namespace
