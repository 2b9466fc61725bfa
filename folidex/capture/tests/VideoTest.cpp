// Live video: the preview size, the hand-over of frames from the capture thread, and the
// freeze / take / close rules, over a frame source that stands in for a video device.
#include "folidex/capture/DirectShowDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
// Frames numbered from 1 in their first byte, one every millisecond, until stopped or `limit`.
class CountingSource : public FrameSource
{
public:
    CountingSource(bool opens, int limit) : m_opens(opens), m_limit(limit) {}
    bool open() override { return m_opens; }
    int width() const override { return 8; }
    int height() const override { return 6; }
    bool readFrame(std::vector<uint8_t>& rgb) override
    {
        // The pause paces the source at one frame per millisecond or slower, so a 30 ms wait in a
        // test leaves room for many frames to pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A limit of 0 means endless. With a limit of 3 the fourth call finds m_count at 3 and
        // returns false, which is how the source reports its end.
        if (m_stopped || (m_limit && m_count >= m_limit))
            return false;
        // 8 × 6 pixels of 3 bytes make 144 bytes without row padding; only the first byte carries
        // the number. It wraps to 0 at frame 256, so tests compare frames from early in a run.
        rgb.assign(8 * 6 * 3, 0);
        rgb[0] = uint8_t(++m_count);
        return true;
    }
    void stop() override { m_stopped = true; }

private:
    bool m_opens;
    int m_limit;
    int m_count = 0;
    // Atomic because stop() may be called while another thread is inside readFrame; m_count is
    // touched by readFrame alone and needs no such care.
    std::atomic<bool> m_stopped{false};
};

// What the window's thread receives.
class Inbox
{
public:
    void put(PackedDib&& frame)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.push_back(std::move(frame));
        m_ready.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate is tested under the lock before the first wait, so frames put earlier
        // count too. After five seconds without enough frames the result is false and the test
        // fails instead of hanging.
        return m_ready.wait_for(lock, std::chrono::seconds(5), [&] { return m_frames.size() >= count; });
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames.size();
    }
    PackedDib take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        PackedDib frame = std::move(m_frames.front());
        m_frames.pop_front();
        return frame;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<PackedDib> m_frames;
};

FrameSourceFactory Counting(bool opens = true, int limit = 0)
{
    return [opens, limit] { return std::make_unique<CountingSource>(opens, limit); };
}

// The first pixel's red value of a bottom-up 24-bit bitmap of 8 × 6 (its top-left pixel).
int FrameNumber(const PackedDib& dib)
{
    const size_t stride = (8 * 3 + 3) & ~size_t(3);
    // A row is 24 bytes, already a multiple of 4, so the whole bitmap is 40 + 24 × 6 = 184 bytes.
    // The top row is stored last, at 40 + 120, and red follows blue and green, giving index 162.
    // Another size gives -1.
    return dib.size() == 40 + stride * 6 ? dib[40 + 5 * stride + 2] : -1;
}
} // namespace

TEST(PreviewSize, WideVideoIsHalvedToThreeHundredTwentyAndTallVideoFitsFourHundredEighty)
{
    struct Case
    {
        int width, height, wantWidth, wantHeight;
    };
    // 641 × 2000 scaled to height 480 gives a width of 153.84, and the fraction is dropped. A zero
    // in width or height falls back to 320 × 240.
    for (const Case& c : {Case{1280, 720, 320, 180}, Case{800, 600, 320, 240}, Case{640, 480, 640, 480},
                          Case{480, 640, 360, 480}, Case{1920, 1080, 320, 180}, Case{641, 2000, 153, 480},
                          Case{0, 0, 320, 240}, Case{640, 0, 320, 240}})
        EXPECT_EQ(PreviewSize(c.width, c.height), std::make_pair(c.wantWidth, c.wantHeight))
            << c.width << " x " << c.height;
}

