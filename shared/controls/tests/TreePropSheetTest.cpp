/*
 * Runs a property sheet whose pages are chosen in a tree, and checks that tree, active page,
 * caption and message area stay in step. Make builds and shows a sheet from a list of titles;
 * tests then move the tree selection or call the sheet and look at the other side. Headings made
 * from shared title levels have no page, so selecting one hides the page and shows a message. The
 * fixture owns the pages and the sheet holds plain pointers, which fixes the order in which they
 * are destroyed.
 */
#include "shared/controls/TreePropSheet.h"

#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QPixmap>
#include <QTreeWidget>

#include <memory>
#include <vector>

using namespace TreePropSheet;

namespace
{
class Page : public CPropertyPage
{
public:
    using CPropertyPage::CPropertyPage;
    // The sheet asks this before it leaves the page; FALSE keeps the page active.
    BOOL OnKillActive() override { return refuse ? FALSE : TRUE; }
    bool refuse = false;
};

class TreePropSheetTest : public WindowTest
{
protected:
    /// A shown sheet with pages of these titles.
    CTreePropSheet& Make(std::vector<QString> titles, BOOL captions = TRUE)
    {
        pages.clear(); // before the sheet, whose frame holds them
        sheet = std::make_unique<CTreePropSheet>(QStringLiteral("Effects"));
        // Has to come before show(), since the call fails once the window exists. The last FALSE
        // leaves the tree without images.
        EXPECT_TRUE(sheet->EnableTreeNavigation(TRUE, captions, FALSE));
        sheet->SetEmptyPageText(QStringLiteral("Choose a page below \"%s\"."));
        for (const QString& title : titles)
        {
            pages.push_back(std::make_unique<Page>(title));
            sheet->AddPage(pages.back().get());
        }
        sheet->show();
        ProcessEvents();
        return *sheet;
    }
    QTreeWidget* Tree() const { return sheet->GetPageTree(); }
    QString Current() const { return Tree()->currentItem() ? Tree()->currentItem()->text(0) : QString(); }
    QTreeWidgetItem* Item(const QString& text) const
    {
        // MatchRecursive reaches the items below headings. With equal texts the first match is
        // taken, so a test's titles should differ in their last level.
        const auto found = Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::unique_ptr<CTreePropSheet> sheet;
    std::vector<std::unique_ptr<Page>> pages; // destroyed before the sheet
};
} // namespace

TEST_F(TreePropSheetTest, TitlesMakeTheTree)
{
    Make({QStringLiteral("General"), QStringLiteral("Effects::Shadow"), QStringLiteral("Effects::Glow"),
          QStringLiteral("A\\::B"), QStringLiteral("C\\\\::D")});
    ASSERT_NE(Tree(), nullptr);
    QTreeWidgetItem* root = Tree()->invisibleRootItem();
    // Five titles make four top items, as the two Effects pages share one heading.
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("General"));
    QTreeWidgetItem* effects = root->child(1);
    EXPECT_EQ(effects->text(0), QStringLiteral("Effects"));
    EXPECT_EQ(effects->data(0, PageIndexRole).toInt(), -1);
    ASSERT_EQ(effects->childCount(), 2);
    // Glow is the third page added, so its index is 2; the heading takes no index.
    EXPECT_EQ(effects->child(1)->data(0, PageIndexRole).toInt(), 2);
    EXPECT_EQ(root->child(2)->text(0), QStringLiteral("A::B")) << "one backslash escapes the separator";
    EXPECT_EQ(root->child(2)->childCount(), 0);
    EXPECT_EQ(root->child(3)->text(0), QStringLiteral("C\\")) << "two backslashes are one";
    ASSERT_EQ(root->child(3)->childCount(), 1);
    EXPECT_EQ(root->child(3)->child(0)->text(0), QStringLiteral("D"));
    EXPECT_EQ(Current(), QStringLiteral("General"));
    EXPECT_EQ(Tree()->objectName(), QStringLiteral("pageTree32494"));
}

