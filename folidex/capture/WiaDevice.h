// Still cameras over libgphoto2: the cameras connected (and folders shown as cameras) listed,
// one camera's pictures listed, and one picture copied into a temporary file as the camera
// delivers it.
#pragma once

#include "folidex/capture/ImageDevice.h"

#include <memory>
#include <string>
#include <vector>

/// A failed libgphoto2 call: its result code and text.
class WiaError : public ImageDeviceError
{
public:
    WiaError(int result, const std::string& operation);
    /// A failure libgphoto2 did not report, told by `text`.
    explicit WiaError(const std::string& text) : ImageDeviceError(text), m_result(0) {}
    int result() const noexcept { return m_result; }

private:
    int m_result;
};

struct CameraPicture
{
    std::string folder;
    std::string name;
};

/// One connected camera, opened by its model and port.
class WiaCamera
{
public:
    /// Failures throw WiaError.
    WiaCamera(const std::string& model, const std::string& port);
    ~WiaCamera();
    WiaCamera(const WiaCamera&) = delete;
    WiaCamera& operator=(const WiaCamera&) = delete;

    /// Every picture in every folder, folders in the camera's order.
    std::vector<CameraPicture> pictures();
    /// The picture's bytes and its MIME type.
    std::vector<uint8_t> download(const CameraPicture& picture, std::string& mimeType);

private:
    void listFolder(const std::string& folder, std::vector<CameraPicture>& found, int depth);
    struct State;
    std::unique_ptr<State> m_state;
};

/// The extension of a picture: by its MIME type when known, else the extension of its own file
/// name; empty when neither says.
std::string PictureExtension(const std::string& mimeType, const std::string& fileName);

/// The file name a camera picture is suggested to keep: its own name with the extension of
/// `PictureExtension`. Only the name's last part counts (a name that a camera reports with "/"
/// or "\\" never leaves the images folder), and the base name is "WIA" when nothing is left of
/// it or it is "." or "..".
std::string SuggestedPictureName(const std::string& fileName, const std::string& mimeType);

/// The picture copied into a temporary file in the request's folder, its target the picture's
/// own name (base name "WIA" when it has none) with its extension. No cropping. A picture the
/// camera delivers without bytes throws WiaError.
TempImageFilePtr CameraPictureToFile(WiaCamera& camera, const CameraPicture& picture,
                                     const AcquireRequest& request);

class WiaDevice : public ImageDevice
{
public:
    WiaDevice(std::string model, std::string port);
    std::string name() const override;
    void acquire(AcquireResult& result, wxWindow* parent, const AcquireRequest& request) override;
    std::string kind() const override { return "gPhoto2"; }
    const std::string& model() const { return m_model; }
    const std::string& port() const { return m_port; }

private:
    std::string m_model, m_port;
};

class WiaEnumerator : public ImageDeviceEnum
{
public:
    WiaEnumerator(std::vector<std::string> folders, bool detect)
        : m_folders(std::move(folders)), m_detect(detect)
    {
    }
    ImageDevicePtr next() override;

private:
    std::vector<std::string> m_folders;
    bool m_detect;
    bool m_started = false;
    std::vector<std::pair<std::string, std::string>> m_found;
    size_t m_next = 0;
};
