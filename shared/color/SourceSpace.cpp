// Source spaces.
#include "shared/color/SourceSpace.h"

#include "platform/icm/ColorProfiles.h"

std::shared_ptr<ColorSpace> IcmSourceSpace::Fallback()
{
    if (!m_srgb)
        m_srgb = SrgbColorSpace();
    return m_srgb;
}

cmsHPROFILE IcmSourceSpace::GetHandle(IUnknown* element)
{
    // The next call replaces m_last, so a handle from an earlier call may lose its space: finish
    // with one handle before asking for another.
    m_last = GetColorSpace(element);
    return m_last ? m_last->GetHandle(GetColorManagementSettings().Intent) : nullptr;
}

std::shared_ptr<ColorSpace> sRgbSourceSpace::GetColorSpace(IUnknown*)
{
    return Fallback();
}
