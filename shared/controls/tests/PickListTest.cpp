/*
 * Drives the pick list and the menu list with messages, mouse and keys, and compares what they
 * select, scroll to and report. The fixture registers the window classes and creates a logging
 * parent; Make then rebuilds the shared list, sizes it to whole lines and empties the log, so a
 * test sees just the notifications it causes. Clicked indices are recorded in the list subclass,
 * notification codes in the parent. A menu's answer is queued before the click that opens the
 * menu.
 */
#include "shared/controls/PickList.h"
#include "shared/controls/MenuList.h"

#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <vector>

namespace
{
class RecordingPickList : public CPickList
{
public:
    void OnItemClick(int index) override { clicks.push_back(index); }
    void OnItemDblClick(int index) override { dblClicks.push_back(index); }
    std::vector<int> clicks;
    std::vector<int> dblClicks;
};

class PickListTest : public WindowTest
{
protected:
    PickListTest()
    {
        CPickList::RegisterWindowClass();
        CMenuList::RegisterWindowClass();
        parent.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, Host(), 1);
    }
    /// A list of `lines` whole lines with the items; a null text is a separator.
    RecordingPickList& Make(std::initializer_list<const char*> items, int lines = 10, DWORD style = 0)
    {
        list.ResetContent();
        // The height of 1 is temporary: the item height is read from the created list, and
        // MoveWindow then sets h * lines, for example 16 * 10 = 160.
        list.Create(0, WS_CHILD | WS_VISIBLE | style, RECT{10, 10, 160, 10 + 1}, &parent, 5);
        const int h = list.GetItemHeight();
        list.MoveWindow(10, 10, 150, h * lines, TRUE);
        for (const char* text : items)
        {
            if (text)
                list.AddItem(QString::fromUtf8(text));
            else
                list.AddSeparator();
        }
        ProcessEvents();
        parent.entries.clear();
        return list;
    }
    POINT LineCentre(int line) { return POINT{20, line * list.GetItemHeight() + list.GetItemHeight() / 2}; }

    // Declared before the list, so it is destroyed after it.
    NotificationLog parent;
    RecordingPickList list;
};
} // namespace

TEST_F(PickListTest, PagingAFewItemsKeepsTheTopAtZero)
{
    RecordingPickList& l = Make({"a", "b", "c"});
    l.PageDown();
    l.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(l.GetTopIndex(), 0);
    EXPECT_FALSE(l.IsScrollBarShown());

    // Twenty items on ten lines: the page keeps one line of the old page.
    l.ResetContent();
    for (int i = 0; i < 20; ++i)
        l.AddItem(QString::number(i));
    EXPECT_TRUE(l.IsScrollBarShown());
    // A page is 10 - 1 = 9 lines and the top cannot pass 20 - 10 = 10: it goes from 0 to 9, then
    // 18 is cut to 10, and paging up gives 10 - 9 = 1.
    l.PageDown();
    EXPECT_EQ(l.GetTopIndex(), 9);
    l.PageDown();
    EXPECT_EQ(l.GetTopIndex(), 10);
    l.PageUp();
    EXPECT_EQ(l.GetTopIndex(), 1);
    // Top 1 shows items 1 to 10, so item 15 becomes the last line: 15 - 9 = 6. Item 2 then lies
    // above the view and becomes the top itself.
    l.EnsureVisible(15);
    EXPECT_EQ(l.GetTopIndex(), 6);
    l.EnsureVisible(2);
    EXPECT_EQ(l.GetTopIndex(), 2);
}

TEST_F(PickListTest, KeyboardCases)
{
    struct Case
    {
        std::initializer_list<const char*> items;
        int current; // -1: none
        int key;
        int expected;
    };
    const Case cases[] = {
        {{"a", "b", nullptr, nullptr}, 1, Qt::Key_Down, 1}, // only separators follow: unchanged
        {{"a", nullptr, "c"}, 0, Qt::Key_Down, 2},          // separators are skipped
        {{"a", "b", nullptr}, -1, Qt::Key_Up, 1},           // no current: the last selectable item
        {{"a", "b"}, 0, Qt::Key_Up, 0},                     // at the start: unchanged
        {{"a", "b", "c"}, 1, Qt::Key_PageDown, 1},          // page keys scroll only
    };
    for (const Case& c : cases)
    {
        RecordingPickList& l = Make(c.items);
        if (c.current >= 0)
            l.SetCurSel(c.current);
        l.SetFocus();
        ProcessEvents();
        parent.entries.clear();
        SendKey(&l, c.key);
        EXPECT_EQ(l.GetCurSel(), c.expected) << c.key;
        // The arrow keys never notify code 1.
        for (UINT code : parent.Codes())
            EXPECT_NE(code, 1u);
        // Make creates the same list object again for the next case, so this window has to go
        // first.
        l.DestroyWindow();
    }
}

