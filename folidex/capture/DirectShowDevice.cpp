/*
 * Lists video capture devices, reads RGB frames from one on a worker thread and decides when a
 * captured frame ends the capture window. The controller gets its source from a factory; build has
 * to succeed before run starts the thread. Each frame goes first to the callback, which hands it
 * on as a bitmap only while a grab is pending, and then into a locked slot that the preview polls.
 * CaptureWindowState combines the frozen flag and the held frame into stay, accept or cancel.
 */
#include "folidex/capture/DirectShowDevice.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
// A signal may interrupt the call with EINTR; it is then simply made again.
int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = v4l2_ioctl(fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

// The card name of a device that captures video; empty otherwise.
std::string CaptureCardName(const std::string& path)
{
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    v4l2_capability caps{};
    std::string name;
    if (Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0)
    {
        // The general capabilities cover the whole device, device_caps just this node. A camera's
        // node that delivers no video would otherwise be listed as well.
        const uint32_t what =
            (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if (what & V4L2_CAP_VIDEO_CAPTURE)
            name.assign(reinterpret_cast<const char*>(caps.card),
                        strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
    }
    v4l2_close(fd);
    return name;
}
} // namespace

V4l2FrameSource::~V4l2FrameSource()
{
    if (m_fd >= 0)
        v4l2_close(m_fd);
}

bool V4l2FrameSource::open()
{
    m_fd = v4l2_open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The current format is read first so that only the pixel format and field are changed and the
    // size stays as set.
    if (Ioctl(m_fd, VIDIOC_G_FMT, &format) != 0)
        return false;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // A driver may report success and put in another format, so the returned one is checked. On
    // failure the descriptor stays open until the destructor closes it.
    if (Ioctl(m_fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24)
        return false;
    m_width = int(format.fmt.pix.width);
    m_height = int(format.fmt.pix.height);
    m_frameBytes = size_t(m_width) * size_t(m_height) * 3;
    return m_width > 0 && m_height > 0;
}

bool V4l2FrameSource::readFrame(std::vector<uint8_t>& rgb)
{
    rgb.resize(m_frameBytes);
    while (!m_stopped)
    {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(m_fd, &ready);
        // Waits at most 100 ms at a time, so a stop is noticed even when no frames come. The set
        // is filled anew each pass because select changes it.
        timeval wait{0, 100000};
        const int n = ::select(m_fd + 1, &ready, nullptr, nullptr, &wait);
        if (n < 0 && errno != EINTR)
            return false;
        if (n <= 0)
            continue;
        const ssize_t got = v4l2_read(m_fd, rgb.data(), rgb.size());
        if (got < 0)
        {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        // A frame of another size is dropped and the next one awaited.
        if (size_t(got) == m_frameBytes)
            return true;
    }
    return false;
}

// 1280x720 is scaled by 0.25 to 320x180, and 480x960 by 0.5 to 240x480; 640x480 stays as it is. A
// size without area becomes 320x240.
std::pair<int, int> PreviewSize(int width, int height)
{
    if (width > 640)
    {
        const float scale = 320.0f / float(width);
        width = 320;
        height = int(float(height) * scale);
    }
    if (height > 480)
    {
        const float scale = 480.0f / float(height);
        height = 480;
        width = int(float(width) * scale);
    }
    if (width <= 0 || height <= 0)
        return {320, 240};
    return {width, height};
}

void SampleGrabberCallback::setReceiver(Receiver receiver)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_receiver = std::move(receiver);
}

bool SampleGrabberCallback::bufferCB(const std::vector<uint8_t>& rgb, int width, int height)
{
    int pending = m_pending.load();
    // Takes one pending grab. A failed exchange reloads the count, so it cannot fall below zero
    // when another thread changes it meanwhile.
    do
        if (pending <= 0)
            return false;
    while (!m_pending.compare_exchange_weak(pending, pending - 1));
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_receiver || rgb.size() < size_t(width) * size_t(height) * 3)
        return false;
    // Runs under the lock, so setReceiver waits for a running call to end. A receiver must not
    // call setReceiver itself, or it deadlocks.
    m_receiver(MakeDibFromRgb(width, height, rgb.data()));
    return true;
}

DirectShowController::~DirectShowController()
{
    // The thread uses the source and the callback, so it is stopped and joined before either goes
    // away.
    if (m_source)
        m_source->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_callback.setReceiver(nullptr);
}

bool DirectShowController::build()
{
    m_source = m_factory ? m_factory() : nullptr;
    if (!m_source || !m_source->open())
    {
        m_source.reset();
        return false;
    }
    return true;
}

std::pair<int, int> DirectShowController::previewSize() const
{
    return m_source ? PreviewSize(m_source->width(), m_source->height()) : PreviewSize(0, 0);
}

void DirectShowController::attach(SampleGrabberCallback::Receiver receiver)
{
    m_callback.setReceiver(std::move(receiver));
}

void DirectShowController::run()
{
    // Assigning to a thread that is still joinable would end the program, so a second run does
    // nothing.
    if (m_source && !m_thread.joinable())
        m_thread = std::thread([this] { capture(); });
}

void DirectShowController::capture()
{
    std::vector<uint8_t> rgb;
    const int width = m_source->width(), height = m_source->height();
    while (m_source->readFrame(rgb))
    {
        // Has to come before the swap, after which rgb holds an older frame.
        m_callback.bufferCB(rgb, width, height);
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_latest.swap(rgb);
        m_fresh = true;
    }
    m_ended = true;
}

bool DirectShowController::latestFrame(std::vector<uint8_t>& rgb, int& width, int& height)
{
    std::lock_guard<std::mutex> lock(m_frameLock);
    if (!m_fresh || !m_source)
        return false;
    rgb = m_latest;
    width = m_source->width();
    height = m_source->height();
    // Each frame is handed out at most once; until the next arrives the call returns false.
    m_fresh = false;
    return true;
}

void CaptureWindowState::freezeVideo()
{
    // The old frame goes before the new grab, so takePicture cannot accept a stale one.
    m_held.clear();
    m_controller.showVideo(false);
    m_controller.grab();
}

void CaptureWindowState::freeze(bool on)
{
    m_frozen = on;
    if (on)
        freezeVideo();
    else
    {
        m_held.clear();
        m_controller.showVideo(true);
    }
}

CaptureWindowState::Outcome CaptureWindowState::takePicture()
{
    // Unfrozen, this only asks for a frame, and frameArrived ends the window. Frozen, the grab was
    // made at the freeze, so the held frame is accepted once it is there.
    if (!m_frozen)
    {
        freezeVideo();
        return Stay;
    }
    return holdsFrame() ? EndOk : Stay;
}

CaptureWindowState::Outcome CaptureWindowState::close()
{
    m_held.clear();
    return EndCancel;
}

CaptureWindowState::Outcome CaptureWindowState::frameArrived(PackedDib&& frame)
{
    if (frame.empty())
        return Stay;
    m_held = std::move(frame);
    m_controller.showVideo(false);
    return m_frozen ? Stay : EndOk;
}

DirectShowDevice::DirectShowDevice(std::string name, std::string path, FrameSourceFactory factory)
    : m_name(std::move(name)), m_path(std::move(path)), m_factory(std::move(factory))
{
    if (!m_factory)
    {
        // A copy of the path, so the factory does not depend on this object's lifetime.
        const std::string device = m_path;
        m_factory = [device] { return std::make_unique<V4l2FrameSource>(device); };
    }
}

ImageDevicePtr DirectShowEnumerator::next()
{
    if (!m_started)
    {
        m_started = true;
        std::vector<std::string> paths;
        if (DIR* dir = ::opendir(m_folder.c_str()))
        {
            while (dirent* entry = ::readdir(dir))
                if (std::strncmp(entry->d_name, "video", 5) == 0)
                    paths.push_back(m_folder + "/" + entry->d_name);
            ::closedir(dir);
        }
        // readdir gives no fixed order. The sort is by text, so video10 comes before video2.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths)
        {
            const std::string card = CaptureCardName(path);
            if (!card.empty())
                m_found.emplace_back(card, path);
        }
    }
    if (m_next < m_found.size())
    {
        const auto& [name, path] = m_found[m_next++];
        return std::make_shared<DirectShowDevice>(name, path);
    }
    if (m_next < m_found.size() + m_sources.size())
    {
        // The index runs on past the found cards: with two of them, m_next 2 is source 0.
        const auto& [name, factory] = m_sources[m_next++ - m_found.size()];
        return std::make_shared<DirectShowDevice>(name, std::string(), factory);
    }
    // The end resets the enumeration, so the call after it scans the folder again.
    m_started = false;
    m_found.clear();
    m_next = 0;
    return nullptr;
}
