/*
 * Drives a live colour picker with clicks, keys and mouse moves, and compares what its owner hears
 * with expected code lists. Make creates the picker and points its notifications at PickerOwner;
 * Open clicks it and hands back the popup, which then receives the input directly. The popup's
 * outcome travels through the picker to the owner, where code and colour pile up in one list.
 * Tests with several rounds on one picker therefore end each round by closing the popup and
 * running the event loop before they open it again.
 */
#include "shared/controls/ColourPicker.h"
#include "shared/controls/ColourPopup.h"

#include "shared/window/DataExchange.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QDialog>

#include <utility>
#include <vector>

using namespace ColourPopup;

namespace
{
/// An owner that lists the picker's notifications with their colours.
class PickerOwner : public Wnd
{
public:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        // The code and the colour are copied out here, so the list doesn't depend on the record
        // after the call.
        const auto* record = reinterpret_cast<const NMCOLOURPICKER*>(lParam);
        got.emplace_back(int(record->hdr.code), record->clr);
        return TRUE;
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& [code, colour] : got)
            codes.push_back(code);
        return codes;
    }
    // Holds the notifications in order of arrival. A test that opens the popup again must clear it
    // first if it compares the codes again.
    std::vector<std::pair<int, COLORREF>> got;
};

class ColourPickerTest : public WindowTest
{
protected:
    // The owner is set separately from the parent, so notifications reach the recording object
    // even when the picker sits in a dialog. A failed Create leaves only this function, because
    // ASSERT_TRUE returns from the function it stands in; the calling test runs on.
    void Make(COLORREF colour, POINT at = POINT{20, 20}, QWidget* parent = nullptr)
    {
        ASSERT_TRUE(picker.Create(QString(), QStringLiteral("Colour"), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                  RECT{at.x, at.y, at.x + 60, at.y + 20}, parent ? parent : Host(), 1201));
        picker.SetOwner(&owner);
        picker.SetColour(colour);
    }
    // Returns whatever popup the picker has after the click, so callers check for null before use.
    // The pointer is good only while the popup is open: once it has closed and the events have
    // run, Popup() gives null.
    CColourPopup* Open()
    {
        Click(&picker, POINT{5, 5});
        ProcessEvents();
        return picker.Popup();
    }
    /// The centre of a popup cell in its client coordinates.
    static POINT Centre(CColourPopup* popup, int index)
    {
        const RECT r = popup->CellRect(index);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Declared before the picker so that it is destroyed after it; the picker keeps a working
    // owner throughout its own destruction.
    PickerOwner owner;
    CColourPicker picker;
};
} // namespace

// The picker is created 20 pixels high, but its height follows the arrow while its width stays as
// asked. With edges of 2 and thumbs of 17, for example, side is max(10, 17) = 17, the client
// height 17 + 4 = 21 and the arrow's right end 60 - 2 = 58.
TEST_F(ColourPickerTest, ButtonIsSizedToItsArrow)
{
    Make(RGB(255, 0, 0));
    const int side = std::max(std::max(5 * GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CXHTHUMB)),
                              std::max(5 * GetSystemMetrics(SM_CYEDGE), GetSystemMetrics(SM_CYVTHUMB)));
    RECT client;
    picker.GetClientRect(&client);
    EXPECT_EQ(client.bottom, side + 2 * GetSystemMetrics(SM_CYEDGE));
    EXPECT_EQ(client.right, 60);
    EXPECT_EQ(RectWidth(picker.ArrowRect()), side);
    EXPECT_EQ(picker.ArrowRect().right, 60 - GetSystemMetrics(SM_CXEDGE));
    // The colour fills the area left of the arrow.
    EXPECT_EQ(PixelOf(&picker, 10, client.bottom / 2), RGB(255, 0, 0));
}

