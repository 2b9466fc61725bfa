// Render devices: what a view or a rendering builds on its device context before it draws engine
// objects. DisplayDevice manages colours to the monitor's profile, sRgbDevice (off-screen
// bitmaps) to sRGB; each drawing call names the source space of what it draws.
#pragma once

#include "shared/color/SourceSpace.h"
#include "shared/imaging/render/IcmBase.h"

class RenderDevice : public IcmBase
{
public:
    ~RenderDevice() override;

    virtual bool NoProofSpace() { return true; }
    virtual bool SkipIcm(IcmSourceSpace&, IUnknown*) { return false; }
    /// The device profile's file name.
    virtual std::u16string GetProfileName() = 0;
    /// Throws CMyException E_UNEXPECTED: no device of this program proofs.
    virtual std::u16string GetProofProfileName();

    /// Draws a graphic as sRGB.
    HRESULT DrawGraphic(jvxImage::IGraphic* graphic, const RECT* rect);
    HRESULT DrawBitmap(IcmSourceSpace& space, jvxImage::IBitmap* bitmap, const RECT* dest, const RECT* source,
                       DWORD rop);
    HRESULT DrawBitmapEx(IcmSourceSpace& space, jvxImage::IBitmap* bitmap, const RECT* dest,
                         const RECT* source, DWORD rop);
    HRESULT DrawImage(IcmSourceSpace& space, IUnknown* element, const CompositeMappingClip* mapping,
                      const jvxImage::TJvxFrame* clip, const OptionalFrame* options, LONG flags);
    /// A picture in `space` converted in place to what DrawBitmap would draw (IcmBase).
    HRESULT ConvertPicture(IcmSourceSpace& space, QImage& picture);

    /// The device profile, read once.
    std::u16string GetDeviceProfile();
    /// Empty with this program's devices.
    std::u16string GetProofProfile();
    std::shared_ptr<ColorSpace> GetProofColorSpace();

protected:
    /// `dc` null makes every drawing call return E_FAIL.
    explicit RenderDevice(HDC dc);

private:
    std::u16string m_profile;
    std::u16string m_proofProfile;
    std::shared_ptr<ColorSpace> m_proofSpace;
};

/// The screen: the context is used only when it is a raster display.
class DisplayDevice : public RenderDevice
{
public:
    explicit DisplayDevice(HDC dc);
    ~DisplayDevice() override;
    /// The monitor's profile (GetMonitorProfile), else the built-in sRGB (a monitor without a
    /// profile is drawn as sRGB); empty without a context.
    std::u16string GetProfileName() override;
    /// Throws CMyException E_NOTIMPL.
    std::u16string GetProofProfileName() override;

private:
    std::u16string m_monitorProfile;
};

/// Off-screen bitmaps, managed to sRGB.
class sRgbDevice : public RenderDevice
{
public:
    explicit sRgbDevice(HDC dc);
    std::u16string GetProfileName() override { return SrgbProfileName; }
};

/// The profile file the screen's devices manage colours to: the one set here (empty: none set),
/// else the colour-management settings' MonitorProfileFile, else the profile the X display
/// announces (ScreenProfile.h); empty for the built-in sRGB.
void SetMonitorProfile(const std::u16string& path);
std::u16string GetMonitorProfile();

/// One (device, source space) pair for one drawing call.
class VeltraneIcmTransform : public IcmTransform
{
public:
    VeltraneIcmTransform(RenderDevice& device, IcmSourceSpace& space) : m_device(device), m_space(space) {}
    bool NoProofSpace() override { return m_device.NoProofSpace(); }
    bool SkipIcm(IUnknown* element) override { return m_device.SkipIcm(m_space, element); }
    std::shared_ptr<ColorSpace> GetSourceColorSpace(IUnknown* element) override;
    std::u16string GetDeviceProfile() override { return m_device.GetDeviceProfile(); }
    std::u16string GetProofProfile() override { return m_device.GetProofProfile(); }
    std::shared_ptr<ColorSpace> GetProofColorSpace() override { return m_device.GetProofColorSpace(); }

private:
    RenderDevice& m_device;
    IcmSourceSpace& m_space;
};
