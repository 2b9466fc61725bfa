/*
 * Drives a text image control with synthetic keys, clicks and clipboard contents, and checks the
 * caret, selection, text and formats that result. The fixture's Make fills an element, creates the
 * control's window and attaches the element. Place then sets the selection and empties the list of
 * recorded signals, so later assertions see only what the tested input emitted. Selection is read
 * through the control, but text and formats are read from the fixture's own element pointer, so a
 * test that attaches another element and uses those readers must replace both. Format records are
 * raw byte buffers whose values are copied to and from fixed offsets.
 */
#include "shared/controls/JvxTextImageCtrl.h"
#include "shared/controls/TextImageClipboard.h"

#include "platform/com/ComError.h"
#include "platform/engine/TextImage.h"
#include "shared/engine/qt/QtTextLayout.h"
#include "shared/window/Clipboard.h"
#include "shared/window/testing/WindowTest.h"

#include <QDialog>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace jvxImage;

namespace
{
/// A text element that lacks some of the optional interfaces.
class PartialTextImage : public TextImage
{
public:
    // A true flag leaves the interface available: (false, true) hides only ITextImage2, and (true,
    // false) hides only ITextLayout.
    PartialTextImage(bool text2, bool layout) : m_text2(text2), m_layout(layout) {}

protected:
    // Answering null for a hidden interface makes the element look as if it had never implemented
    // it. Other requests go on to the base class.
    void* FindInterface(REFIID riid) override
    {
        if ((!m_text2 && riid == uuidof<ITextImage2>()) || (!m_layout && riid == uuidof<ITextLayout>()))
            return nullptr;
        return TextImage::FindInterface(riid);
    }

private:
    bool m_text2;
    bool m_layout;
};

// A caret with the two selection ends, in the order in which the control signals them. The start
// is where the selection began, not its lower end: extending left from 5 gives {4, 5, 4}, where
// the end follows the caret.
struct Sel
{
    long caret, start, end;
    friend bool operator==(const Sel&, const Sel&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Sel& s)
    {
        return out << "(" << s.caret << ", " << s.start << ", " << s.end << ")";
    }
};

// Builds a 96-byte character format record with its size at offset 0 and the mask at 4. The rest
// is zero, so a record with CFM_EFFECTS that is passed on as it stands switches the effects off.
std::vector<BYTE> CharRecord(LONG mask)
{
    std::vector<BYTE> record(96, 0);
    const LONG size = 96;
    std::memcpy(record.data(), &size, 4);
    std::memcpy(record.data() + 4, &mask, 4);
    return record;
}

// Builds a 16-byte paragraph format record: size at offset 0, mask at 4 and alignment at 8. When
// the record is only filled by a query, the alignment passed here is a placeholder.
std::array<BYTE, 16> ParaRecord(LONG alignment)
{
    std::array<BYTE, 16> record{};
    const LONG size = 16, mask = PFM_ALIGNMENT;
    std::memcpy(record.data(), &size, 4);
    std::memcpy(record.data() + 4, &mask, 4);
    std::memcpy(record.data() + 8, &alignment, 4);
    return record;
}

class JvxTextImageCtrlTest : public WindowTest
{
protected:
    JvxTextImageCtrlTest()
    {
        QObject::connect(&ctrl, &CJvxTextImageCtrlSignals::selChanged,
                         [this](long c, long s, long e) {
                             emitted.push_back(Sel{c, s, e});
                         });
    }