TEST(DirectShowController, HandsOverExactlyOneFrameForEachGrab)
{
    // Declared before the controller so that it is destroyed after it: the receiver holds a
    // reference to it and runs on the capture thread.
    Inbox inbox;
    DirectShowController controller(Counting());
    ASSERT_TRUE(controller.build());
    EXPECT_EQ(controller.previewSize(), std::make_pair(8, 6));
    controller.attach([&](PackedDib&& frame) { inbox.put(std::move(frame)); });
    controller.run();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(inbox.size(), 0u) << "frames nobody asked for";
    // Two requests made at once must be counted, not merged: each takes a frame of its own, and
    // the growing numbers below prove that they are different frames.
    controller.grab();
    controller.grab();
    ASSERT_TRUE(inbox.waitFor(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(inbox.size(), 2u);
    const int first = FrameNumber(inbox.take()), second = FrameNumber(inbox.take());
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(controller.callback().pending(), 0);
}

TEST(DirectShowController, NothingArrivesOnceDetachedOrDestroyed)
{
    Inbox inbox;
    {
        DirectShowController controller(Counting());
        ASSERT_TRUE(controller.build());
        controller.attach([&](PackedDib&& frame) { inbox.put(std::move(frame)); });
        controller.run();
        controller.attach(nullptr);
        controller.grab();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(inbox.size(), 0u);
        controller.attach([&](PackedDib&& frame) { inbox.put(std::move(frame)); });
        // Fifty grabs need some 50 ms of frames, so the controller is destroyed in the middle of
        // serving them.
        for (int i = 0; i < 50; ++i)
            controller.grab();
    } // the thread ends and lets go of the receiver here, with grabs still pending
    const size_t delivered = inbox.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(inbox.size(), delivered);
}

TEST(DirectShowController, ASourceThatCannotOpenOrThatEndsIsReported)
{
    DirectShowController closed(Counting(false));
    EXPECT_FALSE(closed.build());
    EXPECT_EQ(closed.previewSize(), std::make_pair(320, 240));

    DirectShowController ending(Counting(true, 3));
    ASSERT_TRUE(ending.build());
    ending.run();
    // Polls for about a second or more in all, since the end is noticed on the capture thread.
    for (int i = 0; i < 500 && !ending.ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(ending.ended());
}

namespace
{
// The window's rules over a running controller, frames handed over as the window gets them.
struct LiveWindow
{
    LiveWindow()
    {
        EXPECT_TRUE(controller.build());
        controller.attach([this](PackedDib&& frame) { inbox.put(std::move(frame)); });
        controller.showVideo(true);
        controller.run();
    }
    // Hands the frame on from the test's own thread, so the state is used by one thread only while
    // the capture thread touches just the inbox.
    CaptureWindowState::Outcome deliverNext()
    {
        EXPECT_TRUE(inbox.waitFor(1));
        return state.frameArrived(inbox.take());
    }
    // Order matters: the state is built on the controller, and the controller must be destroyed
    // before the inbox its receiver writes to.
    Inbox inbox;
    DirectShowController controller{Counting()};
    CaptureWindowState state{controller};
};
} // namespace

TEST(CaptureWindowState, TakePictureWithoutFreezingAcceptsTheNextFrame)
{
    LiveWindow window;
    EXPECT_EQ(window.state.takePicture(), CaptureWindowState::Stay);
    EXPECT_FALSE(window.controller.videoShown());
    EXPECT_EQ(window.deliverNext(), CaptureWindowState::EndOk);
    EXPECT_TRUE(window.state.holdsFrame());
    EXPECT_GT(FrameNumber(window.state.takeFrame()), 0);
    EXPECT_FALSE(window.state.holdsFrame());
}

TEST(CaptureWindowState, FreezeThenTakePictureAcceptsTheFrozenFrame)
{
    LiveWindow window;
    window.state.freeze(true);
    // A press made while the frozen frame is still on its way is not remembered: the frame arrives
    // with Stay, and a second press is needed to accept it.
    EXPECT_EQ(window.state.takePicture(), CaptureWindowState::Stay) << "no frame held yet";
    EXPECT_EQ(window.deliverNext(), CaptureWindowState::Stay);
    ASSERT_TRUE(window.state.holdsFrame());
    const int frozen = FrameNumber(window.state.held());
    EXPECT_EQ(window.state.takePicture(), CaptureWindowState::EndOk);
    EXPECT_EQ(FrameNumber(window.state.takeFrame()), frozen);
}

TEST(CaptureWindowState, UnfreezingDropsTheFrameAndShowsTheVideoAgain)
{
    LiveWindow window;
    window.state.freeze(true);
    window.deliverNext();
    window.state.freeze(false);
    EXPECT_FALSE(window.state.holdsFrame());
    EXPECT_TRUE(window.controller.videoShown());
    EXPECT_EQ(window.state.frameArrived(PackedDib()), CaptureWindowState::Stay)
        << "an empty frame is ignored";
}

TEST(CaptureWindowState, CloseAcquiresNothing)
{
    LiveWindow window;
    window.state.freeze(true);
    window.deliverNext();
    // A held frame does not survive the cancel, so a caller finds nothing to take.
    EXPECT_EQ(window.state.close(), CaptureWindowState::EndCancel);
    EXPECT_FALSE(window.state.holdsFrame());
}
