// IImportHelper: what the import reads out of a picture besides its pixels: the text of a
// barcode shown in it. Bitmaps answer it only while a detector backend is installed (the
// platform/detect library installs one).
#pragma once

#include "platform/engine/IBitmap.h"
#include "platform/engine/IViewHelper.h"
#include "platform/engine/PixelBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace jvxImage
{
struct IImportHelper : IUnknown
{
    PW_INTERFACE(IUnknown, 0x93d6e1f5, 0x0b47, 0x4c2a, 0xb8, 0x5e, 0x71, 0x0c, 0x29, 0xd4, 0x6f, 0xa3);

    /// The text of the first barcode found in the picture (a new BSTR, empty when there is
    /// none: S_FALSE then). E_POINTER for null.
    virtual HRESULT GetBarcode(BSTR* text) = 0;

protected:
    ~IImportHelper() = default;
};

/// The seam of the readers of what a picture shows.
class DetectorBackend
{
public:
    virtual ~DetectorBackend() = default;
    /// The text of the first barcode in the picture; S_FALSE (and empty) when none is found.
    virtual HRESULT ReadBarcode(const PixelBuffer& picture, std::u16string& text) = 0;
    /// The faces of the picture (with their eyes when `eyes`), largest first; E_NOTIMPL from a
    /// backend without a face detector.
    virtual HRESULT FindFaces(const PixelBuffer& picture, bool eyes, std::vector<FaceData>& faces)
    {
        (void)picture;
        (void)eyes;
        faces.clear();
        return E_NOTIMPL;
    }
};

/// Installs (or, with null, removes) the process-wide detector backend. Thread-safe.
void SetDetectorBackend(std::shared_ptr<DetectorBackend> backend);
std::shared_ptr<DetectorBackend> GetDetectorBackend();
} // namespace jvxImage