    /// The control over 300 x `height` pixels of the host, with `text` attached and the focus.
    void Make(const std::u16string& text, ComPtr<TextImage> element = MakeCom<TextImage>(), int height = 100,
              bool fit = false)
    {
        // Text, Effects and Alignment read through this pointer, so it has to be the element that
        // gets attached below.
        this->element = element;
        element->SetFitToFrame(fit ? VARIANT_TRUE : VARIANT_FALSE);
        element->InsertText(text.data(), LONG(text.size()));
        // Caret and selection are put at 0 before attaching, so each test starts from the same
        // state wherever the insertion left them.
        element->SetCaret(0);
        element->SetSelStart(0);
        element->SetSelEnd(0);
        // The window is exactly 300 pixels wide, which the frame and caret checks count on.
        // ASSERT_TRUE can only be used in a function that returns void, so Make cannot hand back a
        // result.
        ASSERT_TRUE(ctrl.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                RECT{10, 10, 310, 10 + height}, Host(), 3469));
        ctrl.SetTextImage(static_cast<ITextImage*>(element.Get()));
        ctrl.SetFocus();
        ProcessEvents();
    }
    // Clearing the list comes last, because signals raised by the placing itself must not count as
    // results of the tested input.
    void Place(long caret, long start, long end)
    {
        ctrl.SetSelStart(start);
        ctrl.SetSelEnd(end);
        ctrl.SetCaret(caret);
        emitted.clear();
    }
    Sel State() { return Sel{ctrl.GetCaret(), ctrl.GetSelStart(), ctrl.GetSelEnd()}; }
    // Reads up to the end, including the closing paragraph mark, so "abc" comes back as "abc\r".
    // The length is taken from the BSTR, not from a terminator, and the caller of GetText frees
    // the string.
    std::u16string Text()
    {
        BSTR b = nullptr;
        element->GetText(0, -1, &b);
        std::u16string s(b, b + SysStringLen(b));
        SysFreeString(b);
        return s;
    }
    // Gives the effects of the one character at the position or, with caretFormat, those that
    // typing would use; the position is then ignored. The mask asks for effects, which are read
    // back from offset 8.
    LONG Effects(LONG position, bool caretFormat = false)
    {
        auto record = CharRecord(CFM_EFFECTS);
        if (caretFormat)
            element->GetCaretFormat(record.data());
        else
            element->GetRangeFormat(position, 1, record.data());
        LONG effects;
        std::memcpy(&effects, record.data() + 8, 4);
        return effects;
    }
    LONG Alignment(LONG position)
    {
        auto record = ParaRecord(0);
        element->GetParaFormat(position, 1, record.data());
        LONG a;
        std::memcpy(&a, record.data() + 8, 4);
        return a;
    }
    // The mask names the effects alone, so the zeros in the rest of the record are not meant as
    // values.
    void SetEffects(LONG start, LONG count, LONG effects)
    {
        auto record = CharRecord(CFM_EFFECTS);
        std::memcpy(record.data() + 8, &effects, 4);
        element->SetRangeFormat(start, count, record.data());
    }

    CJvxTextImageCtrl ctrl;
    ComPtr<TextImage> element;
    std::vector<Sel> emitted;
};
} // namespace

TEST_F(JvxTextImageCtrlTest, AttachingTheSameAgainOrNull)
{
    Make(u"abc");
    EXPECT_TRUE(ctrl.HasMeasuringContext());
    EXPECT_EQ(ctrl.Mapping().frame.width, 300);
    // The pointers to two interfaces of one object can differ in value, so the control cannot tell
    // sameness from the address it is given. Place has not run, so the empty list covers the
    // attaching in Make as well.
    ctrl.SetTextImage(static_cast<IImage*>(element.Get())); // another interface of the same object
    EXPECT_TRUE(emitted.empty());
    // Detaching drops the measuring context, empties the cached rectangle and the mapping, and
    // leaves the caret reading 0, all without a signal.
    ctrl.SetTextImage(nullptr);
    EXPECT_FALSE(ctrl.HasMeasuringContext());
    EXPECT_TRUE(IsRectEmpty(&ctrl.CachedClientRect()));
    EXPECT_EQ(ctrl.Mapping().frame.width, 0);
    EXPECT_EQ(ctrl.Mapping().frame.x, 0);
    EXPECT_EQ(ctrl.GetCaret(), 0);
    EXPECT_TRUE(emitted.empty());
}

TEST_F(JvxTextImageCtrlTest, AttachingPutsTheCaretAtASelectionEnd)
{
    struct Case
    {
        Sel before, after;
    };
    const Case cases[] = {
        {{2, 1, 4}, {4, 1, 4}}, // inside a selection: to its end
        {{2, 5, 5}, {2, 2, 2}}, // outside an empty selection: the selection comes to the caret
        {{4, 1, 4}, {4, 1, 4}},
    };
    for (const Case& c : cases)
    {
        // The control never gets a window in this test, so this also covers attaching before
        // creation.
        auto e = MakeCom<TextImage>();
        e->InsertText(u"abcdefgh", 8);
        e->SetSelStart(c.before.start);
        e->SetSelEnd(c.before.end);
        e->SetCaret(c.before.caret);
        ctrl.SetTextImage(static_cast<ITextImage*>(e.Get()));
        // The values are read from the element, not the control, which shows that attaching writes
        // the corrected caret and selection back into it.
        LONG caret, s, en;
        e->GetCaret(&caret);
        e->GetSelStart(&s);
        e->GetSelEnd(&en);
        EXPECT_EQ((Sel{caret, s, en}), c.after);
        EXPECT_TRUE(emitted.empty());
    }
}