// Runs one picker through six endings of the popup and compares the exact order of codes. Code 2
// comes with opening, 3 and 5 with cancelling, 3, 4 and 1 with taking a new colour, and 1 alone
// with each tracked highlight. In the automatic case the four Up keys go 16, 8, 0 and then the
// default box, which stands for CLR_DEFAULT.
TEST_F(ColourPickerTest, NotificationSequences)
{
    struct Case
    {
        const char* name;
        bool track;
        COLORREF start;
        std::vector<int> keys; // Qt keys sent to the popup
        // Includes the leading 2 of the opening click. In the tracked cases the first arrow
        // already sends a 1, although cell 16 holds the red that is set.
        std::vector<int> codes;
        COLORREF colour; // the picker's colour afterwards
    };
    // Red is cell 16; the first arrow highlights it, as nothing is highlighted at opening.
    const Case cases[] = {
        // Enter on the colour already set: only the drop-down, not even close-up.
        {"same colour", false, RGB(255, 0, 0), {Qt::Key_Return}, {2}, RGB(255, 0, 0)},
        {"escape",
         false,
         RGB(255, 0, 0),
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape},
         {2, 3, 5},
         RGB(255, 0, 0)},
        {"new colour",
         false,
         RGB(255, 0, 0),
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return},
         {2, 3, 4, 1},
         RGB(255, 173, 91)},
        // Tracking took the colour already, so ending on it reports nothing more.
        {"tracked",
         true,
         RGB(255, 0, 0),
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return},
         {2, 1, 1},
         RGB(255, 173, 91)},
        {"tracked cancel",
         true,
         RGB(255, 0, 0),
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape},
         {2, 1, 1, 3, 5},
         RGB(255, 0, 0)},
        {"automatic",
         false,
         RGB(255, 0, 0),
         {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return},
         {2, 3, 4, 1},
         CLR_DEFAULT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        owner.got.clear();
        // The picker is created in the first round only; later rounds reuse it, which also checks
        // that a closed popup leaves nothing behind that disturbs the next one.
        if (!picker.IsWindow())
            Make(c.start);
        picker.SetColour(c.start);
        picker.SetTrackSelection(c.track);
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(picker.IsActive());
        for (int key : c.keys)
            SendKey(popup, key);
        // Lets the closed popup be disposed of; the check for a null Popup() below depends on it.
        ProcessEvents();
        EXPECT_EQ(owner.Codes(), c.codes);
        EXPECT_EQ(picker.GetColour(), c.colour);
        EXPECT_FALSE(picker.IsActive());
        EXPECT_EQ(picker.Popup(), nullptr);
        if (owner.got.size() > 1)
        {
            EXPECT_EQ(owner.got.back().second, c.colour) << "the last notification carries the colour";
        }
    }
}

// CLR_DEFAULT is no paintable colour, so the picker must replace it: button face for the
// background and black for the text.
TEST_F(ColourPickerTest, AutomaticPaintsButtonFaceWithBlackText)
{
    Make(CLR_DEFAULT);
    picker.SetTextColour(CLR_DEFAULT);
    RECT client;
    picker.GetClientRect(&client);
    EXPECT_EQ(PixelOf(&picker, 6, client.bottom / 2), GetSysColor(COLOR_BTNFACE));
    const QImage surface = SurfaceOf(&picker);
    bool black = false;
    // Only the columns left of the arrow are searched, so that black in the arrow can't pass for
    // the caption. The mask drops the alpha byte before the comparison with black.
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < picker.ArrowRect().left; ++x)
            black = black || (surface.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_TRUE(black) << "the caption is drawn in black";
}

// With tracking on, each newly entered cell sends one code 1. The second move stays inside cell 16
// and adds nothing, so two cells give {2, 1, 1} from three moves.
TEST_F(ColourPickerTest, MouseOverCellsTracksAndReleaseChooses)
{
    Make(RGB(1, 2, 3));
    picker.SetTrackSelection(true);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->ChosenCell(), CustomBox) << "a colour not in the table";
    // The popup must hold the mouse capture to hear of a release beyond its own edges, which is
    // how it notices a click elsewhere.
    EXPECT_EQ(GetCapture(), popup);
    MoveMouse(popup, Centre(popup, 16));
    MoveMouse(popup, Centre(popup, 16));
    MoveMouse(popup, Centre(popup, 13));
    EXPECT_EQ(popup->ToolTipAt(Centre(popup, 13)), QStringLiteral("Blue"));
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 1, 1}));
    // Entry 0 is the drop-down, so entry 1 belongs to the first cell entered, the red of cell 16.
    EXPECT_EQ(owner.got[1].second, RGB(255, 0, 0));
    ReleaseMouse(popup, Centre(popup, 13));
    ProcessEvents();
    // Tracking took the colour already, so ending on it reports nothing more.
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(picker.GetColour(), RGB(0, 0, 255));
    EXPECT_FALSE(picker.IsActive());
}

