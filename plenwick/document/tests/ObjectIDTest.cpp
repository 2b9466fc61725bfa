// ObjectID order, archive form, user keys and global ids.
#include "plenwick/document/ObjectID.h"

#include "TestArchiveHelpers.h"
#include "platform/win/Random.h"
#include "plenwick/document/DocumentRandomInternal.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <map>
#include <random>
#include <thread>
#include <vector>

namespace
{
struct OrderCase
{
    const char* a;
    const char* b;
    bool less; // a < b
};

class ObjectIDOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(ObjectIDOrder, ComparesAsTheTableSays)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(ObjectIDLess()(ObjectID(c.a), ObjectID(c.b)), c.less) << c.a << " < " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ObjectIDOrder,
    ::testing::Values(OrderCase{"2", "10", true}, OrderCase{"10", "2", false}, OrderCase{"9", "10", true},
                      OrderCase{"10", "4294967295", true},
                      // 4294967296 overflows: it is text and comes after every number
                      OrderCase{"4294967295", "4294967296", true}, OrderCase{"4294967296", "5", false},
                      OrderCase{"10", "A", true}, OrderCase{"A", "10", false}, OrderCase{"A", "B", true},
                      OrderCase{"B", "a", true}, OrderCase{"a", "B", false},
                      // the empty id: after numbers, before other texts
                      OrderCase{"4294967295", "", true}, OrderCase{"", "0", false}, OrderCase{"", "A", true},
                      OrderCase{"A", "", false},
                      // eleven digits are text: after every number, then by text
                      OrderCase{"9", "10000000000", true}, OrderCase{"10000000000", "10000000001", true},
                      OrderCase{"10000000000", "2", false},
                      // leftovers after the digits make an id text
                      OrderCase{"12a", "13", false}, OrderCase{"-1", "4294967294", false},
                      OrderCase{"4294967294", "-1", true},
                      // texts that share their first units, or are a start of one another
                      OrderCase{"ABCD", "ABCE", true}, OrderCase{"ABCE", "ABCD", false},
                      OrderCase{"ABCD", "ABCD", false}, OrderCase{"AB", "ABC", true},
                      OrderCase{"ABC", "AB", false}, OrderCase{"ABC", "ABCA", true}));

// The ids' order is the order of their texts, whatever units they start with: a zero unit,
// units above the byte range, texts that are starts of one another.
TEST(ObjectID, OrderOfIdsIsTheOrderOfTheirTexts)
{
    const char16_t units[] = {0, u'0', u'7', u'A', u'a', 0x00FF, 0x0100, 0xD800, 0xFFFF};
    std::mt19937 random(11);
    std::vector<QString> texts;
    for (int i = 0; i < 400; ++i)
    {
        QString text;
        const int length = static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k)
            text.append(QChar(units[random() % std::size(units)]));
        texts.push_back(text);
    }
    for (const QString& a : texts)
        for (const QString& b : texts)
            ASSERT_EQ(ObjectIDLess()(ObjectID(a), ObjectID(b)), ObjectIDLess()(a, b))
                << a.toStdString() << " / " << b.toStdString();
}

TEST(ObjectID, EquivalentNumericSpellingsShareOneMapSlot)
{
    const char* spellings[] = {"007", "7", "+7", " 7"};
    for (const char* a : spellings)
        for (const char* b : spellings)
        {
            EXPECT_FALSE(ObjectIDLess()(ObjectID(a), ObjectID(b))) << a << " " << b;
        }
    std::map<ObjectID, int, ObjectIDLess> map;
    for (const char* s : spellings)
        map.emplace(ObjectID(s), 1);
    EXPECT_EQ(map.size(), 1u);
    // Identity is still exact text.
    EXPECT_FALSE(ObjectID("007") == ObjectID("7"));
}

// Ids read while a pool lives share one copy of each text; the texts and the order are those
// read without a pool, and a pool ends with its scope, on its own thread only.
TEST(ObjectID, IdsReadUnderAPoolShareOneCopyOfEachText)
{
    const QByteArray bytes = Bytes().id("Sx1").id("F22").id("Sx1").id("F22").id("Sx1").data;
    const auto readAll = [&]
    {
        std::vector<ObjectID> ids(5);
        ReadBytes(bytes,
                  [&](Archive& ar)
                  {
                      for (ObjectID& id : ids)
                          ObjectID::Read(ar, id);
                  });
        return ids;
    };
    std::vector<ObjectID> plain = readAll();
    EXPECT_NE(plain[0].Text().constData(), plain[2].Text().constData());
    EXPECT_EQ(ObjectIDPool::Current(), nullptr);
    {
        const ObjectIDPool pool;
        EXPECT_EQ(ObjectIDPool::Current(), &pool);
        const std::vector<ObjectID> pooled = readAll();
        for (size_t i = 0; i < pooled.size(); ++i)
        {
            EXPECT_EQ(pooled[i], plain[i]);
            EXPECT_FALSE(ObjectIDLess()(pooled[i], plain[i]) || ObjectIDLess()(plain[i], pooled[i]));
        }
        EXPECT_EQ(pooled[0].Text().constData(), pooled[2].Text().constData());
        EXPECT_EQ(pooled[0].Text().constData(), pooled[4].Text().constData());
        EXPECT_EQ(pooled[1].Text().constData(), pooled[3].Text().constData());
        EXPECT_NE(pooled[0].Text().constData(), pooled[1].Text().constData());
        {
            const ObjectIDPool inner;
            EXPECT_EQ(ObjectIDPool::Current(), &inner);
            std::thread([] { EXPECT_EQ(ObjectIDPool::Current(), nullptr); }).join();
        }
        EXPECT_EQ(ObjectIDPool::Current(), &pool);
    }
    EXPECT_EQ(ObjectIDPool::Current(), nullptr);
}

