/*
 * Runs Options against an in-memory profile and a real PasswordProtector whose key files lie in a
 * temporary folder. Most tests load or fill an Options, save it, and then look either at the raw
 * stored values or at a second Options loaded from the same profile. They cover defaults, the
 * round trip, values that are deleted instead of stored, and the ways a password may be read,
 * sealed or refused. The image-size budgets and the single process-wide object are checked without
 * a profile.
 */
#include "plenwick/settings/Options.h"

#include "plenwick/settings/PasswordProtector.h"
#include "plenwick/settings/tests/MemoryProfileInternal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
const QString S = QStringLiteral("Settings");

// GoogleTest builds a new fixture for each test, so each starts with an empty profile and no key
// file.
struct OptionsTest : ::testing::Test
{
    QTemporaryDir dir;
    MemoryProfile profile;
    // Uses dir in its initializer, so it must be declared after it. The "keys" folder does not
    // exist yet; the first Protect creates it together with the key.
    PasswordProtector protector{dir.path() + QStringLiteral("/keys/test.key"), "Settings\\SQL\\Password"};
};

TEST_F(OptionsTest, FreshProfileGivesTheDefaults)
{
    Options o;
    o.Load(profile, &protector);
    EXPECT_TRUE(o.filesPath.isEmpty());
    EXPECT_EQ(o.spillSuppressColor, 0x007F7F7Fu);
    EXPECT_TRUE(o.monitorTemplatePaths);
    EXPECT_EQ(o.sqlDbName, QStringLiteral("corvane"));
    EXPECT_EQ(o.jobTypes, 0);
    EXPECT_TRUE(o.exportToZQBIncludeImages);
    EXPECT_TRUE(o.exportToZQBIncludeOrders);
    EXPECT_FALSE(o.exportToZQBIncludeOffer);
    EXPECT_EQ(o.faceDetectAlignDX, 50);
    EXPECT_EQ(o.faceDetectAlignDY, 42);
    EXPECT_EQ(o.faceDetectSizeCY, 35);
    EXPECT_TRUE(o.faceLinesOn);
    EXPECT_FALSE(o.rememberPassword);
    EXPECT_EQ(o.detailsColumns, Options::DefaultDetailsColumns());
    EXPECT_TRUE(o.useFaceDetection);
    EXPECT_EQ(o.viewWidth, 0.0f);
    EXPECT_EQ(o.GetImageSizeBudget(-2), 0);

    // Indexed by key: 0 to 9, then "/", "*", "-", "+" and ".". Key 0 therefore has action 8
    // (-Int.), "." has 7 (+Int.), and the keys 7, "-" and "+" have none.
    const std::array<int32_t, 15> keypad = {8, 2, 4, 6, 1, 3, 5, 0, 10, 12, 9, 11, 0, 0, 7};
    EXPECT_EQ(o.keypadActions, keypad);
    // Spelled out as well as compared with DefaultDetailsColumns above, so a change to that
    // function's own list is noticed. The order is not numeric: 20 and 19 stand before 9.
    const std::vector<DetailsColumn> columns = {{1, true},  {2, true},  {3, true},  {4, false},  {5, false},
                                                {6, false}, {7, false}, {8, false}, {20, false}, {19, false},
                                                {9, false}, {10, true}, {11, true}, {12, true},  {13, true}};
    EXPECT_EQ(o.detailsColumns, columns);
}

TEST_F(OptionsTest, SaveOfAFreshProfileWritesAllButTheDeletedValues)
{
    Options o;
    o.Load(profile, &protector);
    o.Save(profile, &protector);
    // These are written even when they hold a default or are empty, unlike the group below.
    for (const char* written :
         {"FilesPath", "FilterTemplates", "Primatte\\SpillSuppressColor", "SQL\\DbName", "JobTypes",
          "ExportToZQBIncludeImages", "FaceDetectSizeCY", "DesignsReportPath", "DetailsColumns"})
        EXPECT_TRUE(profile.Has(S, QLatin1String(written))) << written;
    // The first is never written; the others are empty or 0 in a fresh profile and so are deleted.
    for (const char* absent : {"MonitorTemplatePaths", "SQL\\Host", "SQL\\Username", "SQL\\Password",
                               "SQL\\LastOpenSeason", "SQL\\LastOpenWorkspace", "SQL\\LastOpenAccount"})
        EXPECT_FALSE(profile.Has(S, QLatin1String(absent))) << absent;
    // Bools are stored as the integers 0 and 1.
    EXPECT_EQ(profile.Get(S, "FilterTemplates"), QVariant(0));
    EXPECT_EQ(profile.Get(S, "Primatte\\SpillSuppressColor"), QVariant(0x007F7F7F));
    EXPECT_EQ(profile.Get(S, "DetailsColumns").toString(),
              QStringLiteral("1,1;2,1;3,1;4,0;5,0;6,0;7,0;8,0;20,0;19,0;9,0;10,1;11,1;12,1;13,1"));
}

