/*
 * Checks the BSTR allocation functions, the placing of BSTRs in a caller's buffer, and the owning
 * wrapper BStr. The memory layout is tested directly: a 4-byte prefix with the byte count, the
 * text, then a two-byte NUL. Many cases use odd byte counts, because a BSTR can hold raw bytes and
 * its length in code units then rounds down. Strings made with the plain functions are freed by
 * hand, while BStr frees what it still holds.
 */
#include "platform/com/Bstr.h"
#include "platform/com/BstrInPlace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(Bstr, LengthsAndPrefix)
{
    struct Case
    {
        BSTR text;
        UINT length;
        UINT bytes;
    };
    // The expected lengths are in code units and then in bytes. Three bytes from "abc" make 3 / 2
    // = 1 unit, an embedded NUL counts as text, and a null BSTR reads as length 0.
    const Case cases[] = {
        {SysAllocString(u""), 0, 0},
        {SysAllocString(u"ab"), 2, 4},
        {SysAllocStringLen(u"a\0b", 3), 3, 6},
        {SysAllocStringLen(nullptr, 5), 5, 10},
        {SysAllocStringByteLen("abc", 3), 1, 3},
        {SysAllocStringByteLen(nullptr, 0), 0, 0},
        {nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SysStringLen(c.text), c.length);
        EXPECT_EQ(SysStringByteLen(c.text), c.bytes);
        if (c.text)
        {
            // The prefix counts bytes without the terminator, so u"ab" stores 4. It is copied out
            // with memcpy rather than read through a cast pointer.
            uint32_t prefix;
            std::memcpy(&prefix, reinterpret_cast<const char*>(c.text) - 4, 4);
            EXPECT_EQ(prefix, c.bytes);
            // Every BSTR ends in a NUL code unit after its bytes.
            EXPECT_EQ(reinterpret_cast<const char*>(c.text)[c.bytes], 0);
            EXPECT_EQ(reinterpret_cast<const char*>(c.text)[c.bytes + 1], 0);
        }
        SysFreeString(c.text);
    }
}

// Texts placed one after another in one buffer read as allocated texts do, each within its room.
TEST(Bstr, PlacedTextsReadAsAllocatedOnesWithinTheirRoom)
{
    const std::string texts[] = {"a", "", "abc", "abcd", "abcde", std::string(65, 'x'), "z"};
    size_t total = 0;
    for (const std::string& text : texts)
    {
        const size_t room = PlacedBstrRoom(UINT(text.size()));
        // Room in multiples of 4 keeps the prefix of the next placed text aligned in the buffer.
        EXPECT_EQ(room % 4, 0u);
        total += room;
    }
    constexpr size_t kGuard = 8;
    // `total` is a multiple of 4, so this gives total + 12 bytes, enough for the 8 guard bytes.
    // The nonzero fill shows up any terminator that was not written.
    std::vector<uint32_t> buffer((total + kGuard) / 4 + 1, 0x7F7F7F7Fu);
    auto* next = reinterpret_cast<char*>(buffer.data());
    std::vector<BSTR> placed;
    for (const std::string& text : texts)
    {
        placed.push_back(PlaceBstr(next, text.data(), UINT(text.size())));
        // The step must equal the room measured above, or a text would overlap its neighbour.
        next += PlacedBstrRoom(UINT(text.size()));
    }
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const std::string& text = texts[i];
        SCOPED_TRACE(text);
        ASSERT_EQ(SysStringByteLen(placed[i]), text.size());
        EXPECT_EQ(std::memcmp(placed[i], text.data(), text.size()), 0);
        EXPECT_EQ(reinterpret_cast<const char*>(placed[i])[text.size()], 0);
        EXPECT_EQ(reinterpret_cast<const char*>(placed[i])[text.size() + 1], 0);
        const BStr copy = BStr::Copy(placed[i]);
        EXPECT_EQ(copy.ByteLength(), text.size());
        EXPECT_EQ(std::memcmp(copy.Get(), text.data(), text.size()), 0);
    }
    // `next` now points just past the last text's room, so a changed byte here means a text was
    // written beyond it.
    for (size_t at = 0; at < kGuard; ++at)
        EXPECT_EQ(next[at], 0x7F) << at;
}

TEST(Bstr, NullTextAndTooLongLengthsAreRefused)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // 0x7FFFFFFF units are 0xFFFFFFFE bytes, which leaves no space in 32 bits for prefix and NUL.
    // The source is a single NUL, so the refusal must come before any text is read.
    EXPECT_EQ(SysAllocStringLen(u"", 0x7FFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocFromItsOwnText)
{
    BSTR text = SysAllocString(u"hello world");
    // The source lies inside the string being replaced, so its five units must be copied before
    // the old storage is overwritten or freed.
    ASSERT_TRUE(SysReAllocStringLen(&text, text + 6, 5));
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"world");
    ASSERT_TRUE(SysReAllocString(&text, u"x"));
    EXPECT_EQ(SysStringLen(text), 1u);
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(text);
}

// Resized in place from another text or zeroed: the new length, text and NUL, whatever the
// length before.
TEST(Bstr, ReAllocToAnotherLength)
{
    const std::u16string longer(300, u'L');
    struct Case
    {
        const char16_t* text;
        UINT length;
    } cases[] = {{u"abc", 3}, {longer.c_str(), 300}, {nullptr, 7}, {u"", 0}, {u"xy", 2}, {nullptr, 1000}};
    // The one string is carried through all the cases, so lengths grow and shrink in turn,
    // starting from an odd 3 bytes.
    BSTR text = SysAllocStringByteLen("odd", 3);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SysReAllocStringLen(&text, c.text, c.length));
        ASSERT_EQ(SysStringByteLen(text), c.length * 2);
        // A null source asks for zeroed text of the given length, not for an empty string.
        const std::u16string expected =
            c.text ? std::u16string(c.text, c.length) : std::u16string(c.length, u'\0');
        EXPECT_EQ(std::u16string(text, c.length), expected);
        EXPECT_EQ(text[c.length], u'\0');
    }
    SysFreeString(text);
}

TEST(BStr, OwnsCopiesAndDetaches)
{
    BStr a(u"abc");
    BStr b = a;
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.ToU16String(), u"abc");
    BStr empty(std::u16string_view{});
    // An empty view still allocates a string of length 0, which is distinct from a null BSTR.
    EXPECT_NE(empty.Get(), nullptr);
    EXPECT_TRUE(empty.IsEmpty());
    BStr odd = BStr::Attach(SysAllocStringByteLen("xyz", 3));
    EXPECT_EQ(BStr::Copy(odd).ByteLength(), 3u);
    // After Detach the caller owns the string and must free it, and the wrapper holds null.
    BSTR raw = a.Detach();
    EXPECT_EQ(a.Get(), nullptr);
    SysFreeString(raw);
    *b.GetAddress() = SysAllocString(u"out");
    EXPECT_EQ(b.ToU16String(), u"out");
}
