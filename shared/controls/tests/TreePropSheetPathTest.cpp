/*
 * Exercises how page titles become a tree, without a sheet or a window: a title is split level by
 * level, an item is found or made for each level, and the items are walked in order. The tree
 * tests build a root with Fill and then look at texts, child counts and stored page indices. Items
 * are found again by their text, so titles that share levels share items.
 */
#include "shared/controls/TreePropSheetPath.h"

#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>

using namespace TreePropSheet;

TEST(TreePropSheetPath, SplitsAtTheFirstUnescapedSeparator)
{
    struct Case
    {
        QString path, first, rest;
    };
    // The literals double each backslash. The sixth path is A\\\::B::C: the first two backslashes
    // give one, the third escapes the separator, so the first level is A\::B. In the third path
    // the rest stays joined as B::C, ready for another split.
    const Case cases[] = {
        {"Page", "Page", ""},
        {"Effects::Shadow", "Effects", "Shadow"},
        {"A::B::C", "A", "B::C"},
        {"A\\::B", "A::B", ""},           // escaped separator
        {"A\\\\::B", "A\\", "B"},         // escaped backslash, then a separator
        {"A\\\\\\::B::C", "A\\::B", "C"}, // both escapes, then a separator
        {"A\\\\B", "A\\B", ""},
        {"::A::B", "::A", "B"}, // a leading separator stays in the first level
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        const auto [first, rest] = SplitPagePath(c.path);
        EXPECT_EQ(first, c.first) << c.path.toStdString();
        EXPECT_EQ(rest, c.rest) << c.path.toStdString();
    }
}

namespace
{

// Fills a tree as the sheet does: one item per page title, holding the page index.
std::unique_ptr<QTreeWidgetItem> Fill(const QStringList& titles, int* headingsMade = nullptr)
{
    auto root = std::make_unique<QTreeWidgetItem>();
    for (int i = 0; i < titles.size(); ++i)
    {
        QTreeWidgetItem* item = FindOrMakeTitleItem(root.get(), titles[i],
                                                    [&](QTreeWidgetItem*, bool more)
                                                    {
                                                        // more is true for an item above the last level of
                                                        // its title. A heading that is found again is not
                                                        // counted twice.
                                                        if (more && headingsMade)
                                                            ++*headingsMade;
                                                    });
        item->setData(0, PageIndexRole, i);
    }
    return root;
}

} // namespace

TEST(TreePropSheetPath, TitlesSharingAFirstLevelMakeOneHeading)
{
    int headings = 0;
    const auto root = Fill({"Glow::Inner", "Glow::Outer", "Outline"}, &headings);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* glow = root->child(0);
    EXPECT_EQ(glow->text(0), "Glow");
    EXPECT_EQ(glow->data(0, PageIndexRole).toInt(), -1);
    ASSERT_EQ(glow->childCount(), 2);
    EXPECT_EQ(glow->child(1)->text(0), "Outer");
    EXPECT_EQ(glow->child(1)->data(0, PageIndexRole).toInt(), 1);
    EXPECT_EQ(headings, 1);
    EXPECT_EQ(FindPageItem(root.get(), 2), root->child(1));
    EXPECT_EQ(FindPageItem(root.get(), 3), nullptr);
    // Nothing is found for -1, although the Glow heading holds -1 as its page index.
    EXPECT_EQ(FindPageItem(root.get(), -1), nullptr);
}

TEST(TreePropSheetPath, EscapesInTitles)
{
    const auto root = Fill({"A\\::B", "C\\\\::D"});
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "A::B");
    EXPECT_EQ(root->child(0)->childCount(), 0);
    EXPECT_EQ(root->child(1)->text(0), "C\\");
    ASSERT_EQ(root->child(1)->childCount(), 1);
    EXPECT_EQ(root->child(1)->child(0)->text(0), "D");
}

TEST(TreePropSheetPath, EqualTitlesShareTheItemOfTheLaterPage)
{
    const auto root = Fill({"Same", "Same"});
    ASSERT_EQ(root->childCount(), 1);
    // The second title finds the first one's item and overwrites index 0 with 1, which leaves page
    // 0 without an item.
    EXPECT_EQ(root->child(0)->data(0, PageIndexRole).toInt(), 1);
}

TEST(TreePropSheetPath, CtrlTabOrder)
{
    // A, A::B, A::B::C, D, E::F in tree order.
    const auto root = Fill({"A", "A::B::C", "D", "E::F"});
    QTreeWidgetItem* a = root->child(0);
    QTreeWidgetItem* b = a->child(0);
    QTreeWidgetItem* c = b->child(0);
    QTreeWidgetItem* d = root->child(1);
    QTreeWidgetItem* e = root->child(2);
    QTreeWidgetItem* f = e->child(0);
    const std::vector<QTreeWidgetItem*> order = {a, b, c, d, e, f};
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        QTreeWidgetItem* next = order[(i + 1) % order.size()];
        // The size is added before 1 is taken off because the index is unsigned: for i = 0 this
        // gives 5, the last item.
        QTreeWidgetItem* previous = order[(i + order.size() - 1) % order.size()];
        EXPECT_EQ(NextTreeItem(root.get(), order[i]), next) << i;
        EXPECT_EQ(PreviousTreeItem(root.get(), order[i]), previous) << i;
    }
}