TEST_F(TreePropSheetTest, HeadingShowsTheEmptyPageMessage)
{
    Make({QStringLiteral("General"), QStringLiteral("Effects::Shadow"), QStringLiteral("Effects::Glow")});
    Tree()->setCurrentItem(Item(QStringLiteral("Effects")));
    EXPECT_TRUE(sheet->IsPageHidden());
    EXPECT_FALSE(pages[0]->isVisible());
    // The %s of the empty page text is replaced by the title of the selected heading.
    EXPECT_EQ(sheet->GetFrame()->GetMessageText(), QStringLiteral("Choose a page below \"Effects\"."));
    EXPECT_EQ(sheet->GetFrame()->GetCaptionText(), QStringLiteral("Effects"));
    Tree()->setCurrentItem(Item(QStringLiteral("Glow")));
    EXPECT_FALSE(sheet->IsPageHidden());
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_EQ(sheet->GetFrame()->GetCaptionText(), QStringLiteral("Glow"));
}

TEST_F(TreePropSheetTest, RefusingPageKeepsTheSelection)
{
    Make({QStringLiteral("General"), QStringLiteral("Effects::Shadow")});
    pages[0]->refuse = true;
    // One target is a heading, the other a page. Both mean leaving page 0, and its refusal puts
    // the tree selection back.
    for (const QString& target : {QStringLiteral("Effects"), QStringLiteral("Shadow")})
    {
        Tree()->setCurrentItem(Item(target));
        EXPECT_EQ(Current(), QStringLiteral("General")) << target.toStdString();
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        EXPECT_TRUE(pages[0]->isVisible());
    }
}