TEST_F(PickListTest, ClicksAndHover)
{
    RecordingPickList& l = Make({"a", nullptr, "c"}, 10, PLS_HOVERSELECT);
    Click(&l, LineCentre(1)); // a separator
    Click(&l, LineCentre(5)); // below the last item
    EXPECT_TRUE(parent.entries.empty());
    EXPECT_TRUE(l.clicks.empty());

    Click(&l, LineCentre(2));
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{1, NM_CLICK}));
    parent.entries.clear();
    // Without the pause, the next click on the same spot could pair with the last one into a
    // double click.
    AdvanceTime(1000);
    Click(&l, LineCentre(2)); // already current: the click, but no code 1
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{NM_CLICK}));
    EXPECT_EQ(l.clicks, (std::vector<int>{2, 2}));

    parent.entries.clear();
    MoveMouse(&l, LineCentre(1)); // hovering a separator: nothing
    // With PLS_HOVERSELECT the pointer alone makes item 0 current. The single code 1 covers both
    // moves, so the separator added nothing.
    MoveMouse(&l, LineCentre(0));
    EXPECT_EQ(l.GetCurSel(), 0);
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{1}));

    parent.entries.clear();
    AdvanceTime(1000);
    DoubleClick(&l, LineCentre(0));
    EXPECT_EQ(l.dblClicks, (std::vector<int>{0}));
    EXPECT_EQ(parent.Codes().back(), NM_DBLCLK);
}

TEST_F(PickListTest, TextProtocolWithoutCurrentItem)
{
    RecordingPickList& l = Make({"first", "second"});
    // WM_USER gives the current index, -1 for none. WM_USER + 2 counts the terminating zero: 1
    // without a text, 6 + 1 = 7 for "second".
    EXPECT_EQ(l.SendMessage(WM_USER), -1);
    EXPECT_EQ(l.SendMessage(WM_USER + 2), 1);
    // Filled with x so that the zero written for an empty text can be seen.
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(l.SendMessage(WM_USER + 3, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(l.SendMessage(WM_USER + 1, 1), 1);
    EXPECT_EQ(l.SendMessage(WM_USER + 2), 7);
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{1}));
}

