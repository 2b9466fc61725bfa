// The text-image control as a host drives it: its properties and dual interface, assigning a
// text element, caret movement, selection, typing and deleting by keys and mouse with the
// events, the text size guard, the drawn text, persistence and the property pages.
#include "pixomer/tests/FakeImage.h"
#include "pixomer/tests/ModuleHost.h"
#include "platform/engine/MemoryStream.h"
#include "platform/engine/TextImage.h"
#include "platform/engine/TextLayout.h"
#include "shared/engine/qt/QtTextLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>

namespace pixomer::test
{
namespace
{
// Windows virtual-key codes, as WM_KEYDOWN carries them in its WPARAM.
constexpr LONG VK_BACK = 0x08;
constexpr LONG VK_END = 0x23;
constexpr LONG VK_HOME = 0x24;
constexpr LONG VK_LEFT = 0x25;
constexpr LONG VK_UP = 0x26;
constexpr LONG VK_RIGHT = 0x27;
constexpr LONG VK_DOWN = 0x28;
constexpr LONG VK_DELETE = 0x2E;

// Builds the 16-byte size record by hand: the unit in bytes 0 to 3, zeros in 4 to 7, and the value
// as a double in 8 to 15. GetTextSize fills the same layout.
void SetSize(jvxImage::ITextFormat* format, LONG unit, double value)
{
    BYTE record[16] = {};
    std::memcpy(record, &unit, 4);
    std::memcpy(record + 8, &value, 8);
    format->SetTextSize(record);
}

/// A text element of the text, laid out at 20 pixels: the engine's fixed-pitch layout (the
/// host installs no other here) makes every character 12 pixels wide and every line 24 high.
ComPtr<jvxImage::TextImage> MakeText(const std::u16string& text)
{
    auto element = MakeCom<jvxImage::TextImage>();
    element->InsertText(text.data(), LONG(text.size()));
    // The caret and both ends of the selection are set explicitly, so a test starts from 0
    // wherever the insertion left them.
    element->SetCaret(0);
    element->SetSelStart(0);
    element->SetSelEnd(0);
    SetSize(element.Get(), jvxImage::TextSizeAbsolute, 20);
    return element;
}

// A hosted control that already shows a text and has the focus. The events caused by this
// preparation are cleared, so a test sees only those of its own steps.
struct TextHost
{
    explicit TextHost(const std::u16string& text, LONG width = 200, LONG height = 40)
        : host(CLSID_TextImageCtrl, width, height), element(MakeText(text))
    {
        EXPECT_EQ(S_OK, Put(text::TextImage, Variant(static_cast<IDispatch*>(element.Get()))).hr);
        host.Message(WM_SETFOCUS, 0, 0);
        host.sink.Clear();
    }
    InvokeResult Get(DISPID id) { return GetProperty(host.dispatch.Get(), id); }
    InvokeResult Put(DISPID id, const Variant& v) { return PutProperty(host.dispatch.Get(), id, v); }
    // Fits only properties that return a LONG, since it reads lVal without looking at the type or
    // the result code.
    LONG Long(DISPID id) { return Get(id).value.lVal; }
    // Sets the selection and the caret independently through the properties, so a test can also
    // place the caret inside the selection, as with 2, 9, 5. Clearing the sink afterwards means
    // that SelChanges reports only what follows.
    void Select(LONG start, LONG end, LONG caret)
    {
        Put(text::SelStart, Variant(start));
        Put(text::SelEnd, Variant(end));
        Put(text::Caret, Variant(caret));
        host.sink.Clear();
    }
    // A key message does not say which modifiers are down, so the held keys are given to the site
    // for the length of the message and cleared after it. Only WM_KEYDOWN is sent; typed
    // characters need a WM_CHAR of their own.
    void Key(LONG key, std::vector<LONG> held = {})
    {
        host.site.keysDown = std::move(held);
        host.Message(WM_KEYDOWN, WPARAM(key), 1);
        host.site.keysDown = {};
    }
    std::u16string Text()
    {
        LONG n = 0;
        element->GetLength(&n);
        // The caller owns the returned string and frees it after copying; a null string counts as
        // an empty text.
        BSTR text = nullptr;
        element->GetText(0, n - 1, &text);
        std::u16string out(text ? text : u"");
        SysFreeString(text);
        return out;
    }
    /// The SelChange events as (caret, start, end).
    std::vector<std::array<LONG, 3>> SelChanges()
    {
        std::vector<std::array<LONG, 3>> out;
        for (const FiredEvent& e : host.sink.events)
            if (e.id == text::SelChange)
                out.push_back({e.args[0].lVal, e.args[1].lVal, e.args[2].lVal});
        return out;
    }