// The values set here differ from their defaults, so a field that Save or Load leaves out shows up
// as a default in the second object.
TEST_F(OptionsTest, ChangedValuesSurviveSaveAndLoad)
{
    Options o;
    o.filesPath = QStringLiteral("/home/u/jobs");
    o.filterTemplates = o.matchTableLocked = o.matchTableSlide = o.primaryIsFirst = true;
    o.unphotographedPath = QStringLiteral("/srv/missing");
    o.spillSuppressColor = 0x00102030;
    o.sqlHost = QStringLiteral("db.example:3307");
    o.sqlUsername = QStringLiteral("studio");
    // The umlauts take two bytes each in UTF-8, so 8 characters become 10 bytes and a wrong text
    // conversion would be seen.
    o.sqlPassword = QStringLiteral("pässwörd");
    // Without this Save would delete the password instead of sealing it.
    o.rememberPassword = true;
    o.sqlDbName = QStringLiteral("school");
    o.sqlRequireTls = true;
    o.sqlTlsCaFile = QStringLiteral("/etc/plenwick/db-ca.pem");
    o.sqlLastOpenSeason = 4;
    o.sqlLastOpenWorkspace = 5;
    o.sqlLastOpenAccount = 6;
    o.jobTypes = 3;
    o.jobIndependentFromFrom = o.jobSentToSQL = o.exportToZQBIncludeOffer = true;
    o.exportToZQBIncludeImages = o.exportToZQBIncludeOrders = false;
    o.faceDetectAlignOnX = o.faceDetectAlignOnY = o.faceLinesOn = false;
    o.faceDetectSizeOn = o.correctTemplateHolePlacement = true;
    o.faceDetectAlignDX = 11;
    o.faceDetectAlignDY = 12;
    o.faceDetectSizeCY = 13;
    o.showPlusMinusButtons = true; // needs a restart, so it is kept for the next run
    o.designsReportPath = QStringLiteral("/tmp/report");
    o.detailsColumns = {{5, true}, {1, false}};
    o.Save(profile, &protector);

    // A separate object, so what it holds can only come from the profile or the defaults.
    Options back;
    back.Load(profile, &protector);
    EXPECT_EQ(back.filesPath, o.filesPath);
    EXPECT_TRUE(back.filterTemplates && back.matchTableLocked && back.matchTableSlide && back.primaryIsFirst);
    EXPECT_EQ(back.unphotographedPath, o.unphotographedPath);
    EXPECT_EQ(back.spillSuppressColor, 0x00102030u);
    EXPECT_EQ(back.sqlHost, o.sqlHost);
    EXPECT_EQ(back.sqlUsername, o.sqlUsername);
    EXPECT_EQ(back.sqlPassword, o.sqlPassword);
    EXPECT_TRUE(back.rememberPassword);
    EXPECT_EQ(back.sqlDbName, o.sqlDbName);
    EXPECT_TRUE(back.sqlRequireTls);
    EXPECT_EQ(back.sqlTlsCaFile, o.sqlTlsCaFile);
    EXPECT_EQ(back.sqlLastOpenSeason, 4);
    EXPECT_EQ(back.sqlLastOpenWorkspace, 5);
    EXPECT_EQ(back.sqlLastOpenAccount, 6);
    EXPECT_EQ(back.jobTypes, 3);
    EXPECT_TRUE(back.jobIndependentFromFrom && back.jobSentToSQL && back.exportToZQBIncludeOffer);
    EXPECT_FALSE(back.exportToZQBIncludeImages || back.exportToZQBIncludeOrders);
    EXPECT_FALSE(back.faceDetectAlignOnX || back.faceDetectAlignOnY || back.faceLinesOn);
    EXPECT_TRUE(back.faceDetectSizeOn && back.correctTemplateHolePlacement);
    EXPECT_EQ(back.faceDetectAlignDX, 11);
    EXPECT_EQ(back.faceDetectAlignDY, 12);
    EXPECT_EQ(back.faceDetectSizeCY, 13);
    EXPECT_TRUE(back.showPlusMinusButtons);
    EXPECT_EQ(back.designsReportPath, o.designsReportPath);
    // The stored list comes first, then the defaults it lacks.
    ASSERT_GE(back.detailsColumns.size(), 3u);
    EXPECT_EQ(back.detailsColumns[0], (DetailsColumn{5, true}));
    // Column 1 is visible by default; the stored hidden state wins.
    EXPECT_EQ(back.detailsColumns[1], (DetailsColumn{1, false}));
    // The first default column that the stored list lacks.
    EXPECT_EQ(back.detailsColumns[2], (DetailsColumn{2, true}));
    // The two stored columns are both among the 15 defaults, so 13 are appended and none appears
    // twice.
    EXPECT_EQ(back.detailsColumns.size(), Options::DefaultDetailsColumns().size());
}

