/*
 * Tests an edit field whose drop button opens a slider popup, by dragging, clicking, typing and
 * keys. The fixture makes a button with the value 50 and the range 0 to 100 under a parent that
 * records messages. A change travels from the popup into the button's text and on to the parent,
 * and closing the popup sends one more message with the final value. Pointer positions are worked
 * out on the popup's track in screen coordinates and then mapped to the window that gets the
 * mouse.
 */
#include "shared/controls/SliderEdit.h"

#include "shared/window/testing/WindowTest.h"

#include <vector>

namespace
{
class SliderParent : public MessageRecorder
{
public:
    using MessageRecorder::MessageRecorder;
    /// The (message, value) pairs of the slider messages.
    std::vector<std::pair<UINT, int>> Slider() const
    {
        std::vector<std::pair<UINT, int>> out;
        for (const auto& m : Of({WM_SLIDER_VALUE, WM_SLIDER_CLOSED}))
            out.emplace_back(m.message, int(m.wParam));
        return out;
    }
};

class OutOfRangeButton : public wcSliderButton
{
public:
    using wcSliderButton::wcSliderButton;
    void OnValueOutOfRange() override { ++outOfRange; }
    int outOfRange = 0;
};

class SliderEditTest : public WindowTest
{
protected:
    SliderEditTest()
    {
        parent.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, Host(), 1);
        button.Create(0, 0, QStringLiteral("50"), WS_VISIBLE, RECT{20, 20, 120, 42}, &parent, 77);
        button.SetRange(0, 100, FALSE);
        ProcessEvents();
        // Creating the button and setting its range may already have sent messages; tests start
        // from an empty record.
        parent.messages.clear();
    }
    POINT ButtonCentre() const
    {
        RECT r = button.ButtonRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    /// The screen x of value `v` on the open popup's track.
    int ScreenXOf(int v) const
    {
        // Needs an open popup, since Popup() is null otherwise. The 100 matches the fixture's
        // range: on a 200-pixel track, value 70 lies 140 pixels after the inset.
        wcSliderPopup* p = button.Popup();
        POINT q{p->Inset() + MulDiv(v, p->TrackLength(), 100), 0};
        p->ClientToScreen(&q);
        return q.x;
    }

    SliderParent parent;
    OutOfRangeButton button;
};
} // namespace

TEST_F(SliderEditTest, DraggingFromTheDropButtonMovesTheValueAndTheReleaseCloses)
{
    PressMouse(&button, ButtonCentre());
    ASSERT_NE(button.Popup(), nullptr);
    EXPECT_EQ(button.DrawnState(), 1);
    // The thumb opens under the pointer.
    wcSliderPopup* popup = button.Popup();
    QPoint global = button.mapToGlobal(QPoint(ButtonCentre().x, 0));
    EXPECT_EQ(ScreenXOf(50), global.x());

    // The button keeps receiving the drag, so the track position of 70 is mapped from the screen
    // to the button's coordinates.
    const QPoint target = button.mapFromGlobal(QPoint(ScreenXOf(70), global.y()));
    MoveMouse(&button, POINT{target.x(), ButtonCentre().y}, Qt::LeftButton);
    EXPECT_EQ(popup->Value(), 70);
    ReleaseMouse(&button, POINT{target.x(), ButtonCentre().y});
    ProcessEvents();
    EXPECT_EQ(button.Popup(), nullptr);
    EXPECT_EQ(button.text(), "70");
    // Each change reaches the dialog twice (the text, then the popup's message); then the close.
    const auto messages = parent.Slider();
    // Moves on the way may add values, so the last three messages are compared and not the whole
    // list.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.back(), std::make_pair(WM_SLIDER_CLOSED, 70));
    EXPECT_EQ(messages[messages.size() - 2], std::make_pair(WM_SLIDER_VALUE, 70));
    EXPECT_EQ(messages[messages.size() - 3], std::make_pair(WM_SLIDER_VALUE, 70));
    EXPECT_EQ(parent.messages.back().lParam, 77);
    EXPECT_EQ(button.DrawnState(), 0);
}

