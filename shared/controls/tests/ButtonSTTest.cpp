/*
 * Drives a real button inside a recording parent window and checks what it paints and what it
 * sends. Painting is judged by single pixels: the top-left one for the border, the middle of the
 * picture for the chosen slot. Input goes in as mouse, key and window messages, and the resulting
 * commands and menu notifications are read from the parent's list in the order they came. Popup
 * menus and opened documents go through the fixture's `ui` object, which supplies the menu's
 * answer and records the calls. Tests that click in a loop let the double-click time pass between
 * rounds.
 */
#include "shared/controls/ButtonST.h"

#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QImage>

#include <vector>

namespace
{
/// The button's parent: lists the commands and menu notifications it gets, in order.
class ButtonParent : public Wnd
{
public:
    struct Event
    {
        UINT message;
        // A click arrives with a notification code of 0 in the high word (BN_CLICKED), so the
        // whole wParam equals the button's id.
        int value; // WM_COMMAND: the wParam; WM_NOTIFY: the code
        UINT command;
        friend bool operator==(const Event& a, const Event& b)
        {
            return a.message == b.message && a.value == b.value && a.command == b.command;
        }
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            events.push_back(Event{message, int(wParam), 0});
        else if (message == WM_NOTIFY)
        {
            // The cast holds because the menu notifications are the WM_NOTIFY messages this parent
            // expects; a control that sends another record would need a check of the code first.
            const auto* record = reinterpret_cast<const NMBUTTONSTMENU*>(lParam);
            events.push_back(Event{message, int(record->hdr.code), record->command});
            return 0;
        }
        return Wnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Event> events;
};

// Must equal the qRgb value written into the picture's left column, otherwise that column is drawn
// as an ordinary colour.
constexpr COLORREF Magenta = RGB(254, 0, 255);
constexpr int ButtonId = 1300;

/// A 10 x 10 red picture with a magenta (transparent) left column.
QImage RedPicture()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 0; y < 10; ++y)
        image.setPixel(0, y, qRgb(254, 0, 255));
    return image;
}

class ButtonSTTest : public WindowTest
{
protected:
    // Creates a button of 60 x 30 pixels, so a 10 x 10 picture starts at x = 25, y = 10.
    // ASSERT_TRUE needs a void function and leaves just Make when it fails, not the calling test.
    void Make(DWORD style = BS_PUSHBUTTON, const QString& text = QString())
    {
        ASSERT_TRUE(
            parent.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, Host(), 1));
        ASSERT_TRUE(button.Create(QString(), text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                                  RECT{10, 10, 70, 40}, &parent, ButtonId));
    }
    /// The pixel at the picture's centre (the picture is centred in a button without text).
    COLORREF PictureCentre() { return PixelOf(&button, 30 + 1, 15); }

    // Declared before the button so that it is destroyed after it; the child must not outlive its
    // parent window.
    ButtonParent parent;
    CButtonST button;
};
} // namespace