TEST_F(PickListTest, GripResizeHasAFloorAndEscapeRestores)
{
    // A pop-up list, whose rectangle is in screen coordinates.
    RecordingPickList l;
    ASSERT_TRUE(l.Create(0, WS_POPUP | WS_VISIBLE | PLS_SIZEGRIP, RECT{50, 50, 200, 200}, Host(), 9));
    l.AddItem(QStringLiteral("a"));
    ProcessEvents();
    RECT before;
    l.GetWindowRect(&before);
    RECT client;
    l.GetClientRect(&client);
    const POINT grip{client.right - 2, client.bottom - 2};
    PressMouse(&l, grip);
    EXPECT_TRUE(l.IsResizing());
    // A drag this far past the top left would make the size negative; width and height both stop
    // at the width of a vertical scroll bar.
    MoveMouse(&l, POINT{-500, -500}, Qt::LeftButton);
    RECT small;
    l.GetWindowRect(&small);
    EXPECT_EQ(RectWidth(small), GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(RectHeight(small), GetSystemMetrics(SM_CXVSCROLL));
    SendKey(&l, Qt::Key_Escape);
    EXPECT_FALSE(l.IsResizing());
    RECT after;
    l.GetWindowRect(&after);
    EXPECT_EQ(after, before);
}

TEST_F(PickListTest, OneExchangeServesThePickListAndTheMenuList)
{
    RecordingPickList& l = Make({"zero", "one", "two"});
    CMenuList menu;
    ASSERT_TRUE(menu.Create(QStringLiteral("hqeMenuListCtl"), QString(), WS_CHILD | WS_VISIBLE,
                            RECT{200, 10, 300, 30}, &parent, 6));
    for (int v : {10, 20, 30})
    {
        Variant value;
        value.vt = VT_INT;
        value.intVal = v;
        menu.AddItem(value, QString::number(v));
    }

    int index = 2, value = 20;
    // False writes the variable to the control, true reads it back. The ids 5 and 6 pick the
    // control: for the pick list the number is an index, for the menu list an entry's value.
    DDX_PickList(false, &parent, 5, index);
    DDX_PickList(false, &parent, 6, value);
    EXPECT_EQ(l.GetCurSel(), 2);
    EXPECT_EQ(menu.CurrentText(), "20");

    l.SetCurSel(1);
    // Looks for the entry whose value is 30; the read below gives that value, not its position 2.
    menu.SendMessage(WM_USER + 1, 30);
    DDX_PickList(true, &parent, 5, index);
    DDX_PickList(true, &parent, 6, value);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(value, 30);
    QString text;
    DDX_PickListText(true, &parent, 5, text);
    EXPECT_EQ(text, "one");
}

TEST_F(PickListTest, MenuListChoicesAndStrictValues)
{
    CMenuList menu;
    ASSERT_TRUE(menu.Create(QStringLiteral("hqeMenuListCtl"), QString(), WS_CHILD | WS_VISIBLE,
                            RECT{200, 10, 300, 30}, &parent, 6));
    // The pick list answers -1 here. A 0 could also be an entry's value, so HasCurValue is what
    // tells the two apart.
    EXPECT_EQ(menu.SendMessage(WM_USER), 0); // no current entry

    // One entry and no current one: the menu opens with it unchecked.
    menu.AddItem(Variant(LONG(3)), QStringLiteral("I4 three"));
    ui.ExpectPopupMenu(0);
    Click(&menu, POINT{5, 5});
    ASSERT_EQ(ui.CallsOf("PopupMenu").size(), 1u);
    EXPECT_EQ(ui.CallsOf("PopupMenu")[0].menu.size(), 1u);
    EXPECT_EQ(ui.CallsOf("PopupMenu")[0].menu[0].flags & MF_CHECKED, 0u);
    EXPECT_TRUE(parent.entries.empty()); // cancelled: nothing changes

    // WM_USER+1 with 3 is a VT_INT 3, not the VT_I4 3.
    menu.SendMessage(WM_USER + 1, 3);
    EXPECT_FALSE(menu.HasCurValue());
    Variant int3;
    int3.vt = VT_INT;
    int3.intVal = 3;
    menu.AddItem(int3, QStringLiteral("INT three"));
    menu.SendMessage(WM_USER + 1, 3);
    EXPECT_EQ(menu.CurrentText(), "INT three");
    EXPECT_EQ(menu.SendMessage(WM_USER), 3);

    // The second entry is chosen: current, checked next time, and code 1 also for the same one.
    AdvanceTime(1000);
    // Answers count from 1, so 2 is the second entry, which is already current.
    ui.ExpectPopupMenu(2);
    Click(&menu, POINT{5, 5});
    // The log was empty before WM_USER + 1, so this also shows that selecting by that message
    // notified nothing, unlike in the pick list.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{1}));
    EXPECT_EQ(ui.CallsOf("PopupMenu")[1].menu[1].flags & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(ui.CallsOf("PopupMenu")[1].style, TPM_RETURNCMD | TPM_NONOTIFY);

    // A value no entry has changes nothing; VT_EMPTY clears.
    menu.SetCurValue(Variant(LONG(99)));
    EXPECT_TRUE(menu.HasCurValue());
    menu.SetCurValue(Variant());
    EXPECT_FALSE(menu.HasCurValue());

    // One entry that is current: no menu at all (an unexpected menu would fail the test).
    CMenuList single;
    single.Create(QStringLiteral("hqeMenuListCtl"), QString(), WS_CHILD | WS_VISIBLE, RECT{200, 40, 300, 60},
                  &parent, 8);
    // TRUE makes the entry current as it is added.
    single.AddItem(int3, QStringLiteral("only"), TRUE);
    AdvanceTime(1000);
    Click(&single, POINT{5, 5});
    EXPECT_EQ(ui.CallsOf("PopupMenu").size(), 2u);

    // Up and Down go nowhere.
    single.SetFocus();
    ProcessEvents();
    parent.entries.clear();
    SendKey(&single, Qt::Key_Down);
    EXPECT_TRUE(parent.entries.empty());
}
