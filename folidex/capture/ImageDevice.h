// What every kind of capture device shares: the request and the result of one acquisition, the
// temporary file that holds the picture, the device and enumerator interfaces, the enumeration
// over all kinds in turn, and the error type of the devices.
#pragma once

#include "folidex/data/TempFile.h"

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class wxWindow;
class FrameSource;
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>()>;

/// The file formats a caller accepts for a file that a device writes itself.
enum ImageFileFormat
{
    IFF_BMP = 1,
    IFF_TIFF = 2,
    IFF_PNG = 3,
    IFF_JPEG = 4,
    IFF_JPEG2000 = 5,
};

struct AcquireRequest
{
    /// Full path of the folder in which the temporary picture file is made.
    std::string folder;
    /// Width / height to which a captured bitmap is cropped; 0: no cropping.
    double aspectRatio = 0;
    /// Formats accepted for a file the device writes, in order of preference.
    std::vector<int> formats;
};

/// One acquired picture: a temporary file in the request's folder whose target is the name the
/// picture is suggested to keep. Deleted when dropped unless released or moved.
class TempImageFile : public TempFile
{
};
using TempImageFilePtr = std::shared_ptr<TempImageFile>;

struct AcquireResult
{
    enum Status
    {
        Acquired = 0,
        Nothing = 1,
        ChooseAnother = 2,
    };
    int status = Nothing;
    TempImageFilePtr file;
};

/// A failure of a capture device; its text says what went wrong.
class ImageDeviceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ImageDevice
{
public:
    ImageDevice() = default;
    ImageDevice(const ImageDevice&) = delete;
    ImageDevice& operator=(const ImageDevice&) = delete;
    virtual ~ImageDevice() = default;
    virtual std::string name() const = 0;
    /// Runs the device's own dialog modally over `parent` and fills `result`.
    virtual void acquire(AcquireResult& result, wxWindow* parent, const AcquireRequest& request) = 0;
    /// The kind shown in the device list: "SANE", "gPhoto2" or "V4L2".
    virtual std::string kind() const = 0;
};
using ImageDevicePtr = std::shared_ptr<ImageDevice>;

/// The devices of one kind, found lazily on the first `next` (which may take a while).
class ImageDeviceEnum
{
public:
    ImageDeviceEnum() = default;
    ImageDeviceEnum(const ImageDeviceEnum&) = delete;
    ImageDeviceEnum& operator=(const ImageDeviceEnum&) = delete;
    virtual ~ImageDeviceEnum() = default;
    /// The next device; null when there are no more.
    virtual ImageDevicePtr next() = 0;
};
using ImageDeviceEnumPtr = std::shared_ptr<ImageDeviceEnum>;

class ImageDeviceEnumerator
{
public:
    ImageDeviceEnumerator() = default;
    ImageDeviceEnumerator(const ImageDeviceEnumerator&) = delete;
    ImageDeviceEnumerator& operator=(const ImageDeviceEnumerator&) = delete;
    virtual ~ImageDeviceEnumerator() = default;
    virtual ImageDevicePtr next() = 0;
};

/// Where the device kinds look for their devices. The program uses the defaults; tests point
/// them at a private SANE configuration, a folder shown as a camera or a frame source.
struct CaptureSources
{
    /// The SANE library loaded at run time; none loaded: no scanners.
    std::string saneLibrary = "libsane.so.1";
    /// Folders shown as still cameras (libgphoto2's directory camera) besides the cameras found.
    std::vector<std::string> cameraFolders;
    /// Whether connected cameras are looked for.
    bool detectCameras = true;
    /// The folder whose video* entries are the video devices.
    std::string videoDeviceFolder = "/dev";
    /// Video sources listed after those devices: a name and what makes its frame source.
    std::vector<std::pair<std::string, FrameSourceFactory>> videoSources;
};

/// The scanners first, then the video devices, then the still cameras.
class ImageDeviceEnumeratorImpl : public ImageDeviceEnumerator
{
public:
    explicit ImageDeviceEnumeratorImpl(const CaptureSources& sources = CaptureSources());
    /// Over the enumerators given, in that order.
    explicit ImageDeviceEnumeratorImpl(std::deque<ImageDeviceEnumPtr> kinds) : m_kinds(std::move(kinds)) {}
    ImageDevicePtr next() override;

private:
    std::deque<ImageDeviceEnumPtr> m_kinds;
};

/// The sources the program's device list uses (the defaults unless a test set others).
const CaptureSources& CurrentCaptureSources();
void SetCaptureSources(const CaptureSources& sources);