TEST_F(JvxTextImageCtrlTest, KeysMoveTheCaretAndSelection)
{
    struct Step
    {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // The signals are compared as a whole list, so their number and order count as well as the
    // final state.
    struct Case
    {
        const char* name;
        std::u16string text;
        Sel start;
        std::vector<Step> keys;
        Sel after;
        std::vector<Sel> emitted;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrlKey = Qt::ControlModifier;
    // In "ab\rcd" the mark is at 2 and the second line begins at 3, so Up from 4, after the c,
    // lands on 1, after the a. Moves that cannot go further, such as Right at the end, emit
    // nothing, but Backspace at 0 still emits its unchanged position. Select all emits twice,
    // first for the jump to 0 and then for the extension to the end.
    const Case cases[] = {
        {"shift left", u"abcdefgh", {5, 5, 5}, {{Qt::Key_Left, shift}}, {4, 5, 4}, {{4, 5, 4}}},
        {"and back",
         u"abcdefgh",
         {5, 5, 5},
         {{Qt::Key_Left, shift}, {Qt::Key_Right, shift}},
         {5, 5, 5},
         {{4, 5, 4}, {5, 5, 5}}},
        {"left collapses", u"abcdefgh", {4, 5, 4}, {{Qt::Key_Left, none}}, {3, 3, 3}, {{3, 3, 3}}},
        {"ctrl end", u"abcdefgh", {2, 2, 2}, {{Qt::Key_End, ctrlKey}}, {8, 8, 8}, {{8, 8, 8}}},
        {"end of the line", u"abc\rdef", {1, 1, 1}, {{Qt::Key_End, none}}, {3, 3, 3}, {{3, 3, 3}}},
        {"home", u"abc\rdef", {6, 6, 6}, {{Qt::Key_Home, none}}, {4, 4, 4}, {{4, 4, 4}}},
        {"ctrl home extends",
         u"abcdefgh",
         {3, 3, 3},
         {{Qt::Key_Home, ctrlKey | shift}},
         {0, 3, 0},
         {{0, 3, 0}}},
        {"select all", u"abcdefgh", {3, 3, 3}, {{Qt::Key_A, ctrlKey}}, {8, 0, 8}, {{0, 0, 0}, {8, 0, 8}}},
        {"right at the end", u"ab", {2, 2, 2}, {{Qt::Key_Right, none}}, {2, 2, 2}, {}},
        {"up on line 1", u"ab\rcd", {1, 1, 1}, {{Qt::Key_Up, none}}, {1, 1, 1}, {}},
        {"down on the last line", u"ab\rcd", {4, 4, 4}, {{Qt::Key_Down, none}}, {4, 4, 4}, {}},
        {"up", u"ab\rcd", {4, 4, 4}, {{Qt::Key_Up, none}}, {1, 1, 1}, {{1, 1, 1}}},
        {"down", u"ab\rcd", {1, 1, 1}, {{Qt::Key_Down, none}}, {4, 4, 4}, {{4, 4, 4}}},
        {"backspace at 0", u"ab", {0, 0, 0}, {{Qt::Key_Backspace, none}}, {0, 0, 0}, {{0, 0, 0}}},
        {"backspace", u"abc", {2, 2, 2}, {{Qt::Key_Backspace, none}}, {1, 1, 1}, {{1, 1, 1}}},
        {"delete a selection", u"abcdef", {1, 4, 1}, {{Qt::Key_Delete, none}}, {1, 1, 1}, {{1, 1, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The window is made once, for the first case; later cases only attach a new element to
        // it.
        if (!ctrl.IsWindow())
            Make(u"");
        auto e = MakeCom<TextImage>();
        e->InsertText(c.text.data(), LONG(c.text.size()));
        // Keeps the fixture's pointer in step with the element attached on the next line.
        element = e;
        ctrl.SetTextImage(static_cast<ITextImage*>(e.Get()));
        Place(c.start.caret, c.start.start, c.start.end);
        for (const Step& step : c.keys)
            SendKey(&ctrl, step.key, step.modifiers);
        EXPECT_EQ(State(), c.after);
        EXPECT_EQ(emitted, c.emitted);
    }
}

TEST_F(JvxTextImageCtrlTest, RightTakesThePassedCharactersFormatLeftDoesNot)
{
    Make(u"abcdefgh");
    // Only the character at 5, the f, is bold, so a bold typing format can only have come from
    // passing it.
    SetEffects(5, 1, CFE_BOLD);
    // The effects stay zero and the code page, at offset 24, becomes 850. Passing the f must then
    // change the first and leave the second.
    auto typing = CharRecord(CFM_EFFECTS | CFM_CODEPAGE);
    const WORD page = 850;
    std::memcpy(typing.data() + 24, &page, 2);
    element->SetCaretFormat(typing.data());
    Place(5, 5, 5);
    SendKey(&ctrl, Qt::Key_Right);
    EXPECT_EQ(ctrl.GetCaret(), 6);
    EXPECT_EQ(Effects(0, true), CFE_BOLD);
    auto check = CharRecord(CFM_CODEPAGE);
    element->GetCaretFormat(check.data());
    WORD kept;
    std::memcpy(&kept, check.data() + 24, 2);
    EXPECT_EQ(kept, 850) << "the typing code page stays";
    // Clears the typing effects while the caret is behind the bold f. Going left passes the f
    // again, and the effects must stay 0.
    element->SetCaretFormat(CharRecord(CFM_EFFECTS).data());
    SendKey(&ctrl, Qt::Key_Left);
    EXPECT_EQ(Effects(0, true), 0);
}

TEST_F(JvxTextImageCtrlTest, TypingReplacesTheSelection)
{
    // Positions 1 to 4 hold "bcd". They give way to the X, which leaves the caret at 2, and the
    // deletion and insertion together emit a single signal.
    Make(u"abcdef");
    Place(4, 1, 4);
    TypeText(&ctrl, QStringLiteral("X"));
    EXPECT_EQ(Text(), u"aXef\r");
    EXPECT_EQ(State(), (Sel{2, 2, 2}));
    EXPECT_EQ(emitted, (std::vector<Sel>{{2, 2, 2}}));
    auto record = CharRecord(CFM_CODEPAGE);
    element->GetRangeFormat(1, 1, record.data());
    WORD page;
    std::memcpy(&page, record.data() + 24, 2);
    EXPECT_EQ(page, 1252);
}

TEST_F(JvxTextImageCtrlTest, CtrlXWithoutSelectionDeletesTheNextCharacterOnly)
{
    Make(u"abc");
    SetClipboardText(QStringLiteral("keep"));
    // With nothing selected the b at 1 is deleted and the clipboard keeps its text. The caret does
    // not move, yet a signal is emitted.
    Place(1, 1, 1);
    SendKey(&ctrl, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), u"ac\r");
    EXPECT_EQ(GetClipboardText(), QStringLiteral("keep"));
    EXPECT_EQ(emitted, (std::vector<Sel>{{1, 1, 1}}));
}

TEST_F(JvxTextImageCtrlTest, EnterIsTypedUnlessPassedToTheDialog)
{
    QDialog dialog;
    dialog.resize(400, 200);
    dialog.show();
    ProcessEvents();
    for (bool pass : {false, true})
    {
        // A control of its own, because its parent must be a real dialog for Enter to have
        // somewhere to go.
        CJvxTextImageCtrl control;
        auto e = MakeCom<TextImage>();
        e->InsertText(u"ab", 2);
        control.m_bPassEnter = pass;
        ASSERT_TRUE(control.Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                   RECT{0, 0, 300, 100}, &dialog, 3469));
        control.SetTextImage(static_cast<ITextImage*>(e.Get()));
        control.SetFocus();
        SendKey(&control, Qt::Key_Return);
        LONG n = 0;
        e->GetLength(&n);
        // The length counts the closing mark, so "ab" has 3 units. A typed Enter adds one and
        // gives 4.
        EXPECT_EQ(n, pass ? 3 : 4) << pass;
    }
}

TEST_F(JvxTextImageCtrlTest, TypingPastTheRightEdgeShiftsTheFrame)
{
    for (bool fit : {false, true})
    {
        SCOPED_TRACE(fit);
        // Make creates the window again, so the one from the first pass has to go before it.
        if (ctrl.IsWindow())
            ctrl.DestroyWindow();
        Make(u"", MakeCom<TextImage>(), 100, fit);
        // At the 14 pixels a character that the click test counts on, 25 characters need 350
        // pixels, more than the 300 of the client.
        TypeText(&ctrl, QString(25, QLatin1Char('m')));
        const CompositeMapping& m = ctrl.Mapping();
        if (fit)
        {
            // A fitted frame keeps its place: 150 is half of the width of 300. Without fitting,
            // the frame must have left this position to keep the caret in view.
            EXPECT_EQ(m.frame.x, 150);
            EXPECT_EQ(m.frame.width, 300);
            continue;
        }
        RECT caret;
        element->GetCharRect(nullptr, &m.bounds, &m.frame, 0, ctrl.GetCaret(), &caret);
        EXPECT_EQ(caret.right, 300) << "the caret's right edge meets the client's right edge";
        EXPECT_NE(m.frame.x, 150);
    }
}

TEST_F(JvxTextImageCtrlTest, FrameRelativeTextSizeIsAbsoluteWhileMeasuring)
{
    // Records the sizes the element lays out with.
    class Spy : public TextLayoutEngine
    {
    public:
        explicit Spy(TextLayoutEngine* next) : m_next(next) {}
        // Notes each paragraph's size and then passes the work on, so the control gets real
        // measurements while being watched.
        TextLayoutResult Layout(const TextLayoutInput& input, TextDevice dc) override
        {
            for (const auto& p : input.paragraphs)
                sizes.push_back(p.markStyle.pixelSize);
            return m_next->Layout(input, dc);
        }
        void Draw(const TextLayoutInput&, const TextLayoutResult&, TextDevice, LONG, LONG,
                  const RECT&) override
        {
        }
        std::vector<double> sizes;

    private:
        TextLayoutEngine* m_next;
    };
    Spy spy(&GetTextLayoutEngine());
    // The previous engine is kept so that it can be put back; the spy lives only as long as this
    // test.
    TextLayoutEngine* previous = SetTextLayoutEngine(&spy);
    auto e = MakeCom<TextImage>();
    // The 16-byte size record holds its unit at offset 0 and a double at 8. Here it says one tenth
    // of the frame's height.
    BYTE size[16] = {};
    const LONG unit = TextSizeFrameFraction;
    const double fraction = 0.1;
    std::memcpy(size, &unit, 4);
    std::memcpy(size + 8, &fraction, 8);
    e->SetTextSize(size);
    Make(u"abc", e, 200);
    // Drops what was laid out during Make, so only the key and the painting are judged.
    spy.sizes.clear();
    SendKey(&ctrl, Qt::Key_Right);
    SurfaceOf(&ctrl);
    // Restored before the assertions, because a failing ASSERT_FALSE leaves the test at once and
    // the engine setting would then point to a dead object.
    SetTextLayoutEngine(previous);
    // Without this check an empty list would let the loop below pass with nothing measured.
    ASSERT_FALSE(spy.sizes.empty());
    // A fraction of 0.1 of the frame's 200 pixels is 20.
    for (double s : spy.sizes)
        EXPECT_DOUBLE_EQ(s, 20);
    // The absolute size serves for measuring only: the element must still hold the fraction
    // afterwards.
    BYTE after[16] = {};
    e->GetTextSize(after);
    LONG unitAfter;
    double valueAfter;
    std::memcpy(&unitAfter, after, 4);
    std::memcpy(&valueAfter, after + 8, 8);
    EXPECT_EQ(unitAfter, TextSizeFrameFraction);
    EXPECT_DOUBLE_EQ(valueAfter, 0.1);
}

TEST_F(JvxTextImageCtrlTest, WithoutTheSecondTextInterface)
{
    // Fitted: Up and Down step by the caret line's advance.
    Make(u"ab\rcd", MakeCom<PartialTextImage>(false, true), 100, true);
    Place(4, 4, 4);
    SendKey(&ctrl, Qt::Key_Up);
    EXPECT_EQ(ctrl.GetCaret(), 1);
    SendKey(&ctrl, Qt::Key_Down);
    EXPECT_EQ(ctrl.GetCaret(), 4);
    // Not fitted: following the caret needs it.
    CJvxTextImageCtrl other;
    ASSERT_TRUE(other.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 50}, Host(), 3470));
    auto partial = MakeCom<PartialTextImage>(false, true);
    try
    {
        other.SetTextImage(static_cast<ITextImage*>(partial.Get()));
        // Reached only when attaching does not throw.
        ADD_FAILURE() << "no error";
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
}

TEST_F(JvxTextImageCtrlTest, CaretStateFollowsFocus)
{
    Make(u"abc");
    EXPECT_EQ(ctrl.CaretState(), 2);
    RECT caret = ctrl.CaretRect();
    EXPECT_EQ(caret.bottom - caret.top, 29);
    Place(2, 2, 2);
    EXPECT_EQ(ctrl.CaretState(), 2);
    EXPECT_EQ(ctrl.CaretRect().left, 29);
    QWidget other(Host());
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    ProcessEvents();
    // The order of these three checks matters: the state reads 0 before GetCaret is asked and 1
    // after it.
    EXPECT_EQ(ctrl.CaretState(), 0);
    EXPECT_EQ(ctrl.GetCaret(), 2);
    EXPECT_EQ(ctrl.CaretState(), 1);
}

TEST_F(JvxTextImageCtrlTest, ClicksPlaceAndExtend)
{
    Make(u"abcdefgh");
    // The fourth character spans 42 to 56 with its middle at 49. The click at 52 is past it, so
    // the caret goes behind the character, to 4.
    Click(&ctrl, POINT{3 * 14 + 10, 10}); // past the middle of the fourth character
    EXPECT_EQ(State(), (Sel{4, 4, 4}));
    // Puts a second between the clicks, so that the next one is not taken for a double click.
    AdvanceTime(1000);
    // The click at 16 is before the middle, 21, of the second character, so the caret goes to 1.
    // Shift keeps the start at 4.
    Click(&ctrl, POINT{1 * 14 + 2, 10}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(State(), (Sel{1, 4, 1}));
}

TEST_F(JvxTextImageCtrlTest, PaintsTheBackgroundAndTheText)
{
    InstallQtTextLayout();
    ctrl.m_crBackground = RGB(0xBD, 0xCB, 0xBD);
    Make(u"Wm");
    const QImage surface = SurfaceOf(&ctrl);
    // The engine is not a setting of the one control, so it is reset as soon as the surface has
    // been taken.
    SetTextLayoutEngine(nullptr);
    EXPECT_EQ(PixelOf(&ctrl, 250, 80), RGB(0xBD, 0xCB, 0xBD));
    // Counts the pixels that differ from the background, with the alpha byte masked off. Red and
    // blue are equal in this colour, so the constant is the same in Qt's order and in that of RGB.
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 2; x < 60; ++x)
            ink += (surface.pixel(x, y) & 0xFFFFFF) != 0xBDCBBD ? 1 : 0;
    EXPECT_GT(ink, 20) << "the element drew its text";
    EXPECT_GT(ctrl.BufferedPaints(), 0);
}

// ---- the clipboard

TEST_F(JvxTextImageCtrlTest, CopyWritesTheBlockAndUnicodeText)
{
    Make(u"ab\rcd");
    Place(5, 0, 5);
    SendKey(&ctrl, Qt::Key_C, Qt::ControlModifier);
    const UINT format = RegisterClipboardFormat(QString::fromLatin1(TextImageClipboardFormat));
    const QByteArray bytes = GetClipboardData(format);
    // The text and its 0 unit take 12 bytes and each of the two counts takes 4, which gives 2 * 5
    // + 10. A run takes 100, a key of 4 and a record of 96, and a paragraph takes 20, a key of 4
    // and a record of 16. The total is 160, with the run count at 12 and the paragraph count at
    // 116.
    ASSERT_EQ(bytes.size(), 2 * 5 + 10 + 100 + 20 * 2);
    auto at = [&](int offset)
    {
        std::int32_t v;
        std::memcpy(&v, bytes.constData() + offset, 4);
        return v;
    };
    EXPECT_EQ(std::memcmp(bytes.constData(), u"ab\rcd", 12), 0) << "the text and its 0 unit";
    EXPECT_EQ(at(12), 1) << "one run";
    EXPECT_EQ(at(16), 0) << "its key";
    EXPECT_EQ(at(20), 96) << "the record's size field";
    EXPECT_EQ(at(116), 2) << "two paragraphs";
    EXPECT_EQ(at(120), 0);
    EXPECT_EQ(at(124), 16);
    EXPECT_EQ(at(140), 2) << "the second paragraph begins at the mark";
    EXPECT_EQ(GetClipboardText(), QStringLiteral("ab\rcd"));
}

TEST_F(JvxTextImageCtrlTest, CopyOfALeftwardSelectionAndOfNothing)
{
    Make(u"abcdef");
    SetClipboardText(QStringLiteral("keep"));
    Place(3, 3, 3);
    SendKey(&ctrl, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), QStringLiteral("keep")) << "an empty selection copies nothing";
    // The start, 4, is above the end, 1, so the copy has to put the ends in order to get positions
    // 1 to 3.
    Place(1, 4, 1);
    SendKey(&ctrl, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), QStringLiteral("bcd"));
}

