// Messages between windows: notifications to the owner, sent and posted messages, registered
// message names, the window-class registry, control ids and styles.
#include "shared/window/testing/WindowTest.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace
{
// Creates small windows under a host widget and checks how messages, notifications, window
// classes, control ids and styles behave between them. SendNotify and SendMessage reach the
// receiver before they return and hand back its answer, while PostMessage waits until
// ProcessEvents runs. The receivers record what arrives, so a test acts first and then compares
// the record. Owners are declared before the controls they hold, so the controls are destroyed
// first.
class MessagesTest : public WindowTest
{
};

TEST_F(MessagesTest, NotificationsReachTheOwnerInOrderAndSynchronously)
{
    NotificationLog owner;
    owner.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, Host(), 10);
    Wnd control;
    control.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &owner, 77);
    // Only NM_RCLICK gets an answer other than 0, so the 5 further down must have come from the
    // owner.
    owner.answer = [](NMHDR* h) { return LRESULT(h->code == NM_RCLICK ? 5 : 0); };

    EXPECT_EQ(control.SendNotify(NM_CLICK), 0);
    ASSERT_EQ(owner.entries.size(), 1u) << "delivered before SendNotify returns";
    EXPECT_EQ(control.SendNotify(NM_DBLCLK), 0);
    EXPECT_EQ(control.SendNotify(NM_RCLICK), 5) << "the owner's answer comes back";
    EXPECT_EQ(owner.Codes(), (std::vector<UINT>{NM_CLICK, NM_DBLCLK, NM_RCLICK}));
    EXPECT_EQ(owner.entries[0].from, static_cast<QWidget*>(&control));
    // The id is the one given to Create.
    EXPECT_EQ(owner.entries[0].id, 77u);
}

TEST_F(MessagesTest, AnOwnerGivenTakesTheNotificationsOfAPopup)
{
    NotificationLog owner;
    owner.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, Host(), 10);
    Wnd popup;
    // For a popup the window passed to Create is its owner, and it receives the popup's
    // notifications just as a parent would.
    popup.Create(QString(), QString(), WS_POPUP, RECT{0, 0, 50, 50}, &owner, 3);
    // NMHDR has to be the first member: the owner gets a pointer to the header and can cast it
    // back to the whole record.
    struct Extended
    {
        NMHDR hdr;
        int row;
    } record{{}, 12};
    // The caller fills in only the code; SendNotify adds the sender, as the last check shows.
    // Codes may be negative, so they are cast to the unsigned type on both sides.
    record.hdr.code = UINT(-100);
    popup.SendNotify(&record.hdr);
    ASSERT_EQ(owner.entries.size(), 1u);
    EXPECT_EQ(owner.entries[0].code, UINT(-100));
    EXPECT_EQ(record.hdr.hwndFrom, static_cast<QWidget*>(&popup));
}

TEST_F(MessagesTest, APostedMessageArrivesOnlyWhenTheEventsAreHandled)
{
    MessageRecorder w;
    w.Create(QString(), QString(), WS_CHILD, RECT{0, 0, 10, 10}, Host(), 1);
    // Drops the messages of the creation, so the record holds only what follows.
    w.messages.clear();
    w.PostMessage(WM_USER + 3, 7, 8);
    // Sent after the posted message but delivered before it: one message has arrived before
    // ProcessEvents and two after it.
    w.SendMessage(WM_USER + 1, 1, 2);
    ASSERT_EQ(w.Of({WM_USER + 1, WM_USER + 3}).size(), 1u);
    ProcessEvents();
    auto got = w.Of({WM_USER + 1, WM_USER + 3});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, WM_USER + 3);
    EXPECT_EQ(got[1].wParam, 7u);
    EXPECT_EQ(got[1].lParam, 8);
}

TEST_F(MessagesTest, APostedMessageForAWindowDestroyedMeanwhileIsDropped)
{
    // Held by a pointer so that the window can be destroyed while its message is still waiting.
    auto w = std::make_unique<MessageRecorder>();
    w->PostMessage(WM_USER, 0, 0);
    w.reset();
    ProcessEvents(); // nothing to deliver to, and no crash
    SUCCEED();
}

TEST_F(MessagesTest, RegisteredNamesKeepTheirIds)
{
    UINT a = RegisterWindowMessage("VorbelBitmap");
    UINT b = RegisterWindowMessage("VorbelBitmapNo");
    // Registered messages get ids from 0xC000 upwards, clear of the WM_USER range that windows use
    // for themselves.
    EXPECT_GE(a, 0xC000u);
    // The second name begins with the first one, so this also shows that names are compared as a
    // whole.
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("VorbelBitmap"), a);
    EXPECT_EQ(RegisterWindowMessage(QString()), 0u);
}

TEST_F(MessagesTest, TheDialogCodeIsAMessage)
{
    struct Arrows : Wnd
    {
        UINT OnGetDlgCode() override { return DLGC_WANTARROWS; }
    };
    Arrows w;
    EXPECT_EQ(w.SendMessage(WM_GETDLGCODE), LRESULT(DLGC_WANTARROWS));
    // Without a window there is nobody to ask, and the answer is 0.
    EXPECT_EQ(::SendMessage(nullptr, WM_GETDLGCODE), 0);
}