TEST_F(SliderEditTest, APressWithoutMovingLeavesItOpenAClickInsideSetsAClickOutsideCloses)
{
    PressMouse(&button, ButtonCentre());
    ReleaseMouse(&button, ButtonCentre());
    ProcessEvents();
    wcSliderPopup* popup = button.Popup();
    ASSERT_NE(popup, nullptr);
    // A release without a drag switches the popup to keyboard mode instead of closing it.
    EXPECT_TRUE(popup->IsByKeyboard());

    QPoint inside = popup->mapFromGlobal(QPoint(ScreenXOf(30), popup->mapToGlobal(QPoint(0, 5)).y()));
    Click(popup, POINT{inside.x(), inside.y()});
    EXPECT_EQ(popup->Value(), 30);
    ASSERT_EQ(button.Popup(), popup); // still open
    EXPECT_EQ(button.text(), "30");

    AdvanceTime(1000);
    // The point is in the popup's own coordinates, so -30 lies outside it. The close reports the
    // value already set.
    PressMouse(popup, POINT{-30, -30});
    ProcessEvents();
    EXPECT_EQ(button.Popup(), nullptr);
    EXPECT_EQ(parent.Slider().back(), std::make_pair(WM_SLIDER_CLOSED, 30));
}

TEST_F(SliderEditTest, KeyboardOpeningStepsAndEscapeKeepsTheValue)
{
    button.setFocus();
    ProcessEvents();
    SendKey(&button, Qt::Key_Period, Qt::ControlModifier);
    wcSliderPopup* popup = button.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(::GetCapture(), popup);
    SendKey(popup, Qt::Key_Right);
    SendKey(popup, Qt::Key_Up);
    SendKey(popup, Qt::Key_Left);
    // Right and Up add one, Left takes one away: 50 + 1 + 1 - 1 = 51.
    EXPECT_EQ(popup->Value(), 51);
    SendKey(popup, Qt::Key_End);
    EXPECT_EQ(popup->Value(), 100);
    SendKey(popup, Qt::Key_Right); // at the end: nothing
    SendKey(popup, Qt::Key_Home);
    EXPECT_EQ(popup->Value(), 0);
    SendKey(popup, Qt::Key_Down);
    EXPECT_EQ(popup->Value(), 0);
    // Escape closes the popup but does not go back to the 50 it opened with.
    SendKey(popup, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(button.Popup(), nullptr);
    EXPECT_EQ(button.text(), "0");
    EXPECT_EQ(parent.Slider().back(), std::make_pair(WM_SLIDER_CLOSED, 0));
}

TEST_F(SliderEditTest, CheckValueAndTypedValues)
{
    struct Case
    {
        const char* text;
        // 0 is a number in range, 1 a number outside 0 to 100, 2 a text that is no number and 3 a
        // lone sign. Spaces around a number are accepted.
        int check;
    };
    const Case cases[] = {{"+", 3},    {"-", 3},   {"12%", 2}, {"abc", 2},
                          {" 42 ", 0}, {"101", 1}, {"-1", 1},  {"", 2}};
    for (const Case& c : cases)
    {
        button.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(button.CheckValue(), c.check) << c.text;
    }
    // ParseValue takes the leading number even though CheckValue rejects the text.
    EXPECT_EQ(button.ParseValue(QStringLiteral("12%")), 12);

    parent.messages.clear();
    button.outOfRange = 0;
    button.setText(QStringLiteral("150"));
    EXPECT_EQ(button.outOfRange, 1);
    // A value outside the range calls the hook and tells the parent nothing. The 30 below sends
    // one message, not two, as no popup is open.
    EXPECT_TRUE(parent.Slider().empty());
    button.setText(QStringLiteral("30"));
    EXPECT_EQ(parent.Slider(), (std::vector<std::pair<UINT, int>>{{WM_SLIDER_VALUE, 30}}));
    EXPECT_EQ(button.GetValue(), 30);
}

TEST_F(SliderEditTest, ButtonSide)
{
    RECT right = button.ButtonRect();
    EXPECT_GT(right.left, button.width() / 2);
    button.SetButtonSide(1);
    RECT left = button.ButtonRect();
    EXPECT_LT(left.right, button.width() / 2);
    button.ShowDropButton(FALSE);
    const RECT none = button.ButtonRect();
    EXPECT_TRUE(IsRectEmpty(&none) != FALSE);
    // Without a drop button the popup does not open, even when asked for in code.
    button.OpenPopup(100, true);
    EXPECT_EQ(button.Popup(), nullptr);
}
