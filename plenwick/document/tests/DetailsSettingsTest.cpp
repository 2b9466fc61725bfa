// The registry copies of field lists and tag sets: the value is the record, a missing or broken
// value reads as none.
#include "plenwick/document/DetailsSettings.h"
#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsTags.h"
#include "plenwick/document/DocumentSettingsInternal.h"
#include "shared/foundation/ArchiveMemory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
class DetailsSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { doc_settings::SetStoreFolder(m_dir.path()); }
    void TearDown() override { doc_settings::SetStoreFolder(QString()); }

private:
    QTemporaryDir m_dir;
};

const QString Section = QStringLiteral("General\\Details");

TEST_F(DetailsSettingsTest, AFieldListAndATagSetComeBackFromTheirRecords)
{
    DetailsFields fields;
    DetailsField first;
    first.key = QStringLiteral("k1");
    first.name = QStringLiteral("First name");
    first.specialCode = DetailSpecialFirstName;
    DetailsField grade;
    grade.key = QStringLiteral("k2");
    grade.name = QStringLiteral("Grade");
    grade.type = DetailFieldInteger;
    fields.Add(first);
    fields.Add(grade);
    ASSERT_TRUE(SaveDetailsFieldsSetting(Section, QStringLiteral("Items"), fields));
    // The value holds exactly the list's record.
    ArchiveMemory record(4000);
    fields.Write(record);
    EXPECT_EQ(doc_settings::GetBinary(Section, QStringLiteral("Items")),
              QByteArray(reinterpret_cast<const char*>(record.Data()), record.Size()));
    DetailsFields read;
    ASSERT_TRUE(LoadDetailsFieldsSetting(Section, QStringLiteral("Items"), read));
    EXPECT_EQ(read, fields);

    DetailsTags tags;
    tags[0].text = QStringLiteral("@<First name> @<Last name>");
    tags[1].useDefault = true;
    ASSERT_TRUE(SaveDetailsTagsSetting(Section, QStringLiteral("ItemTags"), tags));
    DetailsTags readTags;
    ASSERT_TRUE(LoadDetailsTagsSetting(Section, QStringLiteral("ItemTags"), readTags));
    EXPECT_EQ(readTags, tags);
}

TEST_F(DetailsSettingsTest, AMissingEmptyOrBrokenValueReadsAsNone)
{
    DetailsFields fields;
    EXPECT_FALSE(LoadDetailsFieldsSetting(Section, QStringLiteral("Nothing"), fields));
    doc_settings::SetBinary(Section, QStringLiteral("Empty"), QByteArray());
    EXPECT_FALSE(LoadDetailsFieldsSetting(Section, QStringLiteral("Empty"), fields));
    doc_settings::SetBinary(Section, QStringLiteral("Broken"), QByteArray("\x00\x07\x02\x00", 4));
    EXPECT_FALSE(LoadDetailsFieldsSetting(Section, QStringLiteral("Broken"), fields));
    DetailsTags tags;
    EXPECT_FALSE(LoadDetailsTagsSetting(Section, QStringLiteral("Broken"), tags));

    // A broken value leaves the list it was read into as it was: the default setup the program
    // reads through these keeps its own fields.
    DetailsField kept;
    kept.key = QStringLiteral("k9");
    kept.name = QStringLiteral("Kept");
    DetailsFields before;
    before.Add(kept);
    DetailsFields target = before;
    EXPECT_FALSE(LoadDetailsFieldsSetting(Section, QStringLiteral("Broken"), target));
    EXPECT_EQ(target, before);
}
} // namespace
