// ObjectID order, archive form, user keys and global ids.
#include "plenwick/document/ObjectID.h"

#include "TestArchiveHelpers.h"
#include "platform/win/Random.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentRandomInternal.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <typeinfo>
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

// A read-only medium over bytes that lends the encodings windows of at most `piece` bytes from
// its position (none for 0), as a buffered stream does at the end of what it read ahead: fields
// straddle the end of a window wherever the pieces fall.
class ShortWindows : public Archive
{
public:
    ShortWindows(const QByteArray& bytes, int piece) : m_bytes(bytes), m_piece(piece) { Open(); }

    int Read(void* buffer, int count) override
    {
        Settle();
        const int n = std::max(0, std::min(count, Size() - m_position));
        std::memcpy(buffer, m_bytes.constData() + m_position, static_cast<size_t>(n));
        m_position += n;
        Open();
        return n;
    }
    int Write(const void*, int) override { throw Archive::Exception(E_NOTIMPL, __FILE__, __LINE__); }
    int Seek(int offset, int origin) override
    {
        Settle();
        m_position = (origin == 0 ? 0 : origin == 1 ? m_position : Size()) + offset;
        Open();
        return m_position;
    }
    int SetSize(int) override { throw Archive::Exception(E_NOTIMPL, __FILE__, __LINE__); }

private:
    int Size() const { return static_cast<int>(m_bytes.size()); }
    const BYTE* Data() const { return reinterpret_cast<const BYTE*>(m_bytes.constData()); }
    void Settle()
    {
        if (const BYTE* next = ReadWindowNext())
            m_position = static_cast<int>(next - Data());
        CloseWindow();
    }
    void Open()
    {
        if (m_piece > 0 && m_position < Size())
            OpenReadWindow(Data() + m_position, Data() + std::min(Size(), m_position + m_piece));
    }

    QByteArray m_bytes;
    int m_piece;
    int m_position = 0;
};

// The string field of a text: 8-bit (its ANSI bytes) or UTF-16, behind a length prefix of 1, 3
// or 7 bytes (the longer ones also for short texts, which the format allows).
Bytes& LengthPrefix(Bytes& b, uint32_t n, int size)
{
    if (size == 1)
        return b.u8(static_cast<uint8_t>(n));
    if (size == 3)
        return b.u8(0xFF).u16(static_cast<uint16_t>(n));
    return b.u8(0xFF).u16(0xFFFF).u32(n);
}

QByteArray NarrowField(const QString& text, int prefix)
{
    const QByteArray ansi = doc_archive::ToAnsi(text);
    Bytes b;
    LengthPrefix(b, static_cast<uint32_t>(ansi.size()), prefix).data.append(ansi);
    return b.data;
}

QByteArray WideField(const QString& text, int prefix)
{
    Bytes b;
    LengthPrefix(b.u8(0xFF).u16(0xFFFE), static_cast<uint32_t>(text.size()), prefix);
    for (QChar c : text)
        b.u16(c.unicode());
    return b.data;
}

const QString kIdTexts[] = {
    QString(), QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("+7"), QStringLiteral(" 7"),
    QStringLiteral("\t-12"), QStringLiteral("- 5"), QStringLiteral("4294967295"),
    QStringLiteral("4294967296"), QStringLiteral("00000000001"), QStringLiteral("12a"), QStringLiteral("Sx1"),
    QStringLiteral("F22"), QStringLiteral("ABCD"), QStringLiteral("ABCE"), QString::fromUtf16(u"Z\u00fc9"),
    QString::fromUtf16(u"\u20acuro"), QString::fromUtf16(u"\u65e5\u672c"), QString(300, QChar(u'k')),
    QString(700, QChar(u'\u00e9')), QString(2000, QChar(u'w')),
    // Behind a 1-byte length and longer than the short copies: seven-bit, and with a character
    // of the code page's upper half at the end.
    QStringLiteral("an-id-of-forty-characters-from-elsewhere"),
    QString::fromUtf16(u"a twenty-six character id\u20ac")};

