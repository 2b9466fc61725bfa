// Live video over V4L2 (through libv4l2, which converts every camera's format to RGB): the
// video devices listed, a frame source read by a capture thread of its own, the frames handed
// to the window on request, the preview size, and the freeze / take / close rules of the live
// capture dialog.
#pragma once

#include "folidex/capture/CapturedBitmap.h"
#include "folidex/capture/ImageDevice.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Where frames come from: a video device, or a stand-in for tests.
class FrameSource
{
public:
    virtual ~FrameSource() = default;
    /// Opens the source for RGB frames; false when it cannot be used at all.
    virtual bool open() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// Waits for the next frame (top-down RGB, 3 bytes a pixel); false when the source has ended
    /// or failed, or `stop` was called.
    virtual bool readFrame(std::vector<uint8_t>& rgb) = 0;
    /// Makes a waiting `readFrame` return soon; called from another thread.
    virtual void stop() = 0;
};

/// A V4L2 video device read through libv4l2.
class V4l2FrameSource : public FrameSource
{
public:
    explicit V4l2FrameSource(std::string path) : m_path(std::move(path)) {}
    ~V4l2FrameSource() override;
    bool open() override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool readFrame(std::vector<uint8_t>& rgb) override;
    void stop() override { m_stopped = true; }

private:
    std::string m_path;
    int m_fd = -1;
    int m_width = 0, m_height = 0;
    size_t m_frameBytes = 0;
    std::atomic<bool> m_stopped{false};
};

/// The preview size of a width × height video: wider than 640 becomes 320 wide, then higher
/// than 480 becomes 480 high (aspect kept, single precision, truncated); 0 gives 320 × 240.
std::pair<int, int> PreviewSize(int width, int height);

/// Hands frames from the capture thread to the window: one frame per request, none while no
/// receiver is attached.
class SampleGrabberCallback
{
public:
    using Receiver = std::function<void(PackedDib&&)>;
    /// From the capture thread: true when the frame was handed to the receiver.
    bool bufferCB(const std::vector<uint8_t>& rgb, int width, int height);
    void request() { ++m_pending; }
    int pending() const { return m_pending.load(); }
    void setReceiver(Receiver receiver);

private:
    std::atomic<int> m_pending{0};
    std::mutex m_lock;
    Receiver m_receiver;
};

/// The capture of one video device: its frame source read by a thread, the latest frame kept
/// for the preview, and single frames grabbed on request.
class DirectShowController
{
public:
    explicit DirectShowController(FrameSourceFactory factory) : m_factory(std::move(factory)) {}
    /// Stops the thread and detaches the receiver before anything goes.
    ~DirectShowController();
    DirectShowController(const DirectShowController&) = delete;
    DirectShowController& operator=(const DirectShowController&) = delete;

    /// False when the device cannot be opened at all.
    bool build();
    std::pair<int, int> previewSize() const;
    /// Frames asked for by `grab` go to `receiver` (called on the capture thread).
    void attach(SampleGrabberCallback::Receiver receiver);
    void showVideo(bool show) { m_showVideo = show; }
    bool videoShown() const { return m_showVideo; }
    void run();
    void grab() { m_callback.request(); }
    /// The latest frame for the preview when a new one came since the last call.
    bool latestFrame(std::vector<uint8_t>& rgb, int& width, int& height);
    /// True once the thread has ended because the source ended or failed.
    bool ended() const { return m_ended; }
    const SampleGrabberCallback& callback() const { return m_callback; }

private:
    void capture();

    FrameSourceFactory m_factory;
    std::unique_ptr<FrameSource> m_source;
    SampleGrabberCallback m_callback;
    std::thread m_thread;
    std::atomic<bool> m_showVideo{false};
    std::atomic<bool> m_ended{false};
    std::mutex m_frameLock;
    std::vector<uint8_t> m_latest;
    bool m_fresh = false;
};

/// The rules of the live capture dialog without its window.
class CaptureWindowState
{
public:
    enum Outcome
    {
        Stay,
        EndOk,
        EndCancel,
    };
    explicit CaptureWindowState(DirectShowController& controller) : m_controller(controller) {}

    /// The Freeze tool toggled.
    void freeze(bool on);
    Outcome takePicture();
    Outcome close();
    /// A frame from the capture thread, on the window's thread.
    Outcome frameArrived(PackedDib&& frame);

    bool frozen() const { return m_frozen; }
    bool holdsFrame() const { return !m_held.empty(); }
    const PackedDib& held() const { return m_held; }
    /// Takes the held frame out for saving.
    PackedDib takeFrame() { return std::move(m_held); }

private:
    void freezeVideo();
    DirectShowController& m_controller;
    bool m_frozen = false;
    PackedDib m_held;
};

class DirectShowDevice : public ImageDevice
{
public:
    DirectShowDevice(std::string name, std::string path, FrameSourceFactory factory = nullptr);
    std::string name() const override { return m_name; }
    void acquire(AcquireResult& result, wxWindow* parent, const AcquireRequest& request) override;
    std::string kind() const override { return "V4L2"; }
    const std::string& path() const { return m_path; }

private:
    std::string m_name, m_path;
    FrameSourceFactory m_factory;
};

class DirectShowEnumerator : public ImageDeviceEnum
{
public:
    explicit DirectShowEnumerator(std::string folder,
                                  std::vector<std::pair<std::string, FrameSourceFactory>> sources = {})
        : m_folder(std::move(folder)), m_sources(std::move(sources))
    {
    }
    ImageDevicePtr next() override;

private:
    std::string m_folder;
    std::vector<std::pair<std::string, FrameSourceFactory>> m_sources;
    bool m_started = false;
    std::vector<std::pair<std::string, std::string>> m_found;
    size_t m_next = 0;
};
