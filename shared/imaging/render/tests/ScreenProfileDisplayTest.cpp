// The profile an X display announces on its root window (_ICC_PROFILE, as colour managers set
// it) is the screen's target when no other is chosen: set here on the Xvfb server that the test
// script starts. Under the test script a missing display fails the test; run alone without one,
// the test is skipped.
#include "shared/imaging/render/RenderDevice.h"
#include "shared/imaging/render/ScreenProfile.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"

#include "platform/icm/ColorProfiles.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace rendertest;

namespace
{
/// A client of the display that sets (or, with no bytes, deletes) the root window's
/// _ICC_PROFILE, as a colour manager does. It stays connected while the test runs: an X server
/// that loses its last client resets and forgets the property.
class ProfileAnnouncer
{
public:
    explicit ProfileAnnouncer(const char* display) : m_connection(xcb_connect(display, nullptr)) {}
    ~ProfileAnnouncer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    ProfileAnnouncer(const ProfileAnnouncer&) = delete;
    ProfileAnnouncer& operator=(const ProfileAnnouncer&) = delete;

    bool Announce(const std::vector<uint8_t>& bytes)
    {
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        static const char kName[] = "_ICC_PROFILE";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(kName)), kName), nullptr);
        if (!atom)
            return false;
        if (bytes.empty())
            xcb_delete_property(m_connection, screen->root, atom->atom);
        else
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, screen->root, atom->atom,
                                XCB_ATOM_CARDINAL, 8, uint32_t(bytes.size()), bytes.data());
        std::free(atom);
        // A round trip: the server has the change before the test reads it.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return true;
    }

private:
    xcb_connection_t* m_connection;
};

class ScreenProfileDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = qgetenv("PW_TEST_DISPLAY");
        if (display.isEmpty())
        {
            if (qgetenv("PW_REQUIRE_DISPLAY") == "1")
                FAIL() << "the test script started no X display (PW_TEST_DISPLAY is empty)";
            GTEST_SKIP() << "no X display: scripts/services.sh start_xvfb exports PW_TEST_DISPLAY";
        }
        qputenv("DISPLAY", display);
        announcer = std::make_unique<ProfileAnnouncer>(display.constData());
        jvxImage::RegisterEngineClasses();
        saved = GetColorManagementSettings();
        GetColorManagementSettings().Enabled = true;
        GetColorManagementSettings().Intent = 0;
        GetColorManagementSettings().MonitorProfileFile.clear();
        SetMonitorProfile({});
    }
    void TearDown() override
    {
        if (display.isEmpty())
            return;
        announcer->Announce({});
        ForgetScreenProfile();
        GetColorManagementSettings() = saved;
    }
    QRgb Drawn()
    {
        QImage surface(16, 16, QImage::Format_RGB32);
        surface.fill(Qt::black);
        CDC dc(&surface);
        DisplayDevice device(&dc);
        ChosenSpace space;
        ComPtr<jvxImage::IBitmap> bitmap = SolidBitmap(4, 4, qRgb(200, 60, 30));
        const RECT dest{0, 0, 16, 16}, source{0, 0, 4, 4};
        EXPECT_EQ(device.DrawBitmap(space, bitmap.Get(), &dest, &source, 0xCC0020), S_OK);
        return surface.pixel(8, 8);
    }

    QByteArray display;
    std::unique_ptr<ProfileAnnouncer> announcer;
    ColorManagementSettings saved;
};

TEST_F(ScreenProfileDisplayTest, TheDisplaysAnnouncedProfileIsTheTargetAndWithoutOneSrgb)
{
    // An Adobe RGB monitor as a colour manager announces it.
    cmsHPROFILE adobe = StandardColorSpace(2)->GetData().CreateHandle();
    cmsUInt32Number size = 0;
    ASSERT_TRUE(cmsSaveProfileToMem(adobe, nullptr, &size));
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(adobe, bytes.data(), &size));
    ASSERT_TRUE(announcer->Announce(bytes));
    ForgetScreenProfile();
    EXPECT_EQ(ReadDisplayIccProfile().size(), qsizetype(bytes.size()));

    cmsHTRANSFORM direct = cmsCreateTransform(SrgbColorSpace()->GetHandle(0), TYPE_RGB_8, adobe, TYPE_RGB_8,
                                              INTENT_PERCEPTUAL, 0);
    const uint8_t in[3] = {200, 60, 30};
    uint8_t out[3] = {};
    cmsDoTransform(direct, in, out, 1);
    cmsDeleteTransform(direct);
    cmsCloseProfile(adobe);
    const QRgb expected = qRgb(out[0], out[1], out[2]);
    ASSERT_GT(Distance(expected, qRgb(200, 60, 30)), 5);
    EXPECT_LE(Distance(Drawn(), expected), 1);

    ASSERT_TRUE(announcer->Announce({}));
    ForgetScreenProfile();
    EXPECT_LE(Distance(Drawn(), qRgb(200, 60, 30)), 1);
}
} // namespace