// Id records of every text of the table in every encoding, one with a schema of another minor,
// and `numbered` more ids "N0", "N1", ...
QByteArray IdRecords(int numbered, int& count)
{
    Bytes b;
    count = 0;
    for (const QString& text : kIdTexts)
        for (const QByteArray& field :
             {NarrowField(text, text.size() < 255 ? 1 : 3), NarrowField(text, 3), NarrowField(text, 7),
              WideField(text, text.size() < 255 ? 1 : 3), WideField(text, 3), WideField(text, 7)})
        {
            b.u16(0x0100).data.append(field);
            ++count;
        }
    b.u16(0x0135).str("Sx1");
    ++count;
    for (int i = 0; i < numbered; ++i)
    {
        b.id(("N" + std::to_string(i)).c_str());
        ++count;
    }
    return b.data;
}

std::vector<ObjectID> ReadIds(Archive& ar, int count)
{
    std::vector<ObjectID> ids(static_cast<size_t>(count));
    for (ObjectID& id : ids)
        ObjectID::Read(ar, id);
    return ids;
}

uint64_t OneHashForAll(const uint8_t*, uint32_t)
{
    return 7;
}

struct PoolCase
{
    const char* name;
    int piece;                  // the medium's windows; -1: a memory archive
    ObjectIDPool::KeyHash hash; // null: the pool's own
    int numbered;
};

void PrintTo(const PoolCase& c, std::ostream* os)
{
    *os << c.name;
}

// A pool lends the copies of a text that its reads hand out without counting each: once the
// pool ends, the copies left are exactly the text's references, whether the pool turned its
// loans into references on the way or only at its end; a copy changed meanwhile is its own.
TEST(ObjectIDPool, CopiesReadAreTheTextsReferencesOnceThePoolEnds)
{
    Bytes bytes;
    for (int i = 0; i < 10; ++i)
        bytes.id("Sx1").id("");
    for (const uint32_t mostLent : {0u, 3u})
    {
        SCOPED_TRACE(mostLent);
        std::vector<ObjectID> ids(20);
        {
            std::optional<ObjectIDPool> pool;
            if (mostLent == 0)
                pool.emplace();
            else
                pool.emplace(nullptr, mostLent);
            ReadBytes(bytes.data,
                      [&](Archive& ar)
                      {
                          for (ObjectID& id : ids)
                              ObjectID::Read(ar, id);
                      });
            for (size_t i = 2; i < 18; ++i)
                ids[i] = ObjectID();
            QString changed = ids[18].Text();
            changed[0] = u'T';
            EXPECT_EQ(ids[18].Text(), QStringLiteral("Sx1"));
            EXPECT_EQ(ids[0].Text().constData(), ids[18].Text().constData());
        }
        EXPECT_EQ(ids[0].Text(), QStringLiteral("Sx1"));
        EXPECT_TRUE(ids[1].IsEmpty());
        EXPECT_FALSE(ids[0].Text().isDetached()); // ids[0] and ids[18]
        ids[18] = ObjectID();
        EXPECT_TRUE(ids[0].Text().isDetached()); // its one reference
    }
}

class ObjectIDPoolRead : public ::testing::TestWithParam<PoolCase>
{
};