// The highlight still follows the mouse to cell 13, but neither the owner nor the picker's colour
// learns of it before a choice is made.
TEST_F(ColourPickerTest, WithoutTrackingMovesSendNothing)
{
    Make(RGB(1, 2, 3));
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    MoveMouse(popup, Centre(popup, 16));
    MoveMouse(popup, Centre(popup, 13));
    EXPECT_EQ(popup->CurrentCell(), 13);
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2}));
    EXPECT_EQ(picker.GetColour(), RGB(1, 2, 3));
}

// Cell 0 is highlighted first, to show that the place of the release decides and not the last
// highlight. The point lies 30 pixels beyond the bottom right corner of the client area.
TEST_F(ColourPickerTest, ReleaseOutsideThePopupCancels)
{
    Make(RGB(255, 0, 0));
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    MoveMouse(popup, Centre(popup, 0));
    RECT client;
    popup->GetClientRect(&client);
    ReleaseMouse(popup, POINT{client.right + 30, client.bottom + 30});
    ProcessEvents();
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(picker.GetColour(), RGB(255, 0, 0));
}

// Accepting the chooser gives the codes of a newly picked cell, and dismissing it gives those of
// Escape.
TEST_F(ColourPickerTest, MoreColoursOpensTheColourChooser)
{
    struct Case
    {
        bool chosen;
        std::vector<int> codes;
        COLORREF colour;
    };
    const Case cases[] = {{true, {2, 3, 4, 1}, RGB(10, 20, 30)}, {false, {2, 3, 5}, RGB(255, 0, 0)}};
    Make(RGB(255, 0, 0));
    for (const Case& c : cases)
    {
        owner.got.clear();
        // The first round leaves RGB(10, 20, 30) in the picker. Without going back to red, the
        // dismissed chooser would keep that colour and the second case would fail.
        picker.SetColour(RGB(255, 0, 0));
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        // The highlight goes 16, 24, 32 and then to the custom box, as 32 + 8 = 40 is past the
        // last cell, 39.
        for (int i = 0; i < 4; ++i)
            SendKey(popup, Qt::Key_Down); // red, then down past the last row: the custom box
        EXPECT_EQ(popup->CurrentCell(), CustomBox);
        // Must be set up before Return, since that key opens the chooser.
        ui.ExpectChooseColour(c.chosen, RGB(10, 20, 30));
        SendKey(popup, Qt::Key_Return);
        ProcessEvents();
        EXPECT_EQ(owner.Codes(), c.codes);
        EXPECT_EQ(picker.GetColour(), c.colour);
    }
}

// Follows the highlight over the grid of eight columns and both boxes. For example, Down then
// eight Rights runs from 16 to 24, across the end of a row, and Down then three Ups goes 16, 8, 0
// and into the default box.
TEST_F(ColourPickerTest, KeysWalkThePopup)
{
    // Each row: keys from the opening highlight (nothing) and the cell they reach.
    struct Case
    {
        std::vector<int> keys;
        int cell;
    };
    const int D = Qt::Key_Down, U = Qt::Key_Up, L = Qt::Key_Left, R = Qt::Key_Right;
    const Case cases[] = {
        {{D}, 16},
        {{L}, 16},
        {{D, D}, 24},
        {{D, U, U, U}, DefaultBox},
        {{D, U, U, U, U}, CustomBox},
        {{D, U, U, U, U, U}, 39},
        {{D, D, D, D}, CustomBox},
        {{D, D, D, D, D}, DefaultBox},
        {{D, D, D, D, D, R}, 0},
        {{D, R, R, R, R, R, R, R, R}, 24},
        {{D, D, D, R, R, R, R, R, R, R, R}, CustomBox},
        {{D, U, U, L}, DefaultBox},
        {{D, U, U, U, L}, CustomBox},
    };
    Make(RGB(255, 0, 0));
    for (const Case& c : cases)
    {
        CColourPopup* popup = Open();
        ASSERT_NE(popup, nullptr);
        for (int key : c.keys)
            SendKey(popup, key);
        EXPECT_EQ(popup->CurrentCell(), c.cell);
        // Cancelling keeps the picker red, so every row of the table starts from the same state.
        SendKey(popup, Qt::Key_Escape);
        ProcessEvents();
    }
}