TEST_F(JvxTextImageCtrlTest, CopyFromAnElementWithoutParagraphs)
{
    Make(u"ab\rcd", MakeCom<PartialTextImage>(true, false));
    Place(5, 0, 5);
    SendKey(&ctrl, Qt::Key_C, Qt::ControlModifier);
    const QByteArray bytes =
        GetClipboardData(RegisterClipboardFormat(QString::fromLatin1(TextImageClipboardFormat)));
    auto block =
        ReadTextImageBlock(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->paragraphs.empty());
    // The 10 still includes the paragraph count, which is written as 0; only the entries of 20
    // bytes are absent.
    EXPECT_EQ(bytes.size(), 2 * 5 + 10 + 100);
}

TEST_F(JvxTextImageCtrlTest, PasteCases)
{
    struct Case
    {
        const char* name;
        bool privateBlock; // else plain Unicode text
        Sel at;
        std::u16string text;
        Sel after;
        LONG firstAlignment; // of the target's first paragraph afterwards
    };
    // The source: "XY" bold, its paragraph centred.
    const Case cases[] = {
        {"at the beginning", true, {0, 0, 0}, u"XYabcd\r", {2, 2, 2}, 1},
        {"inside", true, {2, 2, 2}, u"abXYcd\r", {4, 4, 4}, 0},
        {"over a selection", true, {1, 3, 1}, u"aXYd\r", {3, 3, 3}, 0},
        {"plain text", false, {2, 2, 2}, u"abXYcd\r", {4, 4, 4}, 0},
    };
    // Each case copies "XY" from a fresh source element and pastes it into a fresh target through
    // the same control.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!ctrl.IsWindow())
            Make(u"");
        auto source = MakeCom<TextImage>();
        source->InsertText(u"XY", 2);
        {
            auto bold = CharRecord(CFM_EFFECTS);
            const LONG effects = CFE_BOLD;
            std::memcpy(bold.data() + 8, &effects, 4);
            source->SetRangeFormat(0, 2, bold.data());
            source->SetParaFormat(0, 0, ParaRecord(1).data());
        }
        element = source;
        ctrl.SetTextImage(static_cast<ITextImage*>(source.Get()));
        // Selects the two characters without the closing mark.
        Place(2, 0, 2);
        SendKey(&ctrl, Qt::Key_C, Qt::ControlModifier);
        // Replaces what the copy put on the clipboard, so the paste finds plain text only and the
        // XY arrives without bold.
        if (!c.privateBlock)
            SetClipboardText(QStringLiteral("XY"));

        auto target = MakeCom<TextImage>();
        target->InsertText(u"abcd", 4);
        element = target;
        ctrl.SetTextImage(static_cast<ITextImage*>(target.Get()));
        Place(c.at.caret, c.at.start, c.at.end);
        SendKey(&ctrl, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(State(), c.after);
        EXPECT_EQ(emitted, (std::vector<Sel>{c.after}));
        // The source's centring, 1, reaches the target only when pasting at its very beginning;
        // elsewhere the first paragraph keeps its 0.
        EXPECT_EQ(Alignment(0), c.firstAlignment);
        // Finds the pasted text by its X in the expected string, for example at 1 in "aXYd".
        const LONG pasted = LONG(c.text.find(u'X'));
        EXPECT_EQ(Effects(pasted), c.privateBlock ? CFE_BOLD : 0);
    }
}
