// IcmBase: the colour-management state of one device context while engine objects are drawn on
// it. Each drawing operation sets the context up for the object's source space and the device's
// profile (a LittleCMS transform of the pixels drawn), or switches colour management off; the
// per-element callback does the same for every picture of a layout.
#pragma once

#include "platform/engine/IComposite.h"
#include "platform/engine/IRenderIcm.h"
#include "shared/color/ColorSpace.h"
#include "shared/window/DC.h"

#include <QImage>

#include <memory>
#include <string>

class ColorTransform;

/// What one drawing call pairs: the device's profile and the source space of what is drawn.
class IcmTransform
{
public:
    virtual ~IcmTransform() = default;
    /// The device has no proofing profile.
    virtual bool NoProofSpace() = 0;
    /// The element needs no transform.
    virtual bool SkipIcm(IUnknown* element) = 0;
    /// The element's source space at the current intent; empty for "None".
    virtual std::shared_ptr<ColorSpace> GetSourceColorSpace(IUnknown* element) = 0;
    /// The device profile's file name ("sRGB Color Space Profile.icm" is the built-in sRGB).
    virtual std::u16string GetDeviceProfile() = 0;
    virtual std::u16string GetProofProfile() = 0;
    virtual std::shared_ptr<ColorSpace> GetProofColorSpace() = 0;
};

/// The name of the built-in sRGB profile.
inline constexpr const char16_t* SrgbProfileName = u"sRGB Color Space Profile.icm";

class IcmBase : public jvxImage::IRenderIcmCallback
{
public:
    /// `dc` may be null (nothing can be drawn); `enabled` is the settings' Enabled.
    IcmBase(HDC dc, int proofing, bool enabled);
    ~IcmBase() override;
    IcmBase(const IcmBase&) = delete;
    IcmBase& operator=(const IcmBase&) = delete;

    /// Prepares the context for drawing one element.
    HRESULT SetupIcm(HDC dc, IcmTransform& transform, IUnknown* element);
    /// Selects the transform from `source` to the device profile. A device profile that cannot
    /// be read gives the profile's error; no proofing is done.
    HRESULT SetupTransform(HDC dc, const std::shared_ptr<ColorSpace>& source,
                           const std::u16string& deviceProfile, const std::u16string& proofProfile);
    /// The engine's callback before each element of a layout drawn by DrawImage: SetupIcm with
    /// the current transform; an exception becomes its HRESULT and the thread's error object.
    HRESULT OnRenderIcm(jvxImage::TextDevice dc, IUnknown* element) override;

    HRESULT DrawGraphic(IcmTransform& transform, jvxImage::IGraphic* graphic, const RECT* rect);
    HRESULT DrawBitmap(IcmTransform& transform, jvxImage::IBitmap* bitmap, const RECT* dest,
                       const RECT* source, DWORD rop);
    /// The engine's second bitmap drawing: the same picture drawing, for the callers that use it.
    HRESULT DrawBitmapEx(IcmTransform& transform, jvxImage::IBitmap* bitmap, const RECT* dest,
                         const RECT* source, DWORD rop);
    /// Draws a layout element through the mapping (device pixels of the context) inside its
    /// clip. A layout is drawn element by element, each picture with its own source space.
    HRESULT DrawImage(IcmTransform& transform, IUnknown* element, const CompositeMappingClip* mapping,
                      const jvxImage::TJvxFrame* clip, const OptionalFrame* options, LONG flags);

    /// Converts a picture's pixels in place as DrawBitmap would draw them on this context, for
    /// callers that compose a picture themselves (a mask blended over it, a label lightened)
    /// before they draw it; nothing changes with colour management off.
    HRESULT ConvertPicture(IcmTransform& transform, QImage& picture);

    /// True while a transform is selected (colour management on for what is drawn next).
    bool IcmOn() const { return m_stage != nullptr; }

protected:
    HDC Context() const { return m_dc; }

private:
    void IcmOff() { m_stage.reset(); }
    /// Converts a picture about to be drawn with the selected transform.
    void Convert(QImage& image) const;
    HRESULT Prepare(IcmTransform& transform, IUnknown* element);
    HRESULT DrawPicture(jvxImage::IBitmap* bitmap, const RECT* dest, const RECT* source);

    HDC m_dc;
    int m_proofing;
    bool m_enabled;
    IcmTransform* m_current = nullptr;
    std::shared_ptr<const ColorTransform> m_stage;
};

/// The transform between two spaces at an intent for 32-bit pictures, from a small process-wide
/// cache (main thread only).
std::shared_ptr<const ColorTransform> CachedPictureTransform(const std::shared_ptr<ColorSpace>& source,
                                                             const std::shared_ptr<ColorSpace>& target,
                                                             int intent);
/// The space of a device profile name: the built-in sRGB for SrgbProfileName, else the profile
/// file (throws CMyException when it cannot be read).
std::shared_ptr<ColorSpace> DeviceProfileSpace(const std::u16string& name);