TEST(ObjectID, RecordRoundTripAndSchemaRule)
{
    const QByteArray bytes = WriteBytes([](Archive& ar) { ObjectID::Write(ar, ObjectID(u"Zü9")); });
    ObjectID back;
    ReadBytes(bytes, [&](Archive& ar) { ObjectID::Read(ar, back); });
    EXPECT_EQ(back.Text(), QString::fromUtf16(u"Zü9"));
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0x01);

    // Any minor of major 1 reads; major 2 is refused.
    ReadBytes(Bytes().u16(0x01FF).str("x").data, [&](Archive& ar) { ObjectID::Read(ar, back); });
    EXPECT_EQ(back.Text(), QStringLiteral("x"));
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0200).str("x").data, [&](Archive& ar) { ObjectID::Read(ar, back); }),
                 Archive::BadSchema);
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u8(5).data, [&](Archive& ar) { ObjectID::Read(ar, back); }),
                 Archive::EndOfFile);
}

class ScriptedRandom
{
public:
    explicit ScriptedRandom(uint32_t start)
        : m_engine(start), m_source(
                               [this](void* p, size_t n)
                               {
                                   auto* b = static_cast<unsigned char*>(p);
                                   for (size_t i = 0; i < n; ++i)
                                       b[i] = static_cast<unsigned char>(m_engine());
                               })
    {
    }

private:
    std::mt19937 m_engine;
    ScopedRandomSource m_source;
};

bool HasForbiddenRun(const QString& key)
{
    int run = 0;
    bool vowel = false;
    for (QChar c : key)
    {
        if (c.isDigit())
        {
            run = 0;
            vowel = false;
            continue;
        }
        ++run;
        vowel = vowel || c == u'A' || c == u'E' || c == u'U';
        if (run >= 4 && vowel)
            return true;
    }
    return false;
}

TEST(RandomUserKey, AlphabetLengthAndRunRuleOverManyDraws)
{
    ScriptedRandom random(12345);
    const QString alphabet = QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZ");
    bool sawLongConsonantRun = false;
    for (int i = 0; i < 20000; ++i)
    {
        const QString key = RandomUserKey();
        ASSERT_EQ(key.size(), 8);
        for (QChar c : key)
            ASSERT_TRUE(alphabet.contains(c)) << key.toStdString();
        ASSERT_FALSE(HasForbiddenRun(key)) << key.toStdString();
        int run = 0;
        for (QChar c : key)
        {
            run = c.isDigit() ? 0 : run + 1;
            sawLongConsonantRun = sawLongConsonantRun || run >= 5;
        }
    }
    // Runs of consonants alone are allowed at any length.
    EXPECT_TRUE(sawLongConsonantRun);
}

TEST(RandomUserKey, ReplacesALetterOfAVowelRunWithADigit)
{
    // Every unit's low five bits 8 give "A"; every other draw is 0.
    int call = 0;
    QString key;
    {
        ScopedRandomSource source(
            [&](void* p, size_t n)
            {
                auto* b = static_cast<unsigned char*>(p);
                for (size_t i = 0; i < n; ++i)
                    b[i] = call == 0 ? (i % 2 == 0 ? 8 : 0) : 0;
                ++call;
            });
        key = RandomUserKey();
    }
    // At the fourth "A" the offset 0 picks the current letter and digit index 0 gives "2".
    EXPECT_EQ(key, QStringLiteral("AAA2AAA2"));
}

TEST(GidToText, TwentyTwoCharacterIdIsItsOwnGid)
{
    EXPECT_EQ(GidToText(ObjectID("abcdefghijklmnopqrstuv")), QByteArray("abcdefghijklmnopqrstuv"));
}

TEST(GidToText, ShortIdGivesUrlSafeDigestText)
{
    const QByteArray gid = GidToText(ObjectID("1234"));
    EXPECT_EQ(gid.size(), 22);
    EXPECT_FALSE(gid.contains('/'));
    EXPECT_FALSE(gid.contains('='));
    const QByteArray expected = QCryptographicHash::hash("1234", QCryptographicHash::Md5)
                                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    EXPECT_EQ(gid, expected);
}
} // namespace