TEST_F(TreePropSheetTest, CtrlTabWalksTheTree)
{
    Make({QStringLiteral("General"), QStringLiteral("Effects::Shadow"),
          QStringLiteral("Effects::Glow::Inner"), QStringLiteral("Effects::Glow::Outer")});
    // Tree order: General, Effects, Shadow, Glow, Inner, Outer.
    const std::vector<QString> forward = {QStringLiteral("Effects"), QStringLiteral("Shadow"),
                                          QStringLiteral("Glow"),    QStringLiteral("Inner"),
                                          QStringLiteral("Outer"),   QStringLiteral("General")};
    // Headings are stops too, and after Outer the walk wraps round to General.
    for (const QString& expected : forward)
    {
        SendKey(Tree(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(Current(), expected);
    }
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
    SendKey(Tree(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Current(), QStringLiteral("Outer")) << "from the first item to the deepest last one";
    // Outer is the fourth page, so index 3, although it is the sixth item of the tree.
    EXPECT_EQ(sheet->GetActiveIndex(), 3);
    SendKey(Tree(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Current(), QStringLiteral("Inner"));
    SendKey(Tree(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Current(), QStringLiteral("Glow"));
}

TEST_F(TreePropSheetTest, CaptionBarAndItsAbsence)
{
    Make({QStringLiteral("General")}, TRUE);
    CPropPageFrame* frame = sheet->GetFrame();
    ASSERT_NE(frame, nullptr);
    const int height = frame->GetCaptionBarHeight();
    EXPECT_GT(height, 0);
    // One row stays between the bar and the content: a bar of 20 pixels puts the content at 21.
    EXPECT_EQ(frame->MessageRect().top, height + 1);
    auto* frameWindow = static_cast<QWidget*>(frame->FrameWindow());
    EXPECT_EQ(pages[0]->mapTo(frameWindow, QPoint(0, 0)).y(), height + 1)
        << "the page sits below the caption";
    // The caption is drawn: its left end in the inactive caption colour.
    auto* window = dynamic_cast<Wnd*>(frame->FrameWindow());
    EXPECT_EQ(PixelOf(window, 0, 1), GetSysColor(COLOR_INACTIVECAPTION));
    EXPECT_FALSE(sheet->EnableTreeNavigation(FALSE)) << "the window exists already";

    // This destroys the first sheet and its pages, so frame and window from above must not be used
    // any more.
    Make({QStringLiteral("General")}, FALSE);
    EXPECT_EQ(sheet->GetFrame()->MessageRect().top, 0);
    EXPECT_EQ(pages.back()->mapTo(static_cast<QWidget*>(sheet->GetFrame()->FrameWindow()), QPoint(0, 0)).y(),
              0);
    EXPECT_EQ(pages.back()->mapTo(sheet.get(), QPoint(0, 0)).y(),
              Tree()->mapTo(sheet.get(), QPoint(0, 0)).y())
        << "tree and page start at the same top";
}

TEST_F(TreePropSheetTest, PagesAddedLaterAndSelectedInCode)
{
    Make({QStringLiteral("General")});
    pages.push_back(std::make_unique<Page>(QStringLiteral("Effects::Outline")));
    sheet->AddPage(pages.back().get());
    // The tree is already shown, so AddPage itself has to make the heading and the item.
    ASSERT_NE(Item(QStringLiteral("Outline")), nullptr);
    EXPECT_TRUE(sheet->SetActivePage(1));
    EXPECT_EQ(Current(), QStringLiteral("Outline"));
    // Removing the page before it must not cost Outline its selection. The removed page object
    // still belongs to the fixture.
    sheet->RemovePage(0);
    EXPECT_EQ(Item(QStringLiteral("General")), nullptr);
    EXPECT_EQ(Current(), QStringLiteral("Outline"));
}

namespace
{
QIcon SolidIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QRgb IconColour(const QIcon& icon)
{
    // The mask drops the alpha byte, so 0xFFFF0000 becomes 0xFF0000. A null icon gives 0, the same
    // as black, so black cannot serve as a test colour.
    return icon.isNull() ? 0 : icon.pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF;
}
} // namespace

TEST_F(TreePropSheetTest, TreeImagesAreThePageIconsOrTheDefaults)
{
    // Make turns the images off, so this sheet is built by hand, again with the old pages
    // destroyed before the old sheet.
    pages.clear();
    sheet = std::make_unique<CTreePropSheet>(QStringLiteral("Effects"));
    ASSERT_TRUE(sheet->EnableTreeNavigation(TRUE, TRUE, TRUE));
    // Red goes to headings, green to pages that have no icon of their own.
    sheet->SetTreeDefaultImages(SolidIcon(Qt::red), SolidIcon(Qt::green));
    for (const QString& title : {QStringLiteral("General"), QStringLiteral("Effects::Shadow")})
    {
        pages.push_back(std::make_unique<Page>(title));
        sheet->AddPage(pages.back().get());
    }
    pages[0]->setWindowIcon(SolidIcon(Qt::blue));
    sheet->show();
    ProcessEvents();
    EXPECT_EQ(IconColour(Item(QStringLiteral("General"))->icon(0)), qRgb(0, 0, 255) & 0xFFFFFF)
        << "the page's own icon";
    EXPECT_EQ(IconColour(Item(QStringLiteral("Effects"))->icon(0)), qRgb(255, 0, 0) & 0xFFFFFF)
        << "a heading's default";
    EXPECT_EQ(IconColour(Item(QStringLiteral("Shadow"))->icon(0)), qRgb(0, 255, 0) & 0xFFFFFF)
        << "the default of a page without an icon";

    // The caption shows the selected item's icon at its left.
    auto* window = dynamic_cast<Wnd*>(sheet->GetFrame()->FrameWindow());
    ASSERT_NE(window, nullptr);
    const int middle = sheet->GetFrame()->GetCaptionBarHeight() / 2;
    // x = 7 falls inside the icon. The pixel is compared with RGB, which keeps red in the low
    // byte, while the tree icons above use qRgb.
    EXPECT_EQ(PixelOf(window, 3 + 4, middle), RGB(0, 0, 255));
    Tree()->setCurrentItem(Item(QStringLiteral("Shadow")));
    // Lets the caption repaint before its pixel is read again.
    ProcessEvents();
    EXPECT_EQ(PixelOf(window, 3 + 4, middle), RGB(0, 255, 0));
}
