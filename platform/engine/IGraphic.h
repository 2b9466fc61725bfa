// The graphic and image-element interfaces of the imaging engine. Identifiers are this
// project's own.
#pragma once

#include "platform/engine/IBitmap.h"

#include <string>

namespace jvxImage
{
/// A picture that may be raster (an engine bitmap) or vector (an SVG document).
struct IGraphic : IUnknown
{
    PW_INTERFACE(IUnknown, 0x878cc3d9, 0xfe23, 0x405d, 0x9d, 0xa5, 0xfa, 0xbc, 0xa1, 0x77, 0xba, 0xf8);

    /// S_OK when the file is a picture the graphic can hold (BMP, PNG, JPEG, TIFF, or an SVG
    /// document of at most 16 MiB); a failure code (E_NOT_A_PICTURE, a missing file's code)
    /// otherwise, with the graphic unchanged.
    virtual HRESULT LoadFile(const OLECHAR* path) = 0;
    /// Pixels of a raster graphic; an SVG document's own width and height (its viewBox, else
    /// 100 x 100, when it gives none).
    virtual HRESULT GetSize(LONG* width, LONG* height) = 0;
    /// The raster picture as a bitmap (shared, not copied); S_FALSE and null when there is none.
    virtual HRESULT GetBitmap(IBitmap** bitmap) = 0;

protected:
    ~IGraphic() = default;
};

struct IGraphic2 : IGraphic
{
    PW_INTERFACE(IGraphic, 0xc77f95af, 0x118b, 0x40e9, 0x97, 0x33, 0x2d, 0x79, 0xd1, 0x1a, 0x98, 0x64);

    /// The graphic's stream form; it ends where it ends.
    virtual HRESULT SaveToStream(IStream* stream, LONG flags) = 0;
    /// Reads one stream form and stops right after it; E_NOT_A_PICTURE when it is corrupt.
    virtual HRESULT LoadFromStream(IStream* stream, LONG flags) = 0;

protected:
    ~IGraphic2() = default;
};

/// The vector form of a graphic: an SVG document, which the drawing code renders.
struct IGraphicVector : IUnknown
{
    PW_INTERFACE(IUnknown, 0x5e1f7b93, 0x2c84, 0x4d6a, 0xb0, 0x3f, 0x91, 0x6d, 0x48, 0xe2, 0x0a, 0x57);

    /// The SVG document's bytes; S_FALSE and empty for a raster graphic.
    virtual HRESULT GetSvg(std::string* svg) = 0;

protected:
    ~IGraphicVector() = default;
};

/// A display element that shows a bitmap or a graphic.
struct IImage : IUnknown
{
    PW_INTERFACE(IUnknown, 0x2f8f4870, 0x8cc8, 0x448f, 0x89, 0x5d, 0xe8, 0x1f, 0xfa, 0x01, 0x53, 0x26);

    /// The element's display flags (0: plain).
    virtual HRESULT SetFlags(LONG flags) = 0;
    virtual HRESULT GetFlags(LONG* flags) = 0;
    /// Shows `content`: an IBitmap or an IGraphic (E_INVALIDARG for anything else), or null.
    virtual HRESULT SetContent(IUnknown* content) = 0;
    /// What the element shows; S_FALSE and null when empty.
    virtual HRESULT GetContent(IUnknown** content) = 0;
    /// Pixel size of the content; 0 × 0 when empty.
    virtual HRESULT GetPixelSize(LONG* width, LONG* height) = 0;

protected:
    ~IImage() = default;
};

/// The element's 16-byte geometry record; the program stores the graphic's content key in it.
struct IElementGeometry : IUnknown
{
    PW_INTERFACE(IUnknown, 0xe3b62c0d, 0xae3d, 0x4c4b, 0x97, 0x30, 0xae, 0x6a, 0x86, 0x73, 0x33, 0x9f);

    virtual HRESULT SetGeometry(const BYTE record[16]) = 0;
    virtual HRESULT GetGeometry(BYTE record[16]) = 0;

protected:
    ~IElementGeometry() = default;
};

/// How a picture element shows its picture in its frame.
enum ImageFillMode : LONG
{
    kFillFit = 1,     ///< whole, at its own aspect, centred (the frame's rest stays empty)
    kFillFill = 2,    ///< covering the frame at its own aspect, centred, the overhang cut off
    kFillStretch = 3, ///< stretched to the frame
};

/// The fill mode of a picture element (stretch unless set), kept in its stream form.
struct IImageFill : IUnknown
{
    PW_INTERFACE(IUnknown, 0x6c1d2e94, 0x5b3a, 0x4f0e, 0x9a, 0x47, 0x1e, 0x83, 0xd2, 0x60, 0xb5, 0x19);

    /// E_INVALIDARG for a mode other than 1, 2 or 3.
    virtual HRESULT SetFillMode(LONG mode) = 0;
    virtual HRESULT GetFillMode(LONG* mode) = 0;

protected:
    ~IImageFill() = default;
};

/// The place of a `pictureWidth` x `pictureHeight` picture shown in a `width` x `height` frame by
/// the fill mode, relative to the frame's top-left corner (for fill it reaches beyond the frame,
/// which clips it). Stretch, and any picture or frame without a size, give the frame itself.
struct PicturePlace
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
PicturePlace PlacePicture(LONG mode, double width, double height, double pictureWidth, double pictureHeight);
} // namespace jvxImage