TEST_F(ButtonSTTest, FlatBorderFollowsHoverAndPress)
{
    struct Case
    {
        bool drawBorder;
        COLORREF rest, hover, pressed; // the top-left pixel
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const Case cases[] = {
        {false, face, face, face},
        {true, face, GetSysColor(COLOR_BTNHILIGHT), GetSysColor(COLOR_BTNSHADOW)},
    };
    Make();
    for (const Case& c : cases)
    {
        button.SetDrawBorder(c.drawBorder);
        // The mouse is still over the button from the round before, so it has to leave before the
        // pixel at rest can be read.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        EXPECT_EQ(PixelOf(&button, 0, 0), c.rest);
        MoveMouse(&button, POINT{20, 15});
        EXPECT_TRUE(button.IsHovered());
        EXPECT_EQ(PixelOf(&button, 0, 0), c.hover);
        PressMouse(&button, POINT{20, 15});
        EXPECT_EQ(PixelOf(&button, 0, 0), c.pressed);
        ReleaseMouse(&button, POINT{20, 15});
        // Without this pause the next round's press at the same point could count as the second
        // half of a double click.
        AdvanceTime(int(GetDoubleClickTime()) + 1);
    }
}

TEST_F(ButtonSTTest, GreyOutPictureAtRestColourUnderTheMouse)
{
    Make();
    // The -2 asks for an out picture derived as grey from the given one; 0 is the result for
    // success. Pure red becomes a grey of 76 at rest (0.299 * 255 = 76.2).
    ASSERT_EQ(button.SetBitmaps(RedPicture(), Magenta, -2), 0u);
    const COLORREF grey = ButtonST::DerivePixel(RGB(255, 0, 0), ButtonST::Derived::Grey);
    EXPECT_EQ(PictureCentre(), grey);
    MoveMouse(&button, POINT{20, 15});
    EXPECT_EQ(PictureCentre(), RGB(255, 0, 0));
    // The transparent column shows the background.
    const int left = (60 - 10) / 2;
    EXPECT_EQ(PixelOf(&button, left, 15), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelOf(&button, left + 1, 15), RGB(255, 0, 0));
}

TEST_F(ButtonSTTest, DisabledShowsLightGreyPicture)
{
    Make();
    button.SetBitmaps(RedPicture(), Magenta);
    button.EnableWindow(FALSE);
    EXPECT_EQ(PictureCentre(), ButtonST::DerivePixel(RGB(255, 0, 0), ButtonST::Derived::LightGrey));
}

TEST_F(ButtonSTTest, DefaultPushButtonStyle)
{
    Make(BS_DEFPUSHBUTTON);
    EXPECT_TRUE(button.IsDefault());
    EXPECT_TRUE(button.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
    // The flat look is switched off so that the frame is drawn: a default button has a black outer
    // line at the corner, and after BM_SETSTYLE the corner shows the raised edge's highlight
    // instead.
    button.SetFlat(false);
    EXPECT_EQ(PixelOf(&button, 0, 0), RGB(0, 0, 0));
    button.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_TRUE(button.SendMessage(WM_GETDLGCODE) & DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(PixelOf(&button, 0, 0), GetSysColor(COLOR_BTNHILIGHT));
}

TEST_F(ButtonSTTest, MenuNotificationsAroundTheChoice)
{
    using E = ButtonParent::Event;
    struct Case
    {
        UINT answer;
        std::vector<E> events;
    };
    // With a choice the parent hears -100, then -101 and -102 with the command, then the
    // WM_COMMAND itself. An answer of 0 means nothing was picked: -101 still comes, with command
    // 0, but neither -102 nor a command follows.
    const Case cases[] = {
        {4711,
         {E{WM_NOTIFY, -100, 0}, E{WM_NOTIFY, -101, 4711}, E{WM_NOTIFY, -102, 4711}, E{WM_COMMAND, 4711, 0}}},
        {0, {E{WM_NOTIFY, -100, 0}, E{WM_NOTIFY, -101, 0}}},
    };
    Make();
    button.SetMenu(
        {MenuItem::Popup(QStringLiteral("Menu"), {MenuItem::Command(4711, QStringLiteral("&Apply"))})},
        nullptr);
    for (const Case& c : cases)
    {
        parent.events.clear();
        ui.ExpectPopupMenu(c.answer);
        Click(&button, POINT{20, 15});
        ProcessEvents();
        EXPECT_EQ(parent.events, c.events);
        ASSERT_FALSE(ui.CallsOf(QStringLiteral("PopupMenu")).empty());
        EXPECT_EQ(ui.CallsOf(QStringLiteral("PopupMenu")).back().menu.size(), 1u)
            << "the first popup's items";
        AdvanceTime(int(GetDoubleClickTime()) + 1);
    }
}

// The second press of a fast pair must count as a full click, or quick clicking would lose every
// other command.
TEST_F(ButtonSTTest, DoubleClickIsTwoClicks)
{
    Make();
    DoubleClick(&button, POINT{20, 15});
    EXPECT_EQ(parent.events,
              (std::vector<ButtonParent::Event>{{WM_COMMAND, ButtonId, 0}, {WM_COMMAND, ButtonId, 0}}));
}

TEST_F(ButtonSTTest, AutoRepeatWhileHeld)
{
    Make();
    button.SetAutoRepeat(true, 400, 100);
    PressMouse(&button, POINT{20, 15});
    EXPECT_EQ(parent.events.size(), 1u) << "at once";
    // The first repeat comes 400 ms after the press, the next ones every 100 ms: commands at 0,
    // 400, 500 and 600 make four. The release would normally send one more, which must not happen
    // after a press that has already sent its own.
    AdvanceTime(399);
    EXPECT_EQ(parent.events.size(), 1u);
    AdvanceTime(1);
    EXPECT_EQ(parent.events.size(), 2u);
    AdvanceTime(200);
    EXPECT_EQ(parent.events.size(), 4u);
    ReleaseMouse(&button, POINT{20, 15});
    AdvanceTime(500);
    EXPECT_EQ(parent.events.size(), 4u) << "the release stops it, and its click is swallowed";
}

TEST_F(ButtonSTTest, CheckBoxTogglesOnClick)
{
    Make(BS_AUTOCHECKBOX);
    EXPECT_TRUE(button.IsCheckBox());
    button.SetToggleOnClick(true);
    Click(&button, POINT{20, 15});
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), 1);
    // The indeterminate state is stored as ticked. Setting the state by message tells the parent
    // nothing, so the one event counted below is the click.
    button.SendMessage(BM_SETCHECK, BST_INDETERMINATE);
    EXPECT_EQ(button.GetCheck(), 1);
    button.SendMessage(BM_SETCHECK, BST_UNCHECKED);
    EXPECT_EQ(button.GetCheck(), 0);
    EXPECT_EQ(parent.events.size(), 1u) << "the parent still hears the click";
}

TEST_F(ButtonSTTest, LinkOpensThroughTheDesktop)
{
    Make();
    button.SetURL(QStringLiteral("https://example.org/manual.pdf"));
    SendKey(&button, Qt::Key_Space);
    const auto calls = ui.CallsOf(QStringLiteral("OpenDocument"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, QStringLiteral("https://example.org/manual.pdf"));
}

TEST_F(ButtonSTTest, TooltipTextAndActivation)
{
    Make();
    button.SetTooltipText(QStringLiteral("Rotate left"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Rotate left"));
    button.ActivateTooltip(false);
    EXPECT_TRUE(button.toolTip().isEmpty());
    // A null picture is refused with a nonzero result and leaves the slot empty.
    EXPECT_EQ(button.SetBitmaps(QImage(), Magenta), 1u);
    EXPECT_FALSE(button.HasPicture(ButtonST::SlotIn));
}
