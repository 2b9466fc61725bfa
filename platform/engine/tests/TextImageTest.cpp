/*
 * Drives a TextImage through its interface and checks text, caret, selection, formats, measuring
 * and change events. Small helpers read and insert text and build the raw records and frames that
 * the calls take. Tests generally insert text first and then place the caret or apply formats,
 * because an insert goes in at the caret and moves it. Positions count from 0 and include the
 * paragraph marks, the final one among them, which the text has from the start.
 */
#include "platform/engine/TextImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace jvxImage;

namespace
{
// A count of -1 reads to the end, final mark included. The length comes from SysStringLen and not
// from a terminator, and the caller owns the BSTR, so it is freed once copied.
std::u16string Text(ITextImage* text)
{
    BSTR b = nullptr;
    EXPECT_EQ(text->GetText(0, -1, &b), S_OK);
    std::u16string s(b, b + SysStringLen(b));
    SysFreeString(b);
    return s;
}

// A failed ASSERT leaves only this helper; the calling test runs on with the text as it was.
void Insert(ITextImage* text, const std::u16string& s)
{
    ASSERT_EQ(text->InsertText(s.data(), LONG(s.size())), S_OK);
}

// The start of a character format record: its size at offset 0 and the mask of valid members at 4.
// The rest is zero until a test fills in the effects at 8; the code page is read at 24.
std::vector<BYTE> CharRecord(LONG mask)
{
    std::vector<BYTE> record(96, 0);
    const LONG size = 96;
    std::memcpy(record.data(), &size, 4);
    std::memcpy(record.data() + 4, &mask, 4);
    return record;
}

// An event sink that counts text changes and ignores the other two events.
class Counter : public ComObject<IImageEvents>
{
public:
    void OnChanged() override { ++changes; }
    void OnFrameChanged() override {}
    void OnClosing() override {}
    int changes = 0;
};

// TJvxFrame holds a centre, not a corner: left 10 and width 300 give x = 160.
TJvxFrame Frame(double left, double top, double width, double height)
{
    TJvxFrame f;
    f.units = 0;
    f.x = left + width / 2;
    f.y = top + height / 2;
    f.width = width;
    f.height = height;
    return f;
}
} // namespace

TEST(TextImage, TextEndsWithOneParagraphMarkThatStays)
{
    auto text = MakeCom<TextImage>();
    LONG n = 0;
    text->GetLength(&n);
    EXPECT_EQ(n, 1);
    Insert(text.Get(), u"ab\rcd");
    EXPECT_EQ(Text(text.Get()), u"ab\rcd\r");
    LONG caret = 0;
    text->GetCaret(&caret);
    EXPECT_EQ(caret, 5);
    // The count is cut to what may go. From position 3 that is "cd", although 100 were asked for.
    EXPECT_EQ(text->DeleteRange(3, 100), S_OK);
    EXPECT_EQ(Text(text.Get()), u"ab\r\r") << "the final mark is not deleted";
    // The caret cannot pass the final mark: the text has 4 characters, so the last place is 3.
    text->SetCaret(99);
    text->GetCaret(&caret);
    EXPECT_EQ(caret, 3);
}

TEST(TextImage, SelectionEndsFollowInsertAndDelete)
{
    struct Case
    {
        LONG caret, selStart, selEnd;
        bool insert; // insert "xy" at the caret, else delete (1, 2)
        LONG expectCaret, expectStart, expectEnd;
    };
    // An insert pushes back any position at or after the caret, so a selection starting at the
    // caret does not take in the new text. Deleting (1, 2) moves positions after the range back by
    // 2 and those inside it to 1: caret 2 becomes 1 and start 5 becomes 3. Start may lie after
    // end, and that order is kept.
    const Case cases[] = {
        {2, 2, 2, true, 4, 4, 4},  {2, 4, 2, true, 4, 6, 4},  {0, 0, 5, true, 2, 2, 7},
        {4, 1, 4, false, 2, 1, 2}, {2, 5, 2, false, 1, 3, 1},
    };
    for (const Case& c : cases)
    {
        auto text = MakeCom<TextImage>();
        Insert(text.Get(), u"abcdef");
        text->SetCaret(c.caret);
        text->SetSelStart(c.selStart);
        text->SetSelEnd(c.selEnd);
        if (c.insert)
            Insert(text.Get(), u"xy");
        else
            text->DeleteRange(1, 2);
        LONG caret, s, e;
        text->GetCaret(&caret);
        text->GetSelStart(&s);
        text->GetSelEnd(&e);
        EXPECT_EQ(caret, c.expectCaret);
        EXPECT_EQ(s, c.expectStart);
        EXPECT_EQ(e, c.expectEnd);
    }
}

