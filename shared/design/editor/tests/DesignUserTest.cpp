/*
 * Tests how CDesignUser objects work on a design through a CDesignProxy. The proxy holds the
 * design and the orientation shown, and its users are told by events when the shown version
 * changes. RecordingUser counts these events and writes connects and disconnects to g_log, where
 * LoggedLayout also notes its destruction, so the order across objects can be compared as one
 * list.
 */
#include "shared/design/editor/DesignUser.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DesignUserTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { jvxImage::RegisterEngineClasses(); }
};

namespace
{
std::vector<std::string> g_log;

class LoggedLayout : public CDesignPackLayout
{
public:
    ~LoggedLayout() override { g_log.push_back("deleted"); }
};

class RecordingUser : public CDesignUser
{
public:
    void OnConnect(EventSource*) override
    {
        // The entry tells whether the design can already be reached during the connect call, which
        // the expected log relies on.
        g_log.push_back(GetDesign() ? "connect" : "connect-without-design");
    }
    void OnDisconnect(EventSource*) override { g_log.push_back("disconnect"); }
    int OnEvent(EventSource*, const Event* event) override
    {
        if (dynamic_cast<const DesignEditVersionChanged*>(event))
            ++versionEvents;
        return 0;
    }
    int versionEvents = 0;
};

std::shared_ptr<CDesignProxy> NewProxy(int kind)
{
    return std::make_shared<CDesignProxy>(NewDesignTemplate(kind, nullptr));
}
} // namespace

TEST_F(DesignUserTest, OrientationVariantsOpenHorizontalAndFollowTheRequests)
{
    RecordingUser user;
    user.SetDesignProxy(NewProxy(2));
    ASSERT_TRUE(user.AllowsOrientationVersions());
    EXPECT_EQ(user.GetOrientation(), 0);
    user.MakeOrientationVersions();
    EXPECT_EQ(user.GetOrientation(), 1);
    user.SelectOrientation(2);
    EXPECT_EQ(user.GetOrientation(), 2);
    user.SelectOrientation(0); // a version with variants is never shown without one
    EXPECT_EQ(user.GetOrientation(), 1);
    EXPECT_TRUE(user.GetLayout(false));
    user.SelectOrientation(2);
    user.KeepVerticalVersion();
    EXPECT_EQ(user.GetOrientation(), 0);
    EXPECT_FALSE(user.HasOrientationVersions());
    // The five requests above send one event each, including the SelectOrientation(0) that ended
    // up as 1. Setting the proxy sends none.
    EXPECT_EQ(user.versionEvents, 5);
    // A proxy made for a design whose Default version has variants starts on the horizontal one.
    auto design = NewDesignTemplate(2, nullptr);
    design->MakeOrientationVersions(kVersionDefault);
    CDesignProxy proxy(std::move(design));
    EXPECT_EQ(proxy.shown, 1);
}

TEST_F(DesignUserTest, AMissingVersionFallsBackToDefaultAndStillTellsTheUsers)
{
    RecordingUser user;
    user.SetDesignProxy(NewProxy(0));
    user.ShowPreviewVersion();
    EXPECT_EQ(user.GetVersion(), 0);
    EXPECT_EQ(user.versionEvents, 1);
    user.MakeCustomerVersion();
    EXPECT_EQ(user.GetVersion(), 2);
    EXPECT_TRUE(user.AllowsOrientationVersions()); // versions 1 and 2 always allow them
    user.DiscardCustomerVersion();
    EXPECT_EQ(user.GetVersion(), 0);
    EXPECT_FALSE(user.GetDesign()->HasVersion(kVersionCustomer));
}

TEST_F(DesignUserTest, ReplacingTheHolderDisconnectsBeforeTheOldDesignGoes)
{
    // The log is global and the users in other tests write to it too.
    g_log.clear();
    {
        RecordingUser user;
        auto first = std::make_shared<CDesignProxy>(std::make_unique<LoggedLayout>());
        user.SetDesignProxy(first);
        // Leaves the user as the only owner, so that the replacement below destroys the first
        // design. Otherwise "deleted" would be logged only at the end of the block, after both
        // disconnects.
        first.reset();
        user.SetDesignProxy(NewProxy(0));
        user.SetDesignProxy({});
        EXPECT_EQ(user.GetDesign(), nullptr);
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"connect", "disconnect", "deleted", "connect", "disconnect"}));
}

TEST_F(DesignUserTest, TwoUsersOfOneHolderBothHearAVersionChange)
{
    auto proxy = NewProxy(2);
    RecordingUser frame;
    RecordingUser view;
    frame.SetDesignProxy(proxy);
    view.SetDesignProxy(proxy);
    frame.MakeOrientationVersions();
    // The orientation is kept in the shared proxy, so a request made through one user changes what
    // the other one reads.
    EXPECT_EQ(view.GetOrientation(), 1);
    EXPECT_EQ(frame.versionEvents, 1);
    EXPECT_EQ(view.versionEvents, 1);
}