TEST_F(ColourPickerTest, ReturnAndEscapeReachThePopupOfAPickerInADialog)
{
    // The popup is a window of its own: the dialog's default and cancel buttons must not take
    // its keys.
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.show();
    Make(RGB(255, 0, 0), POINT{20, 20}, &dialog);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Return})
        SendKey(popup, key);
    ProcessEvents();
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(picker.GetColour(), RGB(255, 173, 91));
    EXPECT_EQ(picker.Popup(), nullptr);
    EXPECT_TRUE(dialog.isVisible());

    owner.got.clear();
    // The second opening starts from the colour just chosen. Escape must return to that one and
    // not to the red the picker was made with.
    popup = Open();
    ASSERT_NE(popup, nullptr);
    SendKey(popup, Qt::Key_Right);
    SendKey(popup, Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(picker.GetColour(), RGB(255, 173, 91));
    EXPECT_EQ(picker.Popup(), nullptr);
    EXPECT_TRUE(dialog.isVisible());
    // A Qt parent deletes its children, so without this the dialog's destructor would delete a
    // member of the fixture.
    picker.setParent(nullptr); // the fixture owns it, not the dialog
}

// The host is stretched over the screen so that the picker can sit near the bottom right corner:
// its left edge is 70 pixels from the right and its top 60 from the bottom. The popup is too wide
// and too tall for that space, so both corrections apply at once.
TEST_F(ColourPickerTest, PopupStaysOnTheScreen)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    Host()->move(0, 0);
    Host()->resize(screenWidth, screenHeight);
    Make(RGB(255, 0, 0), POINT{screenWidth - 70, screenHeight - 60});
    RECT button;
    picker.GetWindowRect(&button);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    RECT window;
    popup->GetWindowRect(&window);
    EXPECT_EQ(window.right, screenWidth) << "shifted left";
    EXPECT_EQ(window.bottom, button.top) << "opened above the picker";
}

TEST_F(ColourPickerTest, LosingActivationCancels)
{
    Make(RGB(255, 0, 0));
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    // Raises the application's state signal by name, as no real switch to another program takes
    // place in the test.
    QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                              Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
    // An object given to deleteLater goes only when its DeferredDelete event is delivered. Sending
    // those events here makes the null check below meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(owner.Codes(), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(picker.Popup(), nullptr);
}

// The flag false carries the variable to the control and true carries it back, with the picker
// found by its identifier 1201. The colour exchanged depends on the selection mode: the background
// at first, the text colour once SelectText is set, so blue goes in and RGB(9, 9, 9) comes out.
TEST_F(ColourPickerTest, DataExchangeInBothDirections)
{
    Make(RGB(255, 0, 0));
    COLORREF colour = RGB(0, 0, 255);
    EXPECT_TRUE(UpdateData(Host(), false, [&](CDataExchange* dx) { DDX_ColourPicker(dx, 1201, colour); }));
    EXPECT_EQ(picker.GetBkColour(), RGB(0, 0, 255));
    picker.SetSelectionMode(CColourPicker::SelectText);
    picker.SetTextColour(RGB(9, 9, 9));
    EXPECT_TRUE(UpdateData(Host(), true, [&](CDataExchange* dx) { DDX_ColourPicker(dx, 1201, colour); }));
    EXPECT_EQ(colour, RGB(9, 9, 9));
}
