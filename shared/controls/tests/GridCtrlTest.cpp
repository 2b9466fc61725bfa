// The grid window offscreen: pixels read from its retained surface, notifications to its
// owner, the in-place editors driven by keys, the title tip and printing.
#include "shared/controls/GridCtrl.h"
#include "platform/com/Date.h"
#include "shared/controls/GridCellValues.h"
#include "shared/controls/InPlaceEdit.h"
#include "shared/controls/InPlaceList.h"
#include "shared/foundation/LocaleFunctions.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>

using grid::CELLID;
using grid::ITEM;
using namespace grid;

namespace
{

// Runs the real grid window offscreen as the child of an owner that logs its notifications. The
// constructor builds the same 8 x 5 grid for each test, and the tests then click, type or set
// cells, let pending events run, and compare pixels, logged codes or stored texts. Editors, list
// popups and the title tip are found through the grid or the application once events have been
// processed. The locale is process-wide, so it is set before the grid exists and put back after it
// is gone.
class GridCtrlTest : public WindowTest
{
protected:
    GridCtrlTest()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // Cached locale data must be dropped after each change of the default, or dates and
        // amounts could still follow the earlier locale; the destructor does the same.
        ResetLocaleCaches();
        owner = std::make_unique<NotificationLog>(Host(420, 320));
        owner->Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 420, 320}, Host(), 1);
        gridCtrl = std::make_unique<CGridCtrl>();
        gridCtrl->Create(RECT{0, 0, 400, 300}, owner.get(), 77);
        // The default sizes come before the counts, so the rows and columns created next have
        // them. Five columns of 60 and eight rows of 20 fit into 400 x 300, which lets tests use
        // fixed pixel positions.
        gridCtrl->SetDefaultRowHeight(20);
        gridCtrl->SetDefaultColumnWidth(60);
        gridCtrl->SetColumnCount(5);
        gridCtrl->SetRowCount(8);
        gridCtrl->SetFixedRowCount(1);
        gridCtrl->SetFixedColumnCount(1);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 5; ++c)
                gridCtrl->SetItemText(r, c, QStringLiteral("%1%2").arg(QChar('a' + c)).arg(r));
        ProcessEvents();
        // Drops the notifications raised while filling the grid, so a test sees only its own.
        owner->entries.clear();
    }
    ~GridCtrlTest() override
    {
        // The grid is a child of the owner and reports to it, so it has to go first.
        gridCtrl.reset();
        owner.reset();
        QLocale::setDefault(QLocale::c());
        ResetLocaleCaches();
    }

    /// The centre of a cell.
    POINT Centre(int row, int col)
    {
        RECT rect;
        EXPECT_TRUE(gridCtrl->GetCellRect(row, col, rect));
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    COLORREF Pixel(int x, int y) { return PixelOf(gridCtrl.get(), x, y); }
    std::vector<int> Codes()
    {
        std::vector<int> codes;
        for (const auto& entry : owner->entries)
            codes.push_back(int(entry.code));
        // Reading empties the log, so a second call returns only the codes raised since the first.
        owner->entries.clear();
        return codes;
    }
    /// The open editor (a closed one is hidden until it is deleted).
    QLineEdit* Editor()
    {
        for (QLineEdit* edit : gridCtrl->findChildren<QLineEdit*>(QStringLiteral("edit8")))
            if (edit->isVisible())
                return edit;
        return nullptr;
    }

    std::unique_ptr<NotificationLog> owner;
    std::unique_ptr<CGridCtrl> gridCtrl;
};

TEST_F(GridCtrlTest, GridLinesAndBackgrounds)
{
    RECT rect;
    ASSERT_TRUE(gridCtrl->GetCellRect(2, 2, rect));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // The right and bottom edges of a cell's rectangle are still part of the cell and carry the
    // lines. The probes sit away from the corner, where both lines meet.
    EXPECT_EQ(Pixel(rect.right, (rect.top + rect.bottom) / 2), face) << "vertical line";
    EXPECT_EQ(Pixel(rect.left + 2, rect.bottom), face) << "horizontal line";
    EXPECT_EQ(Pixel(rect.left + 1, rect.top + 1), window);
    // The value 1 leaves the horizontal lines and takes away the vertical ones.
    gridCtrl->GridLines = 1;
    gridCtrl->Invalidate(FALSE);
    EXPECT_EQ(Pixel(rect.right, (rect.top + rect.bottom) / 2), window) << "no vertical lines";
    EXPECT_EQ(Pixel(rect.left + 2, rect.bottom), face);
    // Below the last row: the empty-area colour.
    EXPECT_EQ(Pixel(100, 8 * 20 + 5), face);
}

TEST_F(GridCtrlTest, DisabledColoursWinOverCellColours)
{
    gridCtrl->SetItemBkColour(2, 2, RGB(255, 0, 0));
    gridCtrl->SetItemFgColour(2, 2, RGB(0, 0, 255));
    // The probes lie above the cell's middle, clear of the text, so that they read the background.
    const POINT p{Centre(2, 2).x, Centre(2, 2).y - 6};
    EXPECT_EQ(Pixel(p.x - 20, p.y), RGB(255, 0, 0));
    gridCtrl->EnableWindow(FALSE);
    ProcessEvents();
    EXPECT_EQ(Pixel(p.x - 20, p.y), GetSysColor(COLOR_BTNFACE));
    // A cell without colours of its own must turn grey as well as the red one.
    EXPECT_EQ(Pixel(Centre(3, 3).x - 20, Centre(3, 3).y - 6), GetSysColor(COLOR_BTNFACE));
}

