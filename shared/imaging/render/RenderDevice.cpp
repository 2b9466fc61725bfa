// Render devices.
#include "shared/imaging/render/RenderDevice.h"

#include "platform/icm/ColorProfiles.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/render/ScreenProfile.h"

namespace
{
// Decides which profile a device context draws to and pairs it with a source space for each
// drawing call. The RenderDevice methods build a VeltraneIcmTransform on the stack and hand it to
// IcmBase, which asks it for names and spaces. It holds references, so device and space must
// outlive the call. The string here is the process-wide choice that GetMonitorProfile tries first.
std::u16string& MonitorProfile()
{
    static std::u16string path;
    return path;
}

HDC DisplayContext(HDC dc)
{
    // Another kind of context becomes null, so IcmBase refuses to draw rather than use the
    // monitor's profile for it.
    return dc && dc->GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY ? dc : nullptr;
}
} // namespace

void SetMonitorProfile(const std::u16string& path)
{
    // A device that has already looked up its profile keeps it; the new path reaches devices that
    // look it up afterwards.
    MonitorProfile() = path;
}

std::u16string GetMonitorProfile()
{
    if (!MonitorProfile().empty())
        return MonitorProfile();
    const std::u16string& chosen = GetColorManagementSettings().MonitorProfileFile;
    if (!chosen.empty())
        return chosen;
    return ScreenIccProfileFile();
}

std::shared_ptr<ColorSpace> VeltraneIcmTransform::GetSourceColorSpace(IUnknown* element)
{
    return m_space.GetColorSpace(element);
}

// Enabled is copied here, so a later change of the setting does not affect an existing device.
RenderDevice::RenderDevice(HDC dc) : IcmBase(dc, 0, GetColorManagementSettings().Enabled) {}

RenderDevice::~RenderDevice() = default;

std::u16string RenderDevice::GetProofProfileName()
{
    throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", __FILE__, __LINE__);
}

std::u16string RenderDevice::GetDeviceProfile()
{
    // Empty also means not read yet, so a device that returns an empty name is asked again at the
    // next call.
    if (m_profile.empty())
        m_profile = GetProfileName();
    return m_profile;
}

std::u16string RenderDevice::GetProofProfile()
{
    // The check comes first because GetProofProfileName throws in the classes here; without a
    // proofing space the name stays empty.
    if (!NoProofSpace() && m_proofProfile.empty())
        m_proofProfile = GetProofProfileName();
    return m_proofProfile;
}

std::shared_ptr<ColorSpace> RenderDevice::GetProofColorSpace()
{
    if (!NoProofSpace() && !m_proofSpace)
        m_proofSpace = ProfileColorSpace(ColorProfile::FromName(GetProofProfile()));
    return m_proofSpace;
}

HRESULT RenderDevice::DrawGraphic(jvxImage::IGraphic* graphic, const RECT* rect)
{
    sRgbSourceSpace space;
    VeltraneIcmTransform transform(*this, space);
    return IcmBase::DrawGraphic(transform, graphic, rect);
}

HRESULT RenderDevice::DrawBitmap(IcmSourceSpace& space, jvxImage::IBitmap* bitmap, const RECT* dest,
                                 const RECT* source, DWORD rop)
{
    VeltraneIcmTransform transform(*this, space);
    return IcmBase::DrawBitmap(transform, bitmap, dest, source, rop);
}

HRESULT RenderDevice::DrawBitmapEx(IcmSourceSpace& space, jvxImage::IBitmap* bitmap, const RECT* dest,
                                   const RECT* source, DWORD rop)
{
    VeltraneIcmTransform transform(*this, space);
    return IcmBase::DrawBitmapEx(transform, bitmap, dest, source, rop);
}

HRESULT RenderDevice::ConvertPicture(IcmSourceSpace& space, QImage& picture)
{
    VeltraneIcmTransform transform(*this, space);
    return IcmBase::ConvertPicture(transform, picture);
}

HRESULT RenderDevice::DrawImage(IcmSourceSpace& space, IUnknown* element, const CompositeMappingClip* mapping,
                                const jvxImage::TJvxFrame* clip, const OptionalFrame* options, LONG flags)
{
    VeltraneIcmTransform transform(*this, space);
    return IcmBase::DrawImage(transform, element, mapping, clip, options, flags);
}

DisplayDevice::DisplayDevice(HDC dc) : RenderDevice(DisplayContext(dc)) {}

DisplayDevice::~DisplayDevice() = default;

std::u16string DisplayDevice::GetProfileName()
{
    if (m_monitorProfile.empty() && Context())
    {
        m_monitorProfile = GetMonitorProfile();
        // Storing the fallback name also keeps the monitor lookup from being repeated for this
        // device.
        if (m_monitorProfile.empty())
            m_monitorProfile = SrgbProfileName;
    }
    return m_monitorProfile;
}

std::u16string DisplayDevice::GetProofProfileName()
{
    throw CMyException(E_NOTIMPL, "E_NOTIMPL", __FILE__, __LINE__);
}

sRgbDevice::sRgbDevice(HDC dc) : RenderDevice(dc) {}
