// The splitter with saved sizes: what a profile section restores, the round trip of saved
// sizes, and the notification its parent gets after each new layout.
#include "shared/controls/MySplitterWnd.h"

#include "shared/settings/SettingsProfile.h"
#include "shared/window/testing/WindowTest.h"

#include <QSplitterHandle>

#include <map>

namespace
{
// A profile of integers in memory.
class IntProfile : public SettingsProfile
{
public:
    // An entry that was never written gives the caller's default, which is how a fresh profile
    // looks to the splitter.
    int GetProfileInt(const QString& s, const QString& e, int def) override
    {
        const auto it = values.find({s, e});
        return it == values.end() ? def : it->second;
    }
    // Strings and binary data are not kept: reading finds none and writing reports failure. Sizes
    // therefore have to travel as integers.
    QString GetProfileString(const QString&, const QString&, const QString& def) override { return def; }
    bool GetProfileBinary(const QString&, const QString&, QByteArray&) override { return false; }
    bool WriteProfileInt(const QString& s, const QString& e, int v) override
    {
        values[{s, e}] = v;
        return true;
    }
    bool WriteProfileString(const QString&, const QString&, const QString&) override { return false; }
    bool WriteProfileBinary(const QString&, const QString&, const QByteArray&) override { return false; }
    bool DeleteProfileValue(const QString& s, const QString& e) override { return values.erase({s, e}) != 0; }

    std::map<std::pair<QString, QString>, int> values;
};

const QString kSection = QStringLiteral("Details Frame\\Split 1\\");

class SplitterTest : public WindowTest
{
protected:
    SplitterTest()
    {
        // The splitters are made with new and get this log as their parent, so Qt deletes them
        // along with it.
        owner = std::make_unique<NotificationLog>(Host(400, 300));
        owner->resize(400, 300);
        owner->show();
        splitter = new CMySplitterWnd(1, 2, owner.get(), 0xE900);
        splitter->setGeometry(0, 0, 400, 300);
        splitter->show();
        // The frame's built-in sizes.
        splitter->SetColumnInfo(0, 120, 40);
        splitter->SetColumnInfo(1, 0, 0);
        // SetColumnInfo only states the sizes; the layout pass applies them.
        splitter->RecalcLayout();
        ProcessEvents();
        // Drops the notifications caused by setting up, so a test sees only its own.
        owner->entries.clear();
    }
    int Column(int c) const
    {
        int current = 0;
        int minimum = 0;
        splitter->GetColumnInfo(c, current, minimum);
        return current;
    }

    std::unique_ptr<NotificationLog> owner;
    CMySplitterWnd* splitter = nullptr;
    IntProfile profile;
};

// One state of the stored section, with the answer LoadRowSizes should give and the sizes the
// splitter should have afterwards.
struct LoadCase
{
    const char* name;
    std::map<QString, int> stored;
    bool answer;
    int column0;
    int row0Minimum;
};

TEST_F(SplitterTest, LoadingRestoresWhatTheSectionHoldsInOrder)
{
    // Loading goes through the entries in order, rows before columns, and ends at the first gap.
    // In the third case the width of 200 is stored but its minimum is not, so column 0 stays at
    // 120, while row 0 has already got its minimum of 25. The answer is true only when nothing was
    // absent. Entry names must match letter for letter.
    const LoadCase cases[] = {
        {"fresh profile", {}, false, 120, 0},
        {"row 0 only", {{"Row0 Size", 300}, {"Row0 Minumum", 25}}, false, 120, 25},
        {"column 0 without its minimum",
         {{"Row0 Size", 300}, {"Row0 Minumum", 25}, {"Col0 Size", 200}},
         false,
         120,
         25},
        {"everything",
         {{"Row0 Size", 300},
          {"Row0 Minumum", 25},
          {"Col0 Size", 200},
          {"Col0 Minumum", 50},
          {"Col1 Size", 195},
          {"Col1 Minumum", 0}},
         true,
         200,
         25},
    };
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the sizes back to their starting values, since the splitter is shared by the cases
        // and an earlier load would show through.
        splitter->SetRowInfo(0, 300, 0);
        splitter->SetColumnInfo(0, 120, 40);
        splitter->RecalcLayout();
        profile.values.clear();
        for (const auto& [entry, value] : c.stored)
            profile.values[{kSection, entry}] = value;
        EXPECT_EQ(splitter->LoadRowSizes(profile, kSection), c.answer ? TRUE : FALSE);
        splitter->RecalcLayout();
        EXPECT_EQ(Column(0), c.column0);
        int current = 0;
        int minimum = 0;
        splitter->GetRowInfo(0, current, minimum);
        EXPECT_EQ(minimum, c.row0Minimum);
        EXPECT_EQ(current, 300);
    }
}