    HostedControl host;
    ComPtr<jvxImage::TextImage> element;
};

/// The host's Qt text layout, with the application object its fonts need.
void InstallHostTextLayout()
{
    // QGuiApplication keeps referring to argc and argv for as long as it lives, so they must be
    // static.
    static int argc = 1;
    static char name[] = "pixomer_tests";
    static char* argv[] = {name, nullptr};
    // A process can have only one application object, so an existing one is used. One created here
    // is kept until the process ends, because several tests need it.
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    // This replaces the fixed-pitch layout for the whole process. A test that calls this function
    // has to reset the engine at its end, or later tests lose their 12 by 24 pixel characters.
    jvxImage::InstallQtTextLayout();
}
} // namespace

TEST(PixomerTextImage, ANewControlAndItsInterfaces)
{
    HostedControl host(CLSID_TextImageCtrl, 100, 30);
    IDispatch* d = host.dispatch.Get();
    for (DISPID id : {text::Caret, text::SelStart, text::SelEnd, text::SelStyle})
        EXPECT_EQ(0, GetProperty(d, id).value.lVal) << id;
    // Without a text the property still has the type VT_DISPATCH, with a null pointer in it.
    InvokeResult shown = GetProperty(d, text::TextImage);
    EXPECT_EQ(VT_DISPATCH, shown.value.vt);
    EXPECT_EQ(nullptr, shown.value.pdispVal);
    // Without a text element these assignments succeed but are not kept: the caret reads 0 again
    // below.
    EXPECT_EQ(S_OK, PutProperty(d, text::Caret, Variant(LONG(5))).hr);
    EXPECT_EQ(S_OK, PutProperty(d, text::SelStart, Variant(LONG(2))).hr);
    // ScrollBars and DisableNoScroll likewise accept a value and go on reading as 0 and false.
    EXPECT_EQ(S_OK, PutProperty(d, text::ScrollBars, Variant(LONG(3))).hr);
    EXPECT_EQ(0, GetProperty(d, text::ScrollBars).value.lVal);
    EXPECT_EQ(S_OK, PutProperty(d, text::DisableNoScroll, Variant(true)).hr);
    EXPECT_EQ(VARIANT_FALSE, GetProperty(d, text::DisableNoScroll).value.boolVal);
    EXPECT_EQ(S_OK, CallMethod(d, text::AboutBox).hr);

    auto dual = host.control.As<ITextImageCtrl2>();
    ASSERT_TRUE(dual);
    // The dual interface answers E_NOTIMPL although the same method succeeds through Invoke above;
    // a host can see the difference.
    EXPECT_EQ(E_NOTIMPL, dual->AboutBox());
    // Starts at 7 so that the 0 expected below must have been written by the getter.
    LONG value = 7;
    EXPECT_EQ(S_OK, dual->get_Caret(&value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(S_OK, dual->put_BackColor(0x00336699));
    EXPECT_EQ(S_OK, dual->get_BackColor(&value));
    EXPECT_EQ(0x00336699, value);
    EXPECT_TRUE(host.control.As<ITextImageCtrl>());

    std::u16string name = u"SelStyle";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(S_OK, host.dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
    EXPECT_EQ(text::SelStyle, id);

    // The count goes in as the room in the array and comes back as the number of pages.
    ULONG count = 2;
    CLSID pages[2] = {};
    ASSERT_EQ(S_OK, host.control->GetPages(&count, pages));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(CLSID_TextImagePropPage, pages[0]);
    EXPECT_EQ(CLSID_StockColorPage, pages[1]);
    auto page = Create(pages[0]).As<IPixomerPropertyPage>();
    LONG controlId = 0;
    RECT rect{};
    BSTR textOfPage = nullptr;
    ASSERT_EQ(S_OK, page->GetControl(0, &controlId, &rect, &textOfPage));
    EXPECT_EQ(
        std::u16string(u"TODO: Place controls to manipulate properties of RichText Control on this dialog."),
        std::u16string(textOfPage));
    SysFreeString(textOfPage);
}

TEST(PixomerTextImage, AssigningATextKeepsTheCaretAtAnEndOfTheSelection)
{
    HostedControl host(CLSID_TextImageCtrl, 200, 40);
    // The first three numbers are set on the element before it is assigned, the last three are
    // what the control must report afterwards. An element brings its own caret and selection, and
    // assigning it may correct them.
    const struct
    {
        LONG caret, start, end;
        LONG expectCaret, expectStart, expectEnd;
    } cases[] = {
        {3, 5, 9, 9, 5, 9}, // at neither end of a selection: to its end
        {7, 2, 2, 7, 7, 7}, // away from an empty selection: the selection follows
        {5, 5, 9, 5, 5, 9}, // at an end: unchanged
    };
    for (const auto& c : cases)
    {
        auto element = MakeText(u"hello world");
        element->SetCaret(c.caret);
        element->SetSelStart(c.start);
        element->SetSelEnd(c.end);
        ASSERT_EQ(S_OK, PutProperty(host.dispatch.Get(), text::TextImage,
                                    Variant(static_cast<IDispatch*>(element.Get())))
                            .hr);
        EXPECT_EQ(c.expectCaret, GetProperty(host.dispatch.Get(), text::Caret).value.lVal);
        EXPECT_EQ(c.expectStart, GetProperty(host.dispatch.Get(), text::SelStart).value.lVal);
        EXPECT_EQ(c.expectEnd, GetProperty(host.dispatch.Get(), text::SelEnd).value.lVal);
    }
    EXPECT_TRUE(host.sink.events.empty());

    // Something that is no text element is refused and leaves none.
    auto image = MakeCom<FakeImage>();
    // The failure arrives in two layers: Invoke returns DISP_E_EXCEPTION, and the cause,
    // E_NOINTERFACE, is in the exception's scode. The element from the last case is gone
    // afterwards as well.
    InvokeResult refused =
        PutProperty(host.dispatch.Get(), text::TextImage, Variant(image.As<IUnknown>().Get()));
    EXPECT_EQ(DISP_E_EXCEPTION, refused.hr);
    EXPECT_EQ(E_NOINTERFACE, refused.scode);
    EXPECT_EQ(nullptr, GetProperty(host.dispatch.Get(), text::TextImage).value.pdispVal);
}

TEST(PixomerTextImage, KeysMoveTheCaretAndTheSelectionWithTheirEvents)
{
    using Changes = std::vector<std::array<LONG, 3>>;
    TextHost t(u"abcdefghij"); // L = 11: the caret runs from 0 to 10

    // At either end of the text an arrow key that cannot move the caret fires no SelChange.
    t.Select(10, 10, 10);
    t.Key(VK_RIGHT);
    EXPECT_EQ(10, t.Long(text::Caret));
    EXPECT_TRUE(t.SelChanges().empty());
    t.Select(0, 0, 0);
    t.Key(VK_LEFT);
    EXPECT_TRUE(t.SelChanges().empty());

    // Shift+Right from an empty selection at 3 leaves 3 as the fixed end and moves the caret to 4,
    // so the event reports caret 4 and selection 3 to 4.
    t.Select(3, 3, 3);
    t.Key(VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ((Changes{{4, 3, 4}}), t.SelChanges());
    EXPECT_EQ(4, t.Long(text::Caret));
    // Going back shrinks the selection to nothing at 3. The control must still ask for a repaint,
    // or the old highlight would stay on the screen.
    const int before = t.host.site.invalidations;
    t.Key(VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(3, t.Long(text::SelStart));
    EXPECT_EQ(3, t.Long(text::SelEnd));
    EXPECT_EQ(3, t.Long(text::Caret));
    EXPECT_GT(t.host.site.invalidations, before);

    // The caret is at the start of the selection, so 9 is the fixed end and the start moves from 5
    // to 4.
    t.Select(5, 9, 5);
    t.Key(VK_LEFT, {VK_SHIFT});
    EXPECT_EQ(4, t.Long(text::SelStart));
    EXPECT_EQ(9, t.Long(text::SelEnd));
    EXPECT_EQ(4, t.Long(text::Caret));

    // A caret inside the selection is at neither end, so there is no fixed end to extend from: the
    // old selection is dropped and a new one grows from the caret, 5 to 6.
    t.Select(2, 9, 5);
    t.Key(VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ(5, t.Long(text::SelStart));
    EXPECT_EQ(6, t.Long(text::SelEnd));
    EXPECT_EQ(6, t.Long(text::Caret));

    // With a single line, the end of the text and the end of the line are the same place, so
    // Ctrl+End and End both give 10, and both forms of Home give 0.
    t.Key(VK_END, {VK_CONTROL});
    EXPECT_EQ(10, t.Long(text::Caret));
    t.Key(VK_HOME, {VK_CONTROL});
    EXPECT_EQ(0, t.Long(text::Caret));
    t.Key(VK_END);
    EXPECT_EQ(10, t.Long(text::Caret));
    t.Key(VK_HOME);
    EXPECT_EQ(0, t.Long(text::Caret));

    // One line: Up and Down do nothing.
    t.host.sink.Clear();
    t.Key(VK_UP);
    t.Key(VK_DOWN);
    EXPECT_TRUE(t.SelChanges().empty());

    // Setting the caret changes no selection and fires nothing.
    t.Select(2, 2, 2);
    t.Put(text::Caret, Variant(LONG(6)));
    EXPECT_EQ(2, t.Long(text::SelStart));
    EXPECT_TRUE(t.host.sink.events.empty());
}

TEST(PixomerTextImage, TypingAndDeletingReplaceTheSelection)
{
    using Changes = std::vector<std::array<LONG, 3>>;
    TextHost t(u"abcdefghij");
    // Selects "cdef". The typed X takes its place at 2, and the caret and the empty selection end
    // up behind it, at 3.
    t.Select(2, 6, 6);
    t.host.Message(WM_CHAR, WPARAM(u'X'), 1);
    EXPECT_EQ(u"abXghij", t.Text());
    EXPECT_EQ((Changes{{3, 3, 3}}), t.SelChanges());

    // Backspace at the start deletes nothing but still fires SelChange, unlike an arrow key that
    // cannot move.
    t.Select(0, 0, 0);
    t.Key(VK_BACK);
    EXPECT_EQ(u"abXghij", t.Text());
    EXPECT_EQ((Changes{{0, 0, 0}}), t.SelChanges());

    // Delete removes the character after the caret, the "b" at 1. Backspace from 3 then removes
    // the "g" before the caret and moves it to 2.
    t.Select(1, 1, 1);
    t.Key(VK_DELETE);
    EXPECT_EQ(u"aXghij", t.Text());
    t.Select(3, 3, 3);
    t.Key(VK_BACK);
    EXPECT_EQ(u"aXhij", t.Text());
    EXPECT_EQ((Changes{{2, 2, 2}}), t.SelChanges());
    // Return is typed like any character.
    t.host.Message(WM_CHAR, WPARAM(13), 1);
    EXPECT_EQ(u"aX\rhij", t.Text());
}

TEST(PixomerTextImage, TheHostsKeyHandlersCanSuppressOrChangeKeys)
{
    TextHost t(u"abcdef");
    t.Select(2, 2, 2);
    // The key code is passed by reference, and the control goes on with whatever the handler
    // leaves in it. Left becomes Right, so the caret goes from 2 to 3 and not to 1; a 0 makes the
    // control drop the key, so neither Delete nor the typed Q changes the text.
    t.host.sink.handler = [](DISPID id, std::vector<VARIANT*>& args)
    {
        if (id == text::KeyDown && *args[0]->piVal == VK_LEFT)
            *args[0]->piVal = VK_RIGHT;
        if (id == text::KeyDown && *args[0]->piVal == VK_DELETE)
            *args[0]->piVal = 0;
        if (id == text::KeyPress)
            *args[0]->piVal = 0;
    };
    t.Key(VK_LEFT);
    EXPECT_EQ(3, t.Long(text::Caret));
    t.Key(VK_DELETE);
    t.host.Message(WM_CHAR, WPARAM(u'Q'), 1);
    EXPECT_EQ(u"abcdef", t.Text());
    ASSERT_FALSE(t.host.sink.events.empty());
    EXPECT_EQ(text::KeyDown, t.host.sink.events[0].id);
    // No modifier was held, so the second argument of KeyDown is 0.
    EXPECT_EQ(0, t.host.sink.events[0].args[1].iVal);
}

TEST(PixomerTextImage, TheMouseSetsTheCaretAndDraggingSelects)
{
    TextHost t(u"abcdefghij");
    // Characters are 12 pixels wide: the right half of "d" (36 to 48) puts the caret after it.
    t.host.Click(44, 10);
    EXPECT_EQ(4, t.Long(text::Caret));
    // 39 lies left of the middle of "d", which is at 42, so the caret goes before it, to 3.
    t.host.Click(39, 10);
    EXPECT_EQ(3, t.Long(text::Caret));
    // Pressing at 13, in the left half of "b", fixes one end at 1; dragging to 62, in the left
    // half of "f", brings the other to 5.
    t.host.Down(13, 10);
    t.host.Move(62, 10);
    t.host.Up(62, 10);
    EXPECT_EQ(1, t.Long(text::SelStart));
    EXPECT_EQ(5, t.Long(text::SelEnd));
    EXPECT_EQ(text::MouseDown, t.host.sink.events.front().id);
    // Shift+click extends.
    t.host.Click(100, 10, MK_SHIFT);
    // The fixed end stays at 1. 100 is in the left half of "i", which spans 96 to 108, so the
    // other end moves from 5 to 8.
    EXPECT_EQ(1, t.Long(text::SelStart));
    EXPECT_EQ(8, t.Long(text::SelEnd));
}

TEST(PixomerTextImage, TheSystemCaretFollowsTheCaretWhileTheControlHasFocus)
{
    TextHost t(u"abcdef");
    // TextHost has already given the control the focus, so the caret is visible from the start and
    // as high as a line.
    EXPECT_TRUE(t.host.site.caretShown);
    EXPECT_EQ(24, t.host.site.caretSize.cy);
    t.Key(VK_RIGHT);
    t.Key(VK_RIGHT);
    // Two characters of 12 pixels each put the caret at 24.
    EXPECT_EQ(24, t.host.site.caret.x);
    EXPECT_EQ(0, t.host.site.caret.y);
    t.host.Message(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(t.host.site.caretShown);
    t.host.site.mouse = POINT{5, 5};
    t.host.Message(WM_SETCURSOR, 0, HTCLIENT);
    EXPECT_EQ(32513, t.host.site.cursor);
    LRESULT code = 0;
    EXPECT_EQ(S_OK, t.host.control->OnWindowMessage(WM_GETDLGCODE, 0, 0, &code));
    EXPECT_EQ(0x81, code);
}

TEST(PixomerTextImage, ATextSizeRelativeToTheFrameIsMeasuredInPixelsAndRestored)
{
    TextHost t(u"abcdef", 200, 40);
    // The size is changed on the element behind the control's back. Losing and regaining the focus
    // makes the control set up its caret again with the new size.
    SetSize(t.element.Get(), jvxImage::TextSizeFrameFraction, 0.5);
    t.host.Message(WM_KILLFOCUS, 0, 0);
    t.host.Message(WM_SETFOCUS, 0, 0);
    // 0.5 of 40 pixels: 20 pixels, characters 12 wide and lines 24 high.
    EXPECT_EQ(24, t.host.site.caretSize.cy);
    t.Key(VK_RIGHT);
    EXPECT_EQ(12, t.host.site.caret.x);
    t.host.site.Paint(t.host.control.Get());
    // After measuring and painting, the element must still hold the fraction. If the pixel size
    // were left in it, the text would no longer follow the height of its frame.
    BYTE record[16] = {};
    t.element->GetTextSize(record);
    LONG unit = 0;
    double value = 0;
    std::memcpy(&unit, record, 4);
    std::memcpy(&value, record + 8, 8);
    EXPECT_EQ(jvxImage::TextSizeFrameFraction, unit);
    EXPECT_EQ(0.5, value);
}

TEST(PixomerTextImage, PersistenceKeepsTheStockPropertiesButNotTheText)
{
    // Lives outside the block below, so the saved bytes outlast the first control and are loaded
    // into a new one.
    auto saved = MakeCom<jvxImage::MemoryStream>();
    {
        TextHost t(u"abc");
        t.Put(text::BackColor, Variant(LONG(0x00123456)));
        ASSERT_EQ(S_OK, t.host.control->Save(saved.Get(), TRUE));
    }
    // The version is read from bytes 4 to 7, so at least eight bytes must be there.
    ASSERT_GE(saved->bytes.size(), 8u);
    DWORD version = 0;
    std::memcpy(&version, saved->bytes.data() + 4, 4);
    EXPECT_EQ(0x00010000u, version);
    // Saving leaves the position behind the written data; loading has to start from the beginning.
    saved->pos = 0;
    TestSite site(50, 20);
    auto control = Create(CLSID_TextImageCtrl).As<IPixomerControl>();
    control->SetClientSite(&site);
    ASSERT_EQ(S_OK, control->Load(saved.Get()));
    auto dispatch = control.As<IDispatch>();
    EXPECT_EQ(0x00123456, GetProperty(dispatch.Get(), text::BackColor).value.lVal);
    EXPECT_EQ(nullptr, GetProperty(dispatch.Get(), text::TextImage).value.pdispVal);
    // No HostedControl wraps this control, so the test closes it and takes the site away itself
    // while the site still exists.
    control->Close(0);
    control->SetClientSite(nullptr);
}

TEST(PixomerTextImage, WithoutATextNothingIsPaintedAndTheTextIsDrawnWhereTheEngineLaysItOut)
{
    HostedControl empty(CLSID_TextImageCtrl, 40, 20);
    // A marker colour fills the buffer first; finding it again after Paint shows that the control
    // did not even draw its background.
    std::fill(empty.site.buffer.begin(), empty.site.buffer.end(), 0xFF123456u);
    empty.site.Paint(empty.control.Get());
    EXPECT_EQ(0xFF123456u, empty.site.Pixel(10, 10));

    // The drawing needs the host's Qt text layout and an application object for its fonts.
    InstallHostTextLayout();
    {
        TextHost t(u"Hello", 120, 40);
        t.Put(text::BackColor, Variant(LONG(0x00FFFFFF)));
        t.host.site.Paint(t.host.control.Get());
        // The same element drawn by the engine into the same place.
        QImage expected(120, 40, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            // The painter lives in a block of its own, so it has finished with the image before
            // the pixels are read.
            QPainter painter(&expected);
            CompositeMapping m;
            // The frame covers the whole control: 60, 20 is the middle of its 120 by 40 pixels.
            m.frame = jvxImage::TJvxFrame{0, 60, 20, 120, 40, 0};
            m.origin = MappingVector{0, 0, 0, 0};
            const ClippedMapping clipped(m, RECT{0, 0, 120, 40});
            const OptionalFrame parent(m.frame);
            t.element->Draw(&painter, &clipped, &m.frame, &parent, 0);
        }
        // Two blank pictures would also be equal, so the test counts the pixels that are not white
        // as well as those that differ from the engine's own drawing.
        int ink = 0, differing = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
            {
                const uint32_t pixel = t.host.site.Pixel(x, y);
                ink += pixel != 0xFFFFFFFFu;
                // The expected pixel is made opaque, so only its colour can cause a difference.
                differing += pixel != (expected.pixel(x, y) | 0xFF000000u);
            }
        EXPECT_GT(ink, 50);
        EXPECT_EQ(0, differing);
        // Wraps the site's buffer without copying it, 480 being the bytes of a row of 120 pixels,
        // and saves a picture to look at. No check depends on it.
        QImage(reinterpret_cast<const uchar*>(t.host.site.buffer.data()), 120, 40, 480, QImage::Format_RGB32)
            .save(QString(PIXOMER_SHOT_DIR) + "/pixomer-text.png");
    }
    // Gives up the Qt layout again, since the other tests count on the fixed character sizes.
    jvxImage::SetTextLayoutEngine(nullptr);
}

TEST(PixomerTextImage, TheSelectionStyleIsTheTextObjectsAndDrawsNoneAnInvertedRectangleOrAnInvertedBorder)
{
    InstallHostTextLayout();
    {
        TextHost t(u"Hello", 120, 40);
        t.Put(text::BackColor, Variant(LONG(0x00FFFFFF)));
        t.Select(1, 4, 4);
        // Sets a style, checks that the element itself keeps it and that the property reads it
        // back, then paints and returns a copy of the buffer, so the next call cannot overwrite an
        // earlier picture.
        const auto paint = [&t](LONG style)
        {
            EXPECT_EQ(S_OK, t.Put(text::SelStyle, Variant(style)).hr);
            LONG kept = -1;
            t.element->GetSelStyle(&kept);
            EXPECT_EQ(style, kept);
            EXPECT_EQ(style, t.Long(text::SelStyle));
            t.host.site.Paint(t.host.control.Get());
            return t.host.site.buffer;
        };
        const std::vector<uint32_t> none = paint(0);
        const std::vector<uint32_t> rect = paint(1);
        const std::vector<uint32_t> border = paint(2);
        // An empty selection must look the same as style 0 even with the rectangle style set. The
        // caret has moved from 4 to 2 as well, so the painted picture may not depend on its place
        // either.
        t.Select(2, 2, 2);
        const std::vector<uint32_t> unselected = paint(1);
        EXPECT_EQ(none, unselected);

        // Each style changes pixels only by inverting them; the border inverts fewer than the
        // rectangle, all of them where the rectangle inverts too.
        int inverted = 0, framed = 0, outside = 0;
        for (size_t i = 0; i < none.size(); ++i)
        {
            // Flips the three colour bytes and keeps the top one: white 0xFFFFFFFF becomes black
            // 0xFF000000.
            const uint32_t flipped = none[i] ^ 0x00FFFFFFu;
            EXPECT_TRUE(rect[i] == none[i] || rect[i] == flipped) << i;
            EXPECT_TRUE(border[i] == none[i] || border[i] == flipped) << i;
            inverted += rect[i] != none[i];
            framed += border[i] != none[i];
            // Counts pixels that the border inverts and the rectangle does not; there may be none.
            outside += border[i] != none[i] && rect[i] == none[i];
        }
        // The lower limits keep the comparisons from passing when a style draws nothing at all.
        EXPECT_GT(inverted, 200);
        EXPECT_GT(framed, 40);
        EXPECT_LT(framed, inverted);
        EXPECT_EQ(0, outside);
    }
    jvxImage::SetTextLayoutEngine(nullptr);
}
} // namespace pixomer::test
