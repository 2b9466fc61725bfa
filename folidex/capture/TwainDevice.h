// Scanners: SANE's library loaded at run time (no library: no scanners), its devices listed,
// one device opened with its scan mode and resolution, and a scan read as a bitmap.
#pragma once

#include "folidex/capture/CapturedBitmap.h"
#include "folidex/capture/ImageDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// A failed SANE call: its status and the operation it was.
class TwainError : public ImageDeviceError
{
public:
    TwainError(int status, const std::string& operation, const std::string& statusText);
    int status() const noexcept { return m_status; }

private:
    int m_status;
};

struct SaneApi;

/// The loaded SANE library, initialised once while anything holds it; the last holder exits
/// and unloads it.
class TwainDSM
{
public:
    /// Null when the library or one of its functions cannot be found, or it will not start.
    static std::shared_ptr<TwainDSM> Open(const std::string& library);
    ~TwainDSM();
    TwainDSM(const TwainDSM&) = delete;
    TwainDSM& operator=(const TwainDSM&) = delete;

    struct DeviceInfo
    {
        std::string name, vendor, model, type;
    };
    /// The devices SANE knows now; a failure throws TwainError.
    std::vector<DeviceInfo> devices();
    const SaneApi& api() const { return *m_api; }

private:
    TwainDSM() = default;
    void* m_module = nullptr;
    std::unique_ptr<SaneApi> m_api;
};
using TwainDSMPtr = std::shared_ptr<TwainDSM>;

/// The resolutions a scan dialog offers and the one it starts at (an index of `offered`).
struct ScanResolutionChoice
{
    std::vector<int> offered;
    size_t start = 0;
};
/// The device's resolutions with its current one (added where a range lists other steps); the
/// start is the current one, or the one nearest 300 dpi when the device tells none.
ScanResolutionChoice ScanResolutions(std::vector<int> offered, int current);

/// One opened device and the scans made with it.
class TwainDS
{
public:
    /// Opens the device; failures throw TwainError.
    TwainDS(TwainDSMPtr dsm, const std::string& deviceName);
    ~TwainDS();
    TwainDS(const TwainDS&) = delete;
    TwainDS& operator=(const TwainDS&) = delete;

    /// The scan modes the device offers ("Color", "Gray", ...); empty without a mode option.
    std::vector<std::string> modes() const;
    std::string mode() const;
    void setMode(const std::string& mode);
    /// Resolutions in dots per inch that can be chosen; empty without a resolution option.
    std::vector<int> resolutions() const;
    int resolution() const;
    void setResolution(int dpi);

    /// Scans one picture; `progress` gets the percentage read and may stop the scan by
    /// returning false (null result then). Failures throw TwainError.
    PackedDib scan(const std::function<bool(int)>& progress = nullptr);

private:
    int findOption(const char* name) const;
    TwainDSMPtr m_dsm;
    void* m_handle = nullptr;
};

class TwainDevice : public ImageDevice
{
public:
    TwainDevice(std::string library, TwainDSM::DeviceInfo info);
    std::string name() const override;
    void acquire(AcquireResult& result, wxWindow* parent, const AcquireRequest& request) override;
    std::string kind() const override { return "SANE"; }
    const std::string& deviceName() const { return m_info.name; }
    const std::string& library() const { return m_library; }

private:
    std::string m_library;
    TwainDSM::DeviceInfo m_info;
};

class TwainDeviceEnumerator : public ImageDeviceEnum
{
public:
    explicit TwainDeviceEnumerator(std::string library) : m_library(std::move(library)) {}
    ImageDevicePtr next() override;

private:
    std::string m_library;
    TwainDSMPtr m_dsm;
    std::vector<TwainDSM::DeviceInfo> m_devices;
    size_t m_next = 0;
};

/// The picture of one scan saved for the request: a JPEG temporary file suggested as "TWAIN.jpg"
/// in the request's folder, cropped to its aspect ratio.
TempImageFilePtr ScanToFile(TwainDS& source, const AcquireRequest& request,
                            const std::function<bool(int)>& progress = nullptr);