TEST(TextImage, RunsAndMaskedFormats)
{
    auto text = MakeCom<TextImage>();
    Insert(text.Get(), u"abcdef");
    auto bold = CharRecord(CFM_EFFECTS);
    const LONG effects = CFE_BOLD;
    std::memcpy(bold.data() + 8, &effects, 4);
    // Start 2 and count 2 make "cd" bold, which splits the text into three runs.
    ASSERT_EQ(text->SetRangeFormat(2, 2, bold.data()), S_OK);
    ComPtr<ITextRange> runs;
    ASSERT_EQ(text->GetRuns(0, 6, -1, runs.ReleaseAndGetAddressOf()), S_OK);
    std::vector<LONG> positions;
    LONG p, fetched;
    // Fetches one run start at a time and ends when Next no longer delivers one.
    while (runs->Next(1, &p, &fetched) == S_OK && fetched == 1)
        positions.push_back(p);
    // The starts of "ab", "cd" and "ef".
    EXPECT_EQ(positions, (std::vector<LONG>{0, 2, 4}));
    // Only the masked members are read and written.
    auto all = CharRecord(CFM_EFFECTS | CFM_CODEPAGE);
    // Position 3 lies in the bold run. The code page was never set, so 1252 is the default coming
    // back.
    text->GetRangeFormat(3, 1, all.data());
    LONG got;
    WORD page;
    std::memcpy(&got, all.data() + 8, 4);
    std::memcpy(&page, all.data() + 24, 2);
    EXPECT_EQ(got, CFE_BOLD);
    EXPECT_EQ(page, 1252);
    auto wrongSize = CharRecord(CFM_EFFECTS);
    // Changes the low byte of the size member, so the record claims 60 bytes while the buffer
    // still has 96. The claimed size alone must get it refused.
    wrongSize[0] = 60;
    EXPECT_EQ(text->SetRangeFormat(0, 1, wrongSize.data()), E_INVALIDARG);
}

TEST(TextImage, ParagraphFormatsSplitAndMerge)
{
    auto text = MakeCom<TextImage>();
    Insert(text.Get(), u"ab");
    // The paragraph record is 16 bytes: size at 0, mask at 4, alignment at 8.
    BYTE centre[16] = {};
    const LONG size = 16, mask = PFM_ALIGNMENT, alignment = 1;
    std::memcpy(centre, &size, 4);
    std::memcpy(centre + 4, &mask, 4);
    std::memcpy(centre + 8, &alignment, 4);
    // An empty range still formats the paragraph it lies in.
    text->SetParaFormat(0, 0, centre);
    text->SetCaret(1);
    Insert(text.Get(), u"\r"); // "a\rb\r": both paragraphs centred
    auto alignmentAt = [&](LONG position)
    {
        BYTE record[16] = {};
        std::memcpy(record, &size, 4);
        std::memcpy(record + 4, &mask, 4);
        text->GetParaFormat(position, 1, record);
        LONG a;
        std::memcpy(&a, record + 8, 4);
        return a;
    };
    EXPECT_EQ(alignmentAt(0), 1);
    // Position 2 is the "b" after the new mark; the split copied the format to both halves.
    EXPECT_EQ(alignmentAt(2), 1);
    BYTE left[16] = {};
    std::memcpy(left, centre, 16);
    const LONG zero = 0;
    std::memcpy(left + 8, &zero, 4);
    // Changes the second paragraph only, so the two now differ and the merge below shows which
    // format wins.
    text->SetParaFormat(2, 1, left);
    EXPECT_EQ(alignmentAt(0), 1);
    EXPECT_EQ(alignmentAt(2), 0);
    text->DeleteRange(1, 1); // the first mark goes: the paragraph keeps the second's format
    EXPECT_EQ(alignmentAt(0), 0);
}

