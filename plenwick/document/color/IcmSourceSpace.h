// The job's source spaces: the colour spaces of the job's image types, resolved through the
// job's colour cache (the source-space base and sRGB are shared/color/SourceSpace.h).
#pragma once

#include "shared/color/SourceSpace.h"

class CTheDocument;

/// The space of the job's individual images, whatever the element.
class DocSourceSpace : public IcmSourceSpace
{
public:
    explicit DocSourceSpace(CTheDocument* document) : m_document(document) {}
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown* element) override;

private:
    CTheDocument* m_document;
};

/// The space of the image type an element names in its "_Veltrane_IcmTransform" property; sRGB
/// for an element that is no image element, that lacks the property or holds 0 or a text that
/// is not a number, and always sRGB without a document.
class ImageSourceSpace : public IcmSourceSpace
{
public:
    explicit ImageSourceSpace(CTheDocument* document = nullptr) : m_document(document) {}
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown* element) override;

private:
    CTheDocument* m_document;
};