// Ids read under a pool, again and again in every encoding, have the texts and the order of
// ids read without one, and equal texts share one copy, whatever the windows and the hashes.
TEST_P(ObjectIDPoolRead, ReadsWhatAPlainReadReads)
{
    const PoolCase& c = GetParam();
    int perRound = 0;
    const QByteArray round = IdRecords(c.numbered, perRound);
    const QByteArray bytes = round + round + round;
    const int count = perRound * 3;

    std::vector<ObjectID> plain;
    ReadBytes(bytes, [&](Archive& ar) { plain = ReadIds(ar, count); });
    // The UTF-16 forms read their text as it is.
    EXPECT_EQ(plain[3].Text(), QString());
    EXPECT_EQ(plain[6 * 15 + 3].Text(), kIdTexts[15]);
    EXPECT_EQ(plain[6 * 19 + 3].Text(), kIdTexts[19]);

    std::vector<ObjectID> pooled;
    {
        ObjectIDPool pool(c.hash);
        if (c.piece < 0)
            ReadBytes(bytes, [&](Archive& ar) { pooled = ReadIds(ar, count); });
        else
        {
            ShortWindows ar(bytes, c.piece);
            pooled = ReadIds(ar, count);
        }
    }
    ASSERT_EQ(pooled.size(), plain.size());
    std::map<QString, const QChar*> copies;
    const std::vector<ObjectID> sample(plain.begin(), plain.begin() + 6 * std::size(kIdTexts));
    for (size_t i = 0; i < plain.size(); ++i)
    {
        ASSERT_EQ(pooled[i].Text(), plain[i].Text()) << "id " << i;
        for (const ObjectID& other : sample)
        {
            ASSERT_EQ(ObjectIDLess()(pooled[i], other), ObjectIDLess()(plain[i], other)) << "id " << i;
            ASSERT_EQ(ObjectIDLess()(other, pooled[i]), ObjectIDLess()(other, plain[i])) << "id " << i;
        }
        const QChar* copy = copies.emplace(pooled[i].Text(), pooled[i].Text().constData()).first->second;
        ASSERT_EQ(pooled[i].Text().constData(), copy) << "id " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, ObjectIDPoolRead,
    ::testing::Values(PoolCase{"Memory", -1, nullptr, 0}, PoolCase{"MemoryManyIds", -1, nullptr, 3000},
                      PoolCase{"NoWindow", 0, nullptr, 0}, PoolCase{"OneByteWindows", 1, nullptr, 0},
                      PoolCase{"TwoByteWindows", 2, nullptr, 0}, PoolCase{"FiveByteWindows", 5, nullptr, 0},
                      PoolCase{"ThirteenByteWindows", 13, nullptr, 0},
                      PoolCase{"WindowsOf97", 97, nullptr, 0}, PoolCase{"WindowsOf1000", 1000, nullptr, 0},
                      PoolCase{"OneHashMemory", -1, OneHashForAll, 400},
                      PoolCase{"OneHashWindowsOf7", 7, OneHashForAll, 400}),
    [](const ::testing::TestParamInfo<PoolCase>& tested) { return std::string(tested.param.name); });

// A record that cannot be read fails under a pool as it does without one, also when the same
// text was read before: the same exception with the same message.
TEST(ObjectIDPool, BadRecordsFailAsWithoutAPool)
{
    const Bytes kBad[] = {
        Bytes().u16(0x0200).str("x"),                                  // a newer major
        Bytes().u16(0x0000).str("x"),                                  // major 0
        Bytes().u8(0x00),                                              // half a schema
        Bytes().u16(0x0100),                                           // no text
        Bytes().u16(0x0100).u8(5).u8('x'),                             // a short text
        Bytes().u16(0x0100).u8(0xFF).u16(0x0010).u8('x'),              // a short text behind a long prefix
        Bytes().u16(0x0100).u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFE), // the UTF-16 marker twice
        Bytes().u16(0x0100).u8(0xFF).u16(0xFFFE).u8(3).u16('x'),       // a short UTF-16 text
    };
    const auto failure = [](const QByteArray& bytes, int piece)
    {
        std::string what;
        try
        {
            if (piece < 0)
                ReadBytes(bytes, [&](Archive& ar) { ReadIds(ar, 2); });
            else
            {
                ShortWindows ar(bytes, piece);
                ReadIds(ar, 2);
            }
        }
        catch (const Archive::Exception& e)
        {
            what = std::string(typeid(e).name()) + ": " + e.what();
        }
        return what;
    };
    for (const Bytes& bad : kBad)
    {
        const QByteArray bytes = Bytes().id("x").data + bad.data;
        const std::string expected = failure(bytes, -1);
        ASSERT_FALSE(expected.empty());
        for (const int piece : {-1, 0, 1, 3, 6, 64})
        {
            const ObjectIDPool pool;
            EXPECT_EQ(failure(bytes, piece), expected)
                << bytes.toHex().toStdString() << " in windows of " << piece;
        }
    }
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