TEST_F(GridCtrlTest, FocusFrameInsteadOfHighlight)
{
    gridCtrl->SetFocus();
    Click(gridCtrl.get(), Centre(2, 2));
    // Extends the selection from 2,2 to 3,3 and moves the focus there, which gives one focused and
    // one merely selected cell to compare.
    Click(gridCtrl.get(), Centre(3, 3), Qt::LeftButton, Qt::ShiftModifier);
    ProcessEvents();
    RECT focus, other;
    gridCtrl->GetCellRect(3, 3, focus);
    gridCtrl->GetCellRect(2, 2, other);
    EXPECT_EQ(Pixel(focus.left, focus.top + 5), RGB(0, 0, 0)) << "the focus frame";
    EXPECT_EQ(Pixel(focus.left + 3, focus.top + 3), GetSysColor(COLOR_WINDOW))
        << "a focused cell is not highlighted";
    EXPECT_EQ(Pixel(other.left + 3, other.top + 3), GetSysColor(COLOR_HIGHLIGHT));
    gridCtrl->HideFocusRect = true;
    gridCtrl->Invalidate(FALSE);
    // With the frame hidden, the focus cell is highlighted like the rest of the selection.
    EXPECT_EQ(Pixel(focus.left + 3, focus.top + 3), GetSysColor(COLOR_HIGHLIGHT));
    // Button cells are never highlighted.
    gridCtrl->SetItemType(2, 2, TypeButton);
    gridCtrl->Invalidate(FALSE);
    EXPECT_NE(Pixel(other.left + 3, other.top + 3), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(GridCtrlTest, CheckBoxSizeAndPlace)
{
    const SIZE box = CGridCtrl::CheckBoxSize();
    // Odd sides give the box a true middle pixel.
    EXPECT_EQ(box.cx % 2, 1);
    EXPECT_EQ(box.cy % 2, 1);
    const LONG units = GetDialogBaseUnits();
    // Both sides are made odd before comparing, since the box rounds that way: a horizontal base
    // unit of 8 gives 9.6, cut to 9, which is odd already.
    EXPECT_EQ(box.cx | 1, int(LOWORD(units) * 4.8 / 4) | 1);
    gridCtrl->SetItemType(2, 2, TypeCheck);
    gridCtrl->SetItemValue(2, 2, Variant(false));
    // The red background sets the cell apart from the black frame and the white inside of the box.
    gridCtrl->SetItemBkColour(2, 2, RGB(255, 0, 0));
    RECT rect;
    gridCtrl->GetCellRect(2, 2, rect);
    const int height = rect.bottom - rect.top; // the drawn area leaves the last row to the line
    const int x = rect.left + gridCtrl->GetMargin();
    const int y = rect.top + (height - box.cy) / 2;
    EXPECT_EQ(Pixel(x, y), RGB(0, 0, 0));
    // The far corner lies at the full size, not one less, so the frame covers cx + 1 pixels; red
    // starts at cx + 1.
    EXPECT_EQ(Pixel(x + box.cx, y + box.cy), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(x + box.cx / 2, y + box.cy / 2), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(x - 1, y + 1), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(x + box.cx + 1, y + 1), RGB(255, 0, 0));
    // An empty value shows no box.
    gridCtrl->SetItemValue(2, 2, Variant());
    EXPECT_EQ(Pixel(x, y), RGB(255, 0, 0));
}

TEST_F(GridCtrlTest, SortMarkerFollowsTheHeading)
{
    RECT heading;
    gridCtrl->GetCellRect(0, 2, heading);
    // Column 2 is the second key, so its heading must carry both a direction mark and the number
    // 2.
    gridCtrl->SetSortKeys({{3, true}, {2, false}});
    gridCtrl->Invalidate(FALSE);
    // copy takes the pixels out of the surface, so later painting cannot change this picture.
    const QImage sorted =
        SurfaceOf(gridCtrl.get()).copy(QRectOf({heading.left, heading.top, heading.right, heading.bottom}));
    gridCtrl->SetSortKeys({});
    // Writes the expected marker as ordinary heading text. Comparing two pictures of the same
    // characters avoids any knowledge of the font's pixels.
    gridCtrl->SetItemText(0, 2, QStringLiteral("c0 <2"));
    gridCtrl->Invalidate(FALSE);
    const QImage literal =
        SurfaceOf(gridCtrl.get()).copy(QRectOf({heading.left, heading.top, heading.right, heading.bottom}));
    EXPECT_EQ(sorted, literal);
    gridCtrl->SetItemText(0, 2, QStringLiteral("c0"));
    gridCtrl->Invalidate(FALSE);
    // Guards the equality above: if heading text were not painted at all, the two pictures would
    // match and prove nothing.
    EXPECT_NE(
        SurfaceOf(gridCtrl.get()).copy(QRectOf({heading.left, heading.top, heading.right, heading.bottom})),
        literal);
}

/// An image list of `count` solid pictures of `cx` x `cy` in `colour`.
std::unique_ptr<CImageList> SolidImages(int cx, int cy, COLORREF colour, int count = 1)
{
    auto list = std::make_unique<CImageList>();
    list->Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 1);
    // The pictures lie side by side in one bitmap, and the list cuts it into pieces of cx pixels
    // as it adds them.
    QImage strip(cx * count, cy, QImage::Format_RGB32);
    strip.fill(RgbOf(colour));
    CBitmap bitmap;
    bitmap.FromImage(strip);
    // The mask colour occurs in none of the pictures the tests ask for, so their pixels all stay
    // opaque.
    list->Add(&bitmap, RGB(255, 0, 255));
    return list;
}

TEST_F(GridCtrlTest, CellImagesSitWhereTheirCellsPutThem)
{
    constexpr COLORREF kGreen = RGB(0, 128, 0);
    // The grid is handed a bare pointer, so this list has to live until the grid is told to let go
    // of it.
    const auto images = SolidImages(12, 12, kGreen, 2);
    gridCtrl->SetImageList(images.get());
    const int margin = gridCtrl->GetMargin();
    // The image's left edge by the cell's kind and text; y is centred in the cell's drawn area.
    struct Case
    {
        int row, col;
        QString text;
        int image;
        bool shown;
        int left;  // from the cell's left
        int inset; // first pixel of the area the image is centred in (fixed cells lose their edges)
    };
    // Ordinary cells start the image half a margin in, fixed cells one pixel later because of
    // their edge. A fixed cell without text centres it: 1 + (60 - 1 - 1 - 12) / 2 = 24. Index 2 is
    // past the two pictures in the list, so nothing is drawn for it.
    const Case cases[] = {
        {2, 2, QStringLiteral("c2"), 1, true, margin / 2, 0},
        {2, 3, QString(), 0, true, margin / 2, 0},
        {2, 0, QStringLiteral("a2"), 0, true, 1 + margin / 2, 1},
        {0, 2, QString(), 0, true, 1 + (60 - 1 - 1 - 12) / 2, 1},
        {3, 2, QStringLiteral("c3"), 2, false, margin / 2, 0},
    };
    for (const Case& c : cases)
    {
        gridCtrl->SetItemText(c.row, c.col, c.text);
        gridCtrl->SetItemImage(c.row, c.col, c.image);
    }
    gridCtrl->Invalidate(FALSE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        RECT rect;
        ASSERT_TRUE(gridCtrl->GetCellRect(c.row, c.col, rect));
        const int x = rect.left + c.left;
        // The rectangle is 19 from top to bottom, so in an ordinary cell the image starts (19 -
        // 12) / 2 = 3 pixels down. In a fixed cell it starts at 1 + (19 - 1 - 12) / 2 = 4.
        const int y = rect.top + c.inset + (rect.bottom - rect.top - c.inset - 12) / 2;
        EXPECT_EQ(Pixel(x, y) == kGreen, c.shown);
        EXPECT_EQ(Pixel(x + 11, y + 11) == kGreen, c.shown);
        // The image covers x to x + 11; the pixels just outside its left, top and right edges must
        // not be green, which pins both its size and its place.
        EXPECT_NE(Pixel(x - 1, y + 5), kGreen);
        EXPECT_NE(Pixel(x + 5, y - 1), kGreen);
        EXPECT_NE(Pixel(x + 12, y + 5), kGreen);
        RECT text;
        ASSERT_TRUE(gridCtrl->GetTextRect(c.row, c.col, text));
        // The text moves right by the image and one margin only when an image is really drawn; an
        // unknown index reserves no room.
        EXPECT_EQ(text.left, rect.left + (c.shown ? 12 + margin : 0));
    }
    // Detaches the list before it goes out of scope. The cells keep their image indices, which
    // must now draw nothing.
    gridCtrl->SetImageList(nullptr);
    gridCtrl->Invalidate(FALSE);
    RECT rect;
    gridCtrl->GetCellRect(2, 3, rect);
    EXPECT_NE(Pixel(rect.left + margin / 2 + 5, (rect.top + rect.bottom) / 2), kGreen);
}

TEST_F(GridCtrlTest, ImagesWidenTheCellExtent)
{
    const SIZE plain = gridCtrl->GetCellExtent(2, 2);
    // Made taller than the text on purpose, so that the image decides the height of the extent.
    const auto tall = SolidImages(10, plain.cy + 15, RGB(0, 0, 255));
    gridCtrl->SetImageList(tall.get());
    gridCtrl->SetItemImage(2, 2, 0);
    const SIZE with = gridCtrl->GetCellExtent(2, 2);
    // The width grows by the image and one margin, while the height is not a sum: it rises only by
    // the 15 pixels the image is taller.
    EXPECT_EQ(with.cx, plain.cx + 10 + gridCtrl->GetMargin());
    EXPECT_EQ(with.cy, plain.cy + 15);
    gridCtrl->SetItemImage(2, 2, 1);
    EXPECT_EQ(gridCtrl->GetCellExtent(2, 2).cx, plain.cx) << "an index the list does not know";
}

TEST_F(GridCtrlTest, TheDragImageIsTheFocusCellMaskedByItsBackground)
{
    EXPECT_EQ(gridCtrl->CreateDragImage(), nullptr) << "no focus cell";
    gridCtrl->SetFocusCell(2, 2);
    const auto drag = gridCtrl->CreateDragImage();
    ASSERT_NE(drag, nullptr);
    RECT rect;
    gridCtrl->GetCellRect(2, 2, rect);
    EXPECT_EQ(drag->GetImageCount(), 1);
    // Both edges of the rectangle belong to the cell, hence the added one.
    EXPECT_EQ(drag->GetImageSize().cx, rect.right - rect.left + 1);
    EXPECT_EQ(drag->GetImageSize().cy, rect.bottom - rect.top + 1);
    const QImage picture = drag->Picture(0);
    // A pixel near the corner holds background, which the mask turns fully transparent.
    EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0) << "the background is the mask";
    // Counts the pixels that are not transparent; without this check a wholly masked picture would
    // pass too.
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            inked += qAlpha(picture.pixel(x, y)) != 0;
    EXPECT_GT(inked, 0) << "the text stays";
}