TEST(TextImage, MeasuringWithTheFixedPitchLayout)
{
    auto text = MakeCom<TextImage>();
    Insert(text.Get(), u"abc\rde");
    const TJvxFrame frame = Frame(10, 20, 300, 100);
    const RECT bounds{};
    RECT r;
    // Position 1 is the "b": it runs from 10 + 14.4 = 24.4 to 10 + 28.8 = 38.8, rounded to 24 and
    // 39.
    ASSERT_EQ(text->GetCharRect(nullptr, &bounds, &frame, 0, 1, &r), S_OK);
    // Size 24: characters 14.4 wide, lines 28.8 high.
    EXPECT_EQ(r.left, 24);
    EXPECT_EQ(r.right, 39);
    EXPECT_EQ(r.top, 20);
    LONG line, advance, count, position;
    // Position 5 is the "e", after "abc", the mark and "d". Lines count from 1, and the advance is
    // the line height 28.8 rounded.
    text->GetCaretLine(nullptr, &bounds, &frame, 0, 5, &line, &advance);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(advance, 29);
    text->GetLineCount(nullptr, &bounds, &frame, 0, &count);
    EXPECT_EQ(count, 2);
    // 15 across is past the first 14.4 wide character and 30 down is past the first 28.8 high
    // line, so the hit is 4 + 1 = 5.
    text->HitTest(nullptr, &bounds, &frame, 0, POINT{10 + 15, 20 + 30}, &position, &r);
    EXPECT_EQ(position, 5) << "second line, second character";
    text->HitTest(nullptr, &bounds, &frame, 0, POINT{290, 25}, &position, &r);
    EXPECT_EQ(position, 3) << "right of the line: its mark";
    RECT lay;
    text->GetLayoutRect(nullptr, &bounds, &frame, 0, &lay);
    EXPECT_EQ(lay.right, 10 + 43);
    EXPECT_EQ(lay.bottom, 20 + 58);
    // A frame-relative size of 0.1 in a 200-pixel frame is 20.
    BYTE size[16] = {};
    // The size record has the unit at offset 0 and a double at 8.
    const LONG unit = TextSizeFrameFraction;
    const double fraction = 0.1;
    std::memcpy(size, &unit, 4);
    std::memcpy(size + 8, &fraction, 8);
    ASSERT_EQ(text->SetTextSize(size), S_OK);
    const TJvxFrame tall = Frame(0, 0, 300, 200);
    text->GetCaretLine(nullptr, &bounds, &tall, 0, 0, &line, &advance);
    // 0.1 × 200 is a size of 20, and lines are 1.2 times the size, as 28.8 is to 24.
    EXPECT_EQ(advance, 24);
}

TEST(TextImage, ChangesAreAnnouncedOnceToEachSink)
{
    auto text = MakeCom<TextImage>();
    auto counter = MakeCom<Counter>();
    DWORD cookie = 0;
    ASSERT_EQ(text->Advise(counter.Get(), &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    Insert(text.Get(), u"ab");
    text->DeleteRange(0, 1);
    text->SetCaret(0);
    text->SetSelEnd(1);
    // Unit 0 with the value 30, a real change of size that must still leave the count alone.
    BYTE size[16] = {};
    const double value = 30;
    std::memcpy(size + 8, &value, 8);
    text->SetTextSize(size);
    EXPECT_EQ(counter->changes, 2) << "text changes only; caret, selection and size are not announced";
    EXPECT_EQ(text->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; using it again is an error.
    EXPECT_EQ(text->Unadvise(cookie), E_INVALIDARG);
    // One more text change after the sink is gone. The test's own reference keeps counter alive,
    // so its count can still be read.
    Insert(text.Get(), u"c");
    EXPECT_EQ(counter->changes, 2);
}
