// The export's rendering: layout elements rendered into white sRGB bitmaps, and bitmaps cropped
// and scaled by a crop record.
#pragma once

#include "platform/engine/IComposite.h"
#include "platform/engine/IRenderElement.h"
#include "shared/imaging/CropScale.h"

#include <functional>

class CTheDocument;

/// A rendered bitmap element (class CLSID_BitmapImage) showing `bitmap` with the record's
/// offsets and scale; with the fit flag, the render size of the record's two sizes (the larger
/// first for a landscape bitmap) in mode 1; the mask and the link when given. A failed creation
/// raises the COM error.
ComPtr<IUnknown> MakeRenderedBitmapElement(jvxImage::IBitmap* bitmap, IUnknown* mask, IUnknown* link,
                                           const CropScale& crop);

/// A new 24-bit bitmap of `width` x `height`, white; with an element, the element's size fitted
/// inside that size (aspect kept, exact sizes: 8.5 x 11 stays 8.5 : 11) and the element drawn
/// on it through an sRgbDevice, its pictures in their image types' spaces when a document is
/// given. Null when no bitmap can be made.
ComPtr<jvxImage::IBitmap> RenderElementToBitmap(CTheDocument* document, IUnknown* element, LONG width,
                                                LONG height);

/// Marks a rendered bitmap element as a picture of the job's image type `imageType` (0: sRGB),
/// so that a drawing through ImageSourceSpace converts it from that type's colour space.
void SetElementImageType(IUnknown* element, int imageType);

/// A picture of the job's individual images over its background, as the export writes it: the
/// background (sRGB) stretched over the picture's size, the picture on top, blended by its mask,
/// both drawn by RenderElementToBitmap into one sRGB bitmap, each from its own colour space.
/// Null when the picture is empty.
ComPtr<jvxImage::IBitmap> RenderPictureOverBackground(CTheDocument* document, jvxImage::IBitmap* picture,
                                                      jvxImage::IBitmap* background);

/// Converts a picture of the job's individual images from the job's colour space to sRGB, as
/// RenderPictureOverBackground draws it (its mask kept): a function safe on any thread, made
/// once on the main thread; empty when colour management is off or the job's space is "None".
/// A space that cannot be resolved gives an empty function too (the picture leaves as it is, as
/// the Images mode shows it).
std::function<ComPtr<jvxImage::IBitmap>(jvxImage::IBitmap* picture)>
JobPictureConverter(CTheDocument* document);

/// Where CropScaleBitmap puts a w x h bitmap: the crop rectangle R and the placement P of the
/// whole bitmap (integer arithmetic; with the fit flag P narrowed to the record's aspect).
void CropScalePlacement(LONG width, LONG height, const CropScale& crop, RECT& cropRect, RECT& placement);

/// The bitmap itself for an identity record (offsets 0, scale 1, no fit); null for an empty
/// bitmap, crop or placement; else a new w x h bitmap with the whole bitmap drawn into the
/// placement, so that the crop rectangle fills it (uncovered parts white).
ComPtr<jvxImage::IBitmap> CropScaleBitmap(jvxImage::IBitmap* bitmap, const CropScale& crop, LONG flag);