TEST_F(MessagesTest, WindowClassesRegisterOnceAndCloneWithTheirOwnCursorAndBackground)
{
    WNDCLASS grid;
    grid.lpszClassName = QStringLiteral("testGridCls");
    grid.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    grid.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    // A system colour is given as its index plus one, because index 0 is a valid colour and 0 has
    // to mean no background.
    grid.hbrBackground = COLOR_WINDOW + 1;
    grid.lpszMenuName = QStringLiteral("menu");
    // Removes both names first, so that an earlier registration cannot change the results below.
    UnregisterClass(grid.lpszClassName);
    UnregisterClass(QStringLiteral("testCloneCls"));

    EXPECT_EQ(
        CloneWindowClass("testGridCls", "testCloneCls", LoadCursor(nullptr, IDC_ARROW), COLOR_BTNFACE + 1),
        FALSE)
        << "the source is not registered yet";
    EXPECT_TRUE(RegisterClass(&grid));
    EXPECT_FALSE(RegisterClass(&grid)) << "a second registration of the name fails";
    EXPECT_TRUE(AfxRegisterClass(&grid)) << "but the idempotent one answers that it exists";

    EXPECT_TRUE(
        CloneWindowClass("testGridCls", "testCloneCls", LoadCursor(nullptr, IDC_ARROW), COLOR_BTNFACE + 1));
    WNDCLASS clone;
    ASSERT_TRUE(GetClassInfo("testCloneCls", &clone));
    // The clone takes the style from its source, the cursor and background from the arguments, and
    // no menu name.
    EXPECT_EQ(clone.style, grid.style);
    EXPECT_EQ(clone.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(clone.hbrBackground, COLOR_BTNFACE + 1);
    EXPECT_TRUE(clone.lpszMenuName.isEmpty());
    // An existing target is enough for TRUE, even though the source named here is not registered.
    EXPECT_TRUE(CloneWindowClass("missing", "testCloneCls", nullptr, 0)) << "an existing target answers TRUE";

    Wnd w;
    EXPECT_FALSE(w.Create("noSuchClass", QString(), WS_CHILD, RECT{0, 0, 10, 10}, Host(), 1));
    // The failed attempt with an unknown class leaves the object usable for another Create.
    EXPECT_TRUE(w.Create("testCloneCls", QString(), WS_CHILD, RECT{0, 0, 10, 10}, Host(), 1));
    EXPECT_EQ(w.GetClass().style, grid.style);
}

TEST_F(MessagesTest, IdsStylesAndDialogItems)
{
    QWidget* host = Host();
    auto* layout = new QVBoxLayout(host);
    auto* edit = new QLineEdit(host);
    // The control id is read from the digits at the end of the object name: edit3469 has the id
    // 3469.
    edit->setObjectName("edit3469");
    auto* placeholder = new QWidget(host);
    placeholder->setObjectName("jvxOwnerCtl1201");
    layout->addWidget(edit);
    layout->addWidget(placeholder);
    EXPECT_EQ(GetDlgItem(host, 3469), edit);
    EXPECT_EQ(GetDlgCtrlID(edit), 3469);

    Wnd w;
    // The window replaces the placeholder with this id and takes over both the id and the place in
    // the layout.
    ASSERT_TRUE(w.SubclassDlgItem(1201, host));
    EXPECT_EQ(w.GetDlgCtrlID(), 1201);
    EXPECT_EQ(GetDlgItem(host, 1201), static_cast<QWidget*>(&w));
    EXPECT_EQ(layout->indexOf(&w), 1) << "the window takes the placeholder's place in the layout";
    EXPECT_FALSE(w.SubclassDlgItem(4444, host));

    EXPECT_TRUE(w.GetStyle() & WS_CHILD);
    // The first argument lists the styles to remove, the second those to add. Changing WS_DISABLED
    // really enables or disables the window.
    w.ModifyStyle(0, WS_DISABLED);
    EXPECT_FALSE(w.IsWindowEnabled());
    w.ModifyStyle(WS_DISABLED, WS_BORDER);
    EXPECT_TRUE(w.IsWindowEnabled());
    EXPECT_TRUE(w.GetStyle() & WS_BORDER);
    EXPECT_FALSE(w.ModifyStyle(0, WS_BORDER)) << "nothing changed";
    // Takes the window out of the layout before it is destroyed at the end of the test, while the
    // layout lives on with the host.
    layout->removeWidget(&w);
}

TEST_F(MessagesTest, CreationRunsOnCreateAndAFailureDestroysTheWindow)
{
    struct Failing : MessageRecorder
    {
        // A result of -1 cancels the creation: Create returns FALSE and the window is destroyed
        // with one WM_DESTROY.
        int OnCreate() override { return -1; }
    };
    Failing f;
    EXPECT_FALSE(f.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, Host(), 1));
    EXPECT_FALSE(f.IsWindow());
    EXPECT_EQ(f.Of({WM_DESTROY}).size(), 1u);

    MessageRecorder ok;
    ASSERT_TRUE(ok.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 30, 20}, Host(), 1));
    auto sizes = ok.Of({WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    // WM_SIZE carries the width in the low word and the height in the high word. The last one
    // recorded holds the final size.
    EXPECT_EQ(LOWORD(uintptr_t(sizes.back().lParam)), 30);
    EXPECT_EQ(HIWORD(uintptr_t(sizes.back().lParam)), 20);
    EXPECT_TRUE(ok.IsWindowVisible());
}

TEST_F(MessagesTest, EnablingSendsTheEnableMessage)
{
    MessageRecorder w;
    w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, Host(), 1);
    // The window starts enabled, so both calls change its state and give one WM_ENABLE each, with
    // the new state in wParam.
    w.EnableWindow(FALSE);
    w.EnableWindow(TRUE);
    auto enables = w.Of({WM_ENABLE});
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, WPARAM(FALSE));
    EXPECT_EQ(enables[1].wParam, WPARAM(TRUE));
}
} // namespace