TEST_F(GridCtrlTest, ClicksNotifyTheOwner)
{
    Click(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    // The click itself is reported first, then the arrival of the focus, then the changed
    // selection.
    EXPECT_EQ(Codes(), (std::vector<int>{NM_GRID_CLICK, GVN_FOCUSARRIVED, GVN_SELCHANGED}));
    // Asks the dialog for arrows, characters and Tab, which would otherwise move between controls
    // and not reach the grid.
    EXPECT_EQ(gridCtrl->OnGetDlgCode(), DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB);
    // With Ctrl the clicked cell joins the selection, so 2,2 and 3,1 are both selected.
    Click(gridCtrl.get(), Centre(3, 1), Qt::LeftButton, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(gridCtrl->SelectedCells().size(), 2u);
}

TEST_F(GridCtrlTest, TypingOpensAnIntegerEditorAndUpEndsIt)
{
    ITEM integer;
    integer.mask = MaskType;
    integer.type = TypeInteger;
    // The whole column takes whole numbers, so the edit that Up carries to row 2 opens in a cell
    // of the same type.
    for (int r = 1; r < 8; ++r)
        gridCtrl->SetItemType(r, 2, TypeInteger);
    Click(gridCtrl.get(), Centre(3, 2));
    ProcessEvents();
    ::TypeText(gridCtrl.get(), QStringLiteral("7"));
    ProcessEvents();
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("7"));
    ::TypeText(editor, QStringLiteral("x")); // refused in whole-number mode
    EXPECT_EQ(editor->text(), QStringLiteral("7"));
    SendKey(editor, Qt::Key_Left); // opened by typing: the caret moves
    ProcessEvents();
    ASSERT_EQ(Editor(), editor);
    EXPECT_EQ(editor->cursorPosition(), 0);
    // Leaves only what Up causes in the log.
    owner->entries.clear();
    // One key does four things in turn: it ends the edit, stores 7 as a value, moves the focus up
    // and opens the next editor.
    SendKey(editor, Qt::Key_Up);
    ProcessEvents();
    EXPECT_EQ(gridCtrl->GetItemValue(3, 2).lVal, 7);
    // The edit goes on in the cell above, opened by navigation: its whole text selected.
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->selectedText(), QStringLiteral("c2"));
    EXPECT_TRUE(gridCtrl->GetModified(3, 2));
    EXPECT_EQ(gridCtrl->GetFocusCell(), (CELLID{2, 2}));
    const std::vector<int> codes = Codes();
    // Only looks for the end of the edit, because the move and the next editor raise codes of
    // their own around it.
    EXPECT_NE(std::find(codes.begin(), codes.end(), GVN_ENDEDIT), codes.end());
}

