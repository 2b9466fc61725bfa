// Source spaces: what a drawing names as the colour space of what it draws. They are built on
// the stack for one paint or one rendering; a program's own spaces (the job's image types in the
// main program) derive from IcmSourceSpace.
#pragma once

#include "shared/color/ColorSpace.h"

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <memory>

/// The element property (jvxImage::IElementProperties of the engine) naming the image type whose
/// colour space applies to an element.
inline constexpr const OLECHAR* IcmTransformProperty = u"_Veltrane_IcmTransform";

class IcmSourceSpace
{
public:
    virtual ~IcmSourceSpace() = default;
    /// The resolved space of the element; empty for "None".
    virtual std::shared_ptr<ColorSpace> GetColorSpace(IUnknown* element) = 0;
    /// The LittleCMS profile of the resolved space at the settings' intent; null for "None".
    cmsHPROFILE GetHandle(IUnknown* element);

protected:
    /// The space's own sRGB, made on first need.
    std::shared_ptr<ColorSpace> Fallback();

private:
    std::shared_ptr<ColorSpace> m_srgb;
    std::shared_ptr<ColorSpace> m_last; // keeps the space of the last handle alive
};

/// Always sRGB.
class sRgbSourceSpace : public IcmSourceSpace
{
public:
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown* element) override;
};