TEST_F(SplitterTest, SavedSizesComeBackInAnotherSplitter)
{
    splitter->SetColumnInfo(0, 170, 60);
    splitter->RecalcLayout();
    splitter->SaveRowSizes(profile, kSection);
    EXPECT_EQ(profile.values.at({kSection, QStringLiteral("Col0 Size")}), 170);
    EXPECT_EQ(profile.values.at({kSection, QStringLiteral("Col0 Minumum")}), 60);
    EXPECT_EQ(profile.values.at({kSection, QStringLiteral("Row0 Size")}), 300);
    // A size and a minimum for one row and two columns make six entries.
    EXPECT_EQ(profile.values.size(), 6u);

    // A second splitter that was never given sizes, so the 170 and 60 below can only come from the
    // profile.
    auto* other = new CMySplitterWnd(1, 2, owner.get(), 0xE901);
    other->setGeometry(0, 0, 400, 300);
    other->show();
    ASSERT_TRUE(other->LoadRowSizes(profile, kSection));
    other->RecalcLayout();
    int current = 0;
    int minimum = 0;
    other->GetColumnInfo(0, current, minimum);
    EXPECT_EQ(current, 170);
    EXPECT_EQ(minimum, 60);
}

TEST_F(SplitterTest, AFrameOfRowsKeepsRowHeights)
{
    // With two rows and one column, the stated height of row 0 is saved as it is, and the only
    // column is saved at the full width of 200.
    auto* rows = new CMySplitterWnd(2, 1, owner.get(), 0xE902);
    rows->setGeometry(0, 0, 200, 300);
    rows->show();
    rows->SetRowInfo(0, 90, 30);
    rows->RecalcLayout();
    rows->SaveRowSizes(profile, kSection);
    EXPECT_EQ(profile.values.at({kSection, QStringLiteral("Row0 Size")}), 90);
    EXPECT_EQ(profile.values.at({kSection, QStringLiteral("Row0 Minumum")}), 30);
    EXPECT_EQ(profile.values.at({kSection, QStringLiteral("Col0 Size")}), 200);
}

TEST_F(SplitterTest, DraggingTheBarNotifiesTheParentAfterTheNewLayout)
{
    std::vector<int> widthsSeen;
    // Runs while the notification is being delivered, so the width it notes shows whether the
    // layout was already done by then.
    owner->answer = [&](NMHDR*)
    {
        widthsSeen.push_back(Column(0));
        return LRESULT(0);
    };
    QSplitterHandle* bar = splitter->handle(1);
    ASSERT_NE(bar, nullptr);
    const int y = bar->height() / 2;
    ASSERT_EQ(Column(0), 120);
    // The bar moves with the pointer: the release comes where the pointer is on the moved bar.
    PressMouse(bar, POINT{1, y});
    MoveMouse(bar, POINT{61, y}, Qt::LeftButton);
    ReleaseMouse(bar, POINT{1, y});
    ASSERT_FALSE(owner->entries.empty());
    EXPECT_EQ(owner->entries.back().code, CMySplitterWnd::NotifyLayout);
    EXPECT_EQ(owner->entries.back().id, UINT_PTR(0xE900));
    EXPECT_EQ(owner->entries.back().from, splitter);
    // The pointer went from 1 to 61, so the column grew by 60 from 120.
    EXPECT_EQ(widthsSeen.back(), 180);
}
} // namespace