TEST_F(GridCtrlTest, TabCarriesTheEditOnAndLeftLeavesANavigatedEditor)
{
    Click(gridCtrl.get(), Centre(1, 3));
    ProcessEvents();
    // F2 opens the editor with the whole text selected, unlike typing, which starts it with the
    // typed character.
    SendKey(gridCtrl.get(), Qt::Key_F2);
    ProcessEvents();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->selectedText(), QStringLiteral("d1"));
    // Column 4 is the last one, so Tab can find no other cell in this row and has to wrap to the
    // next.
    gridCtrl->SetItemReadOnly(1, 4, true);
    SendKey(Editor(), Qt::Key_Tab);
    ProcessEvents();
    // The read-only cell is passed over: the next row's first cell is edited.
    EXPECT_EQ(gridCtrl->GetFocusCell(), (CELLID{2, 1}));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->selectedText(), QStringLiteral("b2"));
    SendKey(Editor(), Qt::Key_Left); // opened by navigation: Left ends the edit at once
    ProcessEvents();
    EXPECT_EQ(gridCtrl->GetFocusCell(), (CELLID{2, 1})) << "no column left of the first";
}

TEST_F(GridCtrlTest, EscapeStoresNothing)
{
    Click(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    ::TypeText(gridCtrl.get(), QStringLiteral("z"));
    ProcessEvents();
    ASSERT_NE(Editor(), nullptr);
    ::TypeText(Editor(), QStringLiteral("z"));
    // The character that opened the editor replaced the cell's text, so the editor holds "zz" and
    // not "c2zz".
    EXPECT_EQ(Editor()->text(), QStringLiteral("zz"));
    owner->entries.clear();
    SendKey(Editor(), Qt::Key_Escape);
    ProcessEvents();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(gridCtrl->GetItemText(2, 2), QStringLiteral("c2"));
    EXPECT_FALSE(gridCtrl->GetModified());
    // Escape still reports the end of the edit; an owner that acts on this code sees it for
    // cancelled edits too.
    EXPECT_EQ(Codes(), std::vector<int>{GVN_ENDEDIT});
}

TEST_F(GridCtrlTest, ShiftEnterInAMultiLineCellStoresACarriageReturn)
{
    gridCtrl->SetItemType(2, 2, TypeString);
    Click(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    ::TypeText(gridCtrl.get(), QStringLiteral("a"));
    ProcessEvents();
    ASSERT_NE(Editor(), nullptr);
    // With Shift, Enter adds a line break instead of ending the edit. The editor shows it as a
    // pilcrow, and GetItemText returns it as a carriage return.
    SendKey(Editor(), Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    ::TypeText(Editor(), QStringLiteral("b"));
    EXPECT_EQ(Editor()->text(), QStringLiteral("a\u00B6b"));
    SendKey(Editor(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ProcessEvents();
    EXPECT_EQ(gridCtrl->GetItemText(2, 2), QStringLiteral("a\rb"));
}

TEST_F(GridCtrlTest, CurrencyEditorShowsTheLocaleAmountAndEscapeKeepsIt)
{
    gridCtrl->SetItemType(2, 2, TypeCurrency);
    // The amount is in ten-thousandths: 125000 stands for 12.50.
    gridCtrl->SetItemValue(2, 2, Variant(CY{125000}));
    // Setting up the cell may have marked the grid as modified, which would hide whether the
    // cancelled edit did.
    gridCtrl->SetModified(false);
    Click(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    SendKey(gridCtrl.get(), Qt::Key_F2);
    ProcessEvents();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), QStringLiteral("£12.50"));
    SendKey(Editor(), Qt::Key_Escape);
    ProcessEvents();
    EXPECT_FALSE(gridCtrl->GetModified());
    // The exact integer is compared, so a value that went through its display text and came back
    // changed would be noticed.
    EXPECT_EQ(gridCtrl->GetItemValue(2, 2).cyVal.int64, 125000);
}

// The date and currency editors are edit fields: Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+Z do there
// what they do in any edit field, and Ctrl+Z undoes in the text editor too.
TEST_F(GridCtrlTest, ClipboardAndUndoKeysWorkInEveryEditor)
{
    DATE newYear = 0;
    ASSERT_TRUE(DateFromParts(1999, 12, 31, 0, 0, 0, newYear));
    struct Case
    {
        int type;
        Variant value;
        const char* shown;
    };
    const Case cases[] = {
        {TypeDate, Variant::FromDate(newYear), "31/12/1999"},
        {TypeCurrency, Variant(CY{125000}), "£12.50"},
        {TypeString, TextVariant(QStringLiteral("b3")), "b3"},
    };
    // Sends a Ctrl key together with the control character a keyboard would deliver, the letter's
    // place in the alphabet: 3 for C, 22 for V, 24 for X and 26 for Z.
    const auto ctrl = [](int key, char16_t ch)
    { SendKey(nullptr, key, Qt::ControlModifier, QString(QChar(ch))); };
    for (const Case& c : cases)
    {
        gridCtrl->SetItemType(3, 1, c.type);
        gridCtrl->SetItemValue(3, 1, c.value);
        Click(gridCtrl.get(), Centre(3, 1));
        ProcessEvents();
        SendKey(gridCtrl.get(), Qt::Key_F2); // whole text selected
        ProcessEvents();
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr) << c.shown;
        ASSERT_EQ(editor->text().toStdString(), c.shown);
        // Emptied so that the copied text cannot be a leftover of the previous case.
        QApplication::clipboard()->clear();
        ctrl(Qt::Key_C, 3);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.shown);
        ctrl(Qt::Key_X, 24);
        EXPECT_EQ(editor->text(), QString()) << c.shown;
        // Undo has to bring back the text that was cut, which the paste step below builds on.
        ctrl(Qt::Key_Z, 26);
        EXPECT_EQ(editor->text().toStdString(), c.shown);
        // Moves the caret to the end without selecting, so the paste adds to the text instead of
        // replacing it: "b3" becomes "b3b3".
        editor->end(false);
        ctrl(Qt::Key_V, 22);
        EXPECT_EQ(editor->text().toStdString(), std::string(c.shown) + c.shown);
        ASSERT_EQ(Editor(), editor) << "the keys do not end the edit";
        // Ends the edit without storing, so the next case can give the same cell another type.
        SendKey(editor, Qt::Key_Escape);
        ProcessEvents();
    }
}

// A popup takes Qt's focus while it is open: the editor's own context menu opens over a cell
// being edited, the edit goes on when it closes, and Enter then stores what was typed.
TEST_F(GridCtrlTest, APopupDoesNotEndTheEdit)
{
    Click(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    ::TypeText(gridCtrl.get(), QStringLiteral("x"));
    ProcessEvents();
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ::TypeText(editor, QStringLiteral("y"));
    owner->entries.clear();
    const QPoint at(5, 5);
    // Sent straight to the editor with matching local and global positions, as a right click would
    // do.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &menu);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "the editor's menu shows";
    // No code may arrive while the menu is open; a GVN_ENDEDIT here would mean that the loss of
    // focus ended the edit.
    EXPECT_EQ(Codes(), std::vector<int>{});
    ASSERT_EQ(Editor(), editor);
    // Closing the menu gives the focus back. (The offscreen platform then also reports the
    // main window as deactivated, which a display does not: the checks come before that.)
    popup->close();
    // The same pointer proves that the edit went on, rather than a new editor having opened.
    ASSERT_EQ(Editor(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("xy"));
    EXPECT_EQ(QApplication::focusWidget(), editor);
    SendKey(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ProcessEvents();
    EXPECT_EQ(gridCtrl->GetItemText(2, 2), QStringLiteral("xy"));
}

TEST_F(GridCtrlTest, ChoiceListOpensOnSpaceNotOnTyping)
{
    gridCtrl->SetColumnChoices(
        2, {{Variant(LONG(1)), QStringLiteral("one")}, {Variant(LONG(2)), QStringLiteral("two")}});
    gridCtrl->SetItemType(2, 2, TypeChoice);
    gridCtrl->SetItemValue(2, 2, Variant(LONG(1)));
    Click(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    owner->entries.clear();
    ::TypeText(gridCtrl.get(), QStringLiteral("t"));
    ProcessEvents();
    // The typed character is reported as a key and starts an edit, yet a choice cell has no text
    // field to put it in.
    EXPECT_EQ(Codes(), (std::vector<int>{GVN_KEYDOWN, GVN_BEGINEDIT}))
        << "the edit begins, but no list opens";
    SendKey(gridCtrl.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ProcessEvents();
    auto* list = dynamic_cast<CInPlaceList*>(QApplication::activePopupWidget());
    ASSERT_NE(list, nullptr);
    // The stored value 1 belongs to the first choice, so the list opens with entry 0 selected.
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->GetCount(), 2);
    RECT cell;
    gridCtrl->GetCellRect(2, 2, cell);
    // The list hangs from the bottom edge of the cell. Its geometry is in screen coordinates, so
    // the cell's corner is converted before comparing.
    POINT topLeft{cell.left, cell.bottom};
    gridCtrl->ClientToScreen(&topLeft);
    EXPECT_EQ(list->geometry().top(), topLeft.y);
    // The list is four cell heights tall although it holds only two choices.
    EXPECT_EQ(list->geometry().height(), 4 * (cell.bottom - cell.top));
    // Moves from "one" to "two"; Enter then stores that choice's value, and the cell's text
    // follows from the value.
    SendKey(list, Qt::Key_Down);
    SendKey(list, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ProcessEvents();
    EXPECT_EQ(gridCtrl->GetItemValue(2, 2).lVal, 2);
    EXPECT_EQ(gridCtrl->GetItemText(2, 2), QStringLiteral("two"));
}

TEST_F(GridCtrlTest, ChoiceListEndsOnCtrlDownAndEscapeKeepsTheValue)
{
    gridCtrl->SetColumnChoices(2, {{Variant(LONG(1)), QStringLiteral("one")},
                                   {Variant(LONG(2)), QStringLiteral("two")},
                                   {Variant(LONG(3)), QStringLiteral("three")}});
    gridCtrl->SetItemType(2, 2, TypeChoice);
    gridCtrl->SetItemValue(2, 2, Variant(LONG(1)));
    struct Case
    {
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        LONG value;
    };
    // The cases build on each other. The first goes from 1 to 2 and Ctrl+Down stores it. The
    // second opens at 2 and moves to 3, but Escape drops that, so 2 remains.
    const Case cases[] = {
        {{{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::ControlModifier}}, 2},
        {{{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}}, 2},
    };
    for (const Case& c : cases)
    {
        Click(gridCtrl.get(), Centre(2, 2));
        ProcessEvents();
        SendKey(gridCtrl.get(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ProcessEvents();
        auto* list = dynamic_cast<CInPlaceList*>(QApplication::activePopupWidget());
        ASSERT_NE(list, nullptr);
        for (const auto& [key, modifiers] : c.keys)
            SendKey(list, key, modifiers);
        ProcessEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list closed";
        EXPECT_EQ(gridCtrl->GetItemValue(2, 2).lVal, c.value);
        // Moves time past the double-click limit; otherwise the next case's click on the same cell
        // would count as a double click.
        AdvanceTime(int(GetDoubleClickTime()) + 1);
    }
}

TEST_F(GridCtrlTest, TitleTipOnlyForClippedText)
{
    // The tip goes away when the application loses the focus, so the grid takes it before the tip
    // is shown.
    gridCtrl->SetFocus();
    ProcessEvents();
    RECT rect;
    gridCtrl->GetCellRect(2, 2, rect);
    gridCtrl->TitleTip().Show(rect, QStringLiteral("c2"), 0, &rect);
    // Show itself compares the text with the rectangle; the caller need not check whether the text
    // is clipped.
    EXPECT_FALSE(gridCtrl->TitleTip().IsWindowVisible()) << "the text fits";
    gridCtrl->TitleTip().Show(rect, QStringLiteral("a much longer text than the cell can hold"), 0, &rect);
    EXPECT_TRUE(gridCtrl->TitleTip().IsWindowVisible());
    // The tip puts a space on either side of the text it was given.
    EXPECT_EQ(gridCtrl->TitleTip().ShownText(),
              QStringLiteral(" a much longer text than the cell can hold "));
    gridCtrl->TitleTip().Hide();
    EXPECT_FALSE(gridCtrl->TitleTip().IsWindowVisible());
}

TEST_F(GridCtrlTest, PrintedPagesAndTheirFooter)
{
    // Enough rows to need more than one page of this size.
    gridCtrl->SetRowCount(60);
    int pages = 0;
    const QImage page2 = gridCtrl->PrintPageToImage(2, {850, 1100}, &pages);
    ASSERT_GT(pages, 1);
    // The footer sits at the foot of the page; pages differ there only in their numbers.
    const QImage page1 = gridCtrl->PrintPageToImage(1, {850, 1100});
    const QRect footer(0, 1100 - 80, 850, 80);
    // Compares only the bottom 80 pixels, so the differing rows of the two pages cannot make this
    // pass.
    EXPECT_NE(page1.copy(footer), page2.copy(footer));
    EXPECT_EQ(CGridCtrl::PageText(2, 3), QStringLiteral("Page 2 of 3"));
    // A grid with only fixed rows prints nothing and leaves the page count alone.
    gridCtrl->SetRowCount(1);
    CGridCtrl::PrintInfo info;
    // A marker that preparation would not produce here; finding it unchanged shows that the page
    // count was not written.
    info.maxPage = 9;
    QImage image(100, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    gridCtrl->OnBeginPrinting(&painter, {100, 100}, info);
    EXPECT_EQ(info.maxPage, 9);
}

} // namespace

namespace
{

// Logs the name of each clipboard call into a vector that the test owns, so the calls can be read
// whoever holds this object; the vector has to exist for as long as calls arrive. Only UpdateCopy
// touches its command, which lets a test see that the delegate's answer reaches the caller.
class RecordingOps : public CGridCtrl::CClipboardOps
{
public:
    explicit RecordingOps(std::vector<QString>* calls) : m_calls(calls) {}
    void Cut(CGridCtrl*) override { m_calls->push_back(QStringLiteral("Cut")); }
    void Copy(CGridCtrl*) override { m_calls->push_back(QStringLiteral("Copy")); }
    void Paste(CGridCtrl*) override { m_calls->push_back(QStringLiteral("Paste")); }
    void UpdateCopy(CGridCtrl*, CCmdUI* ui) override
    {
        m_calls->push_back(QStringLiteral("UpdateCopy"));
        ui->Enable(TRUE);
    }
    void UpdateCut(CGridCtrl*, CCmdUI*) override { m_calls->push_back(QStringLiteral("UpdateCut")); }
    void UpdatePaste(CGridCtrl*, CCmdUI*) override { m_calls->push_back(QStringLiteral("UpdatePaste")); }

private:
    std::vector<QString>* m_calls;
};

TEST_F(GridCtrlTest, ClipboardKeysCopyAndPasteText)
{
    Click(gridCtrl.get(), Centre(1, 1));
    Click(gridCtrl.get(), Centre(2, 2), Qt::LeftButton, Qt::ShiftModifier);
    ProcessEvents();
    SendKey(gridCtrl.get(), Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    // The 2 x 2 selection is written with tabs between columns and a line feed between rows.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("b1\tc1\nb2\tc2"));
    // A plain click replaces the selection with one cell, which becomes the paste target: "b1"
    // lands at 5,3 and "c2" one row down and one column right.
    Click(gridCtrl.get(), Centre(5, 3));
    ProcessEvents();
    SendKey(gridCtrl.get(), Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(gridCtrl->GetItemText(5, 3), QStringLiteral("b1"));
    EXPECT_EQ(gridCtrl->GetItemText(6, 4), QStringLiteral("c2"));
    CCmdUI ui;
    // Starts disabled, so the handler has to enable the command itself.
    ui.Enable(FALSE);
    gridCtrl->OnUpdateEditPaste(&ui);
    EXPECT_TRUE(ui.IsEnabled());
}

TEST_F(GridCtrlTest, CutOnALockedGridDoesNothingAndIsDisabled)
{
    gridCtrl->Editable = false;
    Click(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    // A known text shows whether the cut wrote to the clipboard before it was refused.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    gridCtrl->OnEditCut();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(gridCtrl->GetItemText(2, 2), QStringLiteral("c2"));
    CCmdUI ui;
    ui.Enable(TRUE);
    gridCtrl->OnUpdateEditCut(&ui);
    EXPECT_FALSE(ui.IsEnabled());
    // The same command object is still disabled from the cut, so copy must switch it on: a locked
    // grid can still be copied from.
    gridCtrl->OnUpdateEditCopy(&ui);
    EXPECT_TRUE(ui.IsEnabled());
}

TEST_F(GridCtrlTest, TheDelegateTakesEveryClipboardCommand)
{
    std::vector<QString> calls;
    gridCtrl->SetClipboardOps(new RecordingOps(&calls));
    gridCtrl->SetFocusCell(2, 2);
    gridCtrl->SetFocus();
    ProcessEvents();
    SendKey(gridCtrl.get(), Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")); // nothing selected
    SendKey(gridCtrl.get(), Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
    // Shift+Insert is a second key for paste and must end up in the same delegate call as the
    // command.
    SendKey(gridCtrl.get(), Qt::Key_Insert, Qt::ShiftModifier);
    gridCtrl->Editable = false; // the delegate decides, whatever the settings
    CCmdUI ui;
    ui.Enable(FALSE);
    gridCtrl->OnUpdateEditCopy(&ui);
    gridCtrl->OnUpdateEditCut(&ui);
    gridCtrl->OnUpdateEditPaste(&ui);
    gridCtrl->SendMessage(WM_COMMAND, CGridCtrl::ID_EDIT_PASTE);
    // The order follows the steps above: three keys, three updates, then the paste from the
    // command message.
    EXPECT_EQ(calls, (std::vector<QString>{"Copy", "Cut", "Paste", "UpdateCopy", "UpdateCut", "UpdatePaste",
                                           "Paste"}));
    // It was switched off before the updates, and UpdateCopy is the only call that enables it.
    EXPECT_TRUE(ui.IsEnabled());
}

TEST_F(GridCtrlTest, MovingOverAClippedCellShowsTheTitleTip)
{
    gridCtrl->SetFocus();
    // The text must be wider than the 60 pixel column, because text that fits shows no tip.
    gridCtrl->SetItemText(2, 2, QStringLiteral("a text far too long for sixty pixels"));
    ProcessEvents();
    MoveMouse(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    ASSERT_TRUE(gridCtrl->TitleTip().IsWindowVisible());
    MoveMouse(gridCtrl.get(), Centre(3, 3));
    ProcessEvents();
    // The tip lies over the cell and receives the mouse itself. A point far outside it tells it
    // that the pointer has left.
    MoveMouse(&gridCtrl->TitleTip(), {-200, -200});
    ProcessEvents();
    EXPECT_FALSE(gridCtrl->TitleTip().IsWindowVisible());
    // A short text shows none.
    MoveMouse(gridCtrl.get(), Centre(4, 4));
    ProcessEvents();
    EXPECT_FALSE(gridCtrl->TitleTip().IsWindowVisible());
}

TEST_F(GridCtrlTest, TitleTipPassesScrollBarClicksAsNonClientClicks)
{
    // Forty rows of 20 need 800 pixels in a window of 300, so the vertical scroll bar appears.
    gridCtrl->SetRowCount(40);
    gridCtrl->SetFocus();
    gridCtrl->SetItemText(2, 2, QStringLiteral("a text far too long for sixty pixels"));
    ProcessEvents();
    QScrollBar* bar = gridCtrl->ScrollBarWidget(SB_VERT);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const int before = gridCtrl->GetScrollPos(SB_VERT);
    MoveMouse(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    ASSERT_TRUE(gridCtrl->TitleTip().IsWindowVisible());
    // A press on the tip at a point over the grid's scroll bar, below its thumb.
    const QPoint onBar = bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() - 30));
    // The press goes to the tip, so the screen point is expressed in the tip's own coordinates,
    // although it lies outside its window.
    const QPoint onTip = gridCtrl->TitleTip().mapFromGlobal(onBar);
    PressMouse(&gridCtrl->TitleTip(), POINT{onTip.x(), onTip.y()});
    ProcessEvents();
    // The tip hides first and then hands the press on, so both results are checked.
    EXPECT_FALSE(gridCtrl->TitleTip().IsWindowVisible());
    EXPECT_GT(gridCtrl->GetScrollPos(SB_VERT), before) << "the scroll bar got the click";
}

TEST_F(GridCtrlTest, TitleTipGoesWhenTheApplicationLosesTheFocus)
{
    gridCtrl->SetFocus();
    gridCtrl->SetItemText(2, 2, QStringLiteral("a text far too long for sixty pixels"));
    ProcessEvents();
    MoveMouse(gridCtrl.get(), Centre(2, 2));
    ProcessEvents();
    ASSERT_TRUE(gridCtrl->TitleTip().IsWindowVisible());
    // Another application takes the focus.
    QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                              Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
    ProcessEvents();
    EXPECT_FALSE(gridCtrl->TitleTip().IsWindowVisible()) << "no window of the application has the focus";
}

} // namespace

namespace
{

TEST_F(GridCtrlTest, PrintsEveryPageToAPdf)
{
    gridCtrl->SetRowCount(60);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("grid.pdf"));
    const int pages = gridCtrl->PrintToPdf(path);
    ASSERT_GT(pages, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects in the raw file. The character after the name matters: without it "/Type
    // /Pages", the page tree, would be counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
              pages);
}

} // namespace

namespace
{

/// The pages of a PDF file the print system wrote, -1 when there is no such file.
int PdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // The same count as in the test above, with the three endings that can follow the name.
    return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "));
}

TEST_F(GridCtrlTest, PrintsThePrintersPageRange)
{
    gridCtrl->SetRowCount(60);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Prints to a PDF printer with the range from-to (0: none); the pages printed.
    auto print = [&](int from, int to, int* filePages)
    {
        // The range is part of the file name, so no case can read the file of an earlier one.
        const QString path = folder.filePath(QStringLiteral("grid%1-%2.pdf").arg(from).arg(to));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Without a range the printer keeps its default and prints all pages.
        if (from > 0)
        {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        const int printed = gridCtrl->Print(printer);
        *filePages = PdfPageCount(path);
        return printed;
    };
    int filePages = 0;
    const int pages = print(0, 0, &filePages);
    // The cases need a page 2 with at least one more page after it.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(filePages, pages);
    struct Case
    {
        int from, to;
        int printed;
    };
    // An end past the last page is cut back: with 4 pages, 2 to 9 prints 3. A range that starts
    // past the end prints nothing.
    const Case cases[] = {{2, 2, 1}, {2, pages + 5, pages - 1}, {pages + 1, pages + 2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to);
        EXPECT_EQ(print(c.from, c.to, &filePages), c.printed);
        // When nothing was printed the file is left out of the check, as there is no page to
        // count.
        if (c.printed > 0)
        {
            EXPECT_EQ(filePages, c.printed);
        }
    }
}

} // namespace

namespace
{

TEST_F(GridCtrlTest, BorderDragsShowAnInvertedLineAndResize)
{
    gridCtrl->AllowColumnResize = true;
    gridCtrl->AllowRowResize = true;
    struct Case
    {
        bool column;
        POINT press, to; // the border between columns 1 and 2 (x = 120), rows 1 and 2 (y = 40)
        POINT probe;     // a point on the line at `to`, and the pixel beside it
        int size;        // the new width of column 1 or height of row 1
    };
    // The new size runs from the cell's near edge to the drop point, not by the distance dragged:
    // column 1 starts at 60 and the drop at 150 gives 90, where 60 plus the 29 dragged pixels
    // would give 89.
    const Case cases[] = {
        {true, {121, 10}, {150, 10}, {150, 110}, 150 - 60},
        {false, {10, 41}, {10, 70}, {230, 70}, 70 - 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.column ? "column" : "row");
        SurfaceOf(gridCtrl.get());
        // The line is two pixels wide. This is its second pixel, and the one after it must stay
        // unchanged.
        const POINT second = c.column ? POINT{c.probe.x + 1, c.probe.y} : POINT{c.probe.x, c.probe.y + 1};
        const POINT beside = c.column ? POINT{c.probe.x + 2, c.probe.y} : POINT{c.probe.x, c.probe.y + 2};
        // Read before the press, since the line is defined only relative to what was beneath it.
        const COLORREF before[] = {Pixel(c.probe.x, c.probe.y), Pixel(second.x, second.y),
                                   Pixel(beside.x, beside.y)};
        MoveMouse(gridCtrl.get(), c.press);
        PressMouse(gridCtrl.get(), c.press);
        MoveMouse(gridCtrl.get(), c.to, Qt::LeftButton);
        // The exclusive or with 0xFFFFFF flips all three colour parts, which makes the line
        // visible on any background but mid grey.
        EXPECT_EQ(Pixel(c.probe.x, c.probe.y), before[0] ^ 0xFFFFFF) << "two pixels wide, inverted";
        EXPECT_EQ(Pixel(second.x, second.y), before[1] ^ 0xFFFFFF);
        EXPECT_EQ(Pixel(beside.x, beside.y), before[2]);
        // The size changes on release; until then only the line has moved.
        ReleaseMouse(gridCtrl.get(), c.to);
        ProcessEvents();
        EXPECT_EQ(c.column ? gridCtrl->GetColumnWidth(1) : gridCtrl->GetRowHeight(1), c.size);
        // Keeps the next case's press from counting as the second half of a double click.
        AdvanceTime(GetDoubleClickTime() + 1);
    }
}

} // namespace

namespace
{

TEST_F(GridCtrlTest, ACheckCellsTextStartsPastTheBoxEvenWithoutOne)
{
    // The first column of the cell holding a pixel other than the cell background.
    auto firstInk = [&](int row, int col)
    {
        RECT rect;
        EXPECT_TRUE(gridCtrl->GetCellRect(row, col, rect));
        const QImage surface = SurfaceOf(gridCtrl.get());
        // The top byte is alpha and is masked out on both sides, so that only the colour is
        // compared.
        const QRgb background = RgbOf(GetSysColor(COLOR_WINDOW)) & 0xFFFFFF;
        // Goes column by column from the left, so the first hit is the leftmost ink. The right and
        // bottom edges are left out because they carry the grid lines.
        for (int x = rect.left; x < rect.right; ++x)
            for (int y = rect.top; y < rect.bottom; ++y)
                if ((surface.pixel(x, y) & 0xFFFFFF) != background)
                    return x - rect.left;
        return -1;
    };
    gridCtrl->SetItemText(2, 2, QStringLiteral("X"));
    gridCtrl->SetItemText(3, 2, QStringLiteral("X"));
    gridCtrl->SetItemType(3, 2, TypeCheck);
    // An empty value draws no box, so the first ink found is the text and not the frame.
    gridCtrl->SetItemValue(3, 2, Variant());
    gridCtrl->SetItemText(3, 2, QStringLiteral("X"));
    const int plain = firstInk(2, 2);
    ASSERT_GE(plain, 0);
    // The room for the box is kept all the same: its width and a margin on each side.
    EXPECT_EQ(firstInk(3, 2), plain + CGridCtrl::CheckBoxSize().cx + 2 * gridCtrl->GetMargin());
}

} // namespace

namespace
{

/// A grid that lists the pages its footers were printed for.
class FooterLogGrid : public CGridCtrl
{
public:
    std::vector<std::pair<int, int>> footers; // current page, maximum page
    void PrintFooter(CDC* dc, PrintInfo& info) override
    {
        // Logs the numbers before the base class draws, so they are the ones the footer is printed
        // with.
        footers.emplace_back(info.currentPage, info.maxPage);
        CGridCtrl::PrintFooter(dc, info);
    }
};

TEST_F(GridCtrlTest, TheSecondOfThreePrintedPagesSaysSoAtItsFoot)
{
    FooterLogGrid grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 400, 300}, owner.get(), 78));
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColumnWidth(60);
    grid.SetColumnCount(5);
    grid.SetRowCount(2);
    grid.SetFixedRowCount(1);
    const SIZE paper{850, 1100};
    int pages = 0;
    // Adds rows until preparation reports three pages, which keeps the test independent of font
    // and row sizes on paper. The limit of 1000 ends the loop if that never happens.
    for (int rows = 2; rows < 1000 && pages < 3; ++rows)
    {
        grid.SetRowCount(rows);
        // A tiny image is enough to give the painter a device; the page size is passed separately
        // as the paper.
        QImage probe(8, 8, QImage::Format_RGB32);
        QPainter painter(&probe);
        CGridCtrl::PrintInfo info;
        grid.OnBeginPrinting(&painter, paper, info);
        // Each preparation is closed again before the next one starts with another row count.
        grid.OnEndPrinting(&painter, info);
        pages = info.maxPage;
    }
    ASSERT_EQ(pages, 3);
    grid.SetItemText(0, 1, QStringLiteral("Heading"));
    const QImage page = grid.PrintPageToImage(2, paper);
    // Printing page 2 alone draws one footer, and that footer already knows the total of three.
    EXPECT_EQ(grid.footers, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(CGridCtrl::PageText(2, 3), QStringLiteral("Page 2 of 3"));
    // Ink at the foot's left (the page text) and in the headings below the header.
    auto inked = [&](const QRect& area)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                    return true;
        return false;
    };
    // The page text is looked for in the left third of the last 60 pixels, and the headings in the
    // top eighth of the page.
    EXPECT_TRUE(inked(QRect(0, paper.cy - 60, paper.cx / 3, 60)));
    EXPECT_TRUE(inked(QRect(0, 0, paper.cx, paper.cy / 8)));
}

} // namespace