TEST_F(OptionsTest, OutOfRangeJobTypesRunAsZeroAndAreWrittenBackAsZero)
{
    // Covers both sides of the range 0 to 3 and each value inside it.
    const struct
    {
        int stored;
        int loaded;
    } cases[] = {{7, 0}, {-1, 0}, {4, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& c : cases)
    {
        // The profile is shared by all rounds; this write replaces what the previous Save left.
        profile.WriteProfileInt(S, "JobTypes", c.stored);
        Options o;
        o.Load(profile, &protector);
        EXPECT_EQ(o.jobTypes, c.loaded) << c.stored;
        o.Save(profile, &protector);
        // Saving repairs the stored value too: 7 is loaded as 0 and then written as 0.
        EXPECT_EQ(profile.Get(S, "JobTypes"), QVariant(c.loaded)) << c.stored;
    }
}

TEST_F(OptionsTest, BoolsReadTrueWhenNotZero)
{
    // Neither 0 nor 1, to show that loading tests for non-zero and that saving brings the value
    // back to 1.
    profile.WriteProfileInt(S, "MatchTableSlide", 5);
    profile.WriteProfileInt(S, "FaceLinesOn", 0);
    profile.WriteProfileInt(S, "MonitorTemplatePaths", 0);
    Options o;
    o.Load(profile, &protector);
    EXPECT_TRUE(o.matchTableSlide);
    EXPECT_FALSE(o.faceLinesOn);
    EXPECT_FALSE(o.monitorTemplatePaths);
    o.Save(profile, &protector);
    EXPECT_EQ(profile.Get(S, "MatchTableSlide"), QVariant(1));
    EXPECT_EQ(profile.Get(S, "MonitorTemplatePaths"), QVariant(0)); // read only, left as found
}

TEST_F(OptionsTest, ClearedConnectionValuesAreDeletedNotStoredEmpty)
{
    Options o;
    o.sqlHost = QStringLiteral("h");
    o.sqlUsername = QStringLiteral("u");
    o.sqlLastOpenSeason = 9;
    o.Save(profile, &protector);
    // Makes sure the value was stored at first, so its absence later shows a deletion.
    ASSERT_TRUE(profile.Has(S, "SQL\\Host"));
    o.sqlHost.clear();
    o.sqlUsername.clear();
    o.sqlDbName.clear();
    o.sqlLastOpenSeason = 0;
    o.Save(profile, &protector);
    for (const char* gone : {"SQL\\Host", "SQL\\Username", "SQL\\DbName", "SQL\\LastOpenSeason"})
        EXPECT_FALSE(profile.Has(S, QLatin1String(gone))) << gone;
    Options back;
    back.Load(profile, &protector);
    // A deleted database name comes back as the default, not as the empty string that was saved.
    EXPECT_EQ(back.sqlDbName, QStringLiteral("corvane"));
}

TEST_F(OptionsTest, PlainTextPasswordOfAnOlderInstallationIsReadThenStoredProtected)
{
    // Stored as a string, whereas a sealed password is stored as bytes.
    profile.WriteProfileString(S, "SQL\\Password", QStringLiteral("secret1"));
    Options o;
    o.Load(profile, &protector);
    EXPECT_EQ(o.sqlPassword, QStringLiteral("secret1"));
    EXPECT_TRUE(o.rememberPassword);

    o.Save(profile, &protector);
    const QVariant stored = profile.Get(S, "SQL\\Password");
    // The type has changed, so the sealed bytes have replaced the plain string under the same
    // entry. ASSERT stops here because the next check needs bytes.
    ASSERT_EQ(stored.type(), QVariant::ByteArray);
    EXPECT_FALSE(stored.toByteArray().contains("secret1"));
    Options back;
    back.Load(profile, &protector);
    EXPECT_EQ(back.sqlPassword, QStringLiteral("secret1"));
    EXPECT_TRUE(back.rememberPassword);
}

TEST_F(OptionsTest, PasswordIsDeletedWhenNotRemembered)
{
    profile.WriteProfileString(S, "SQL\\Password", QStringLiteral("secret1"));
    Options o;
    o.Load(profile, &protector);
    // Loading the stored password set this flag; clearing it must make Save remove the existing
    // entry, not merely skip writing.
    o.rememberPassword = false;
    o.Save(profile, &protector);
    EXPECT_FALSE(profile.Has(S, "SQL\\Password"));
}

TEST_F(OptionsTest, PasswordIsNeverWrittenInTheClearWhenItCannotBeProtected)
{
    Options o;
    o.sqlPassword = QStringLiteral("secret1");
    o.rememberPassword = true;
    // Folders can't be made under /proc, so creating the key file fails and Protect returns false.
    PasswordProtector broken(QStringLiteral("/proc/no-such-folder/k.key"), "p");
    o.Save(profile, &broken);
    EXPECT_FALSE(profile.Has(S, "SQL\\Password"));
    // With no protector there is no way to seal, so again nothing may be stored.
    o.Save(profile, nullptr);
    EXPECT_FALSE(profile.Has(S, "SQL\\Password"));
}

TEST_F(OptionsTest, ChangedOrForeignSealedPasswordReadsAsNone)
{
    Options o;
    o.sqlPassword = QStringLiteral("secret1");
    o.rememberPassword = true;
    o.Save(profile, &protector);
    const QByteArray sealed = profile.Get(S, "SQL\\Password").toByteArray();

    QByteArray changed = sealed;
    // Sealing "secret1" gives 4 + 12 + 7 + 16 = 39 bytes, so index 19 lies in the ciphertext,
    // which spans 16 to 22. One flipped bit there makes the tag check fail.
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
    // The value cut by one byte still passes the length check, but its last 16 bytes are no longer
    // the tag. The bare prefix and the empty value are below the 32-byte minimum.
    const QByteArray cases[] = {changed, sealed.left(sealed.size() - 1), QByteArray("PWS1"), QByteArray()};
    for (const QByteArray& bytes : cases)
    {
        profile.WriteProfileBinary(S, "SQL\\Password", bytes);
        Options back;
        back.Load(profile, &protector);
        EXPECT_TRUE(back.sqlPassword.isEmpty());
        EXPECT_FALSE(back.rememberPassword);
    }
    // Another key does not open it either.
    profile.WriteProfileBinary(S, "SQL\\Password", sealed);
    // The purpose text is the same as the fixture's, so only the key differs.
    PasswordProtector other(dir.path() + QStringLiteral("/other.key"), "Settings\\SQL\\Password");
    QByteArray otherSealed;
    // Protect creates the second key file. Without it the load below would fail for want of a key,
    // not because the key is wrong.
    ASSERT_TRUE(other.Protect(QStringLiteral("x"), otherSealed));
    Options back;
    back.Load(profile, &other);
    EXPECT_TRUE(back.sqlPassword.isEmpty());
}

TEST_F(OptionsTest, ImageSizeBudgetsAnswerZeroForMissingTypes)
{
    Options o;
    o.SetImageSizeBudget(-2, 500);
    o.SetImageSizeBudget(7, 64);
    // Setting a type again replaces its budget.
    o.SetImageSizeBudget(7, 65);
    EXPECT_EQ(o.GetImageSizeBudget(-2), 500);
    EXPECT_EQ(o.GetImageSizeBudget(7), 65);
    // Type -1 was never set, so it reads as 0.
    EXPECT_EQ(o.GetImageSizeBudget(-1), 0);
}

TEST(GetOptions, IsOneObject)
{
    // Compares addresses, since two equal copies would not be enough.
    EXPECT_EQ(&GetOptions(), &GetOptions());
}
} // namespace
