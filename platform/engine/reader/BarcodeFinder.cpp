// Barcodes in pictures, through the engine's detector seam (the barcode reader of
// platform/detect), so that one reader decodes every barcode the programs read.
#include "platform/engine/reader/ImageFileReader.h"

#include "platform/com/Bstr.h"
#include "platform/detect/BarcodeReader.h"
#include "platform/engine/IImportHelper.h"

namespace jvxImage
{
std::u16string FindBarcode(IBitmap* bitmap)
{
    if (!bitmap)
        return {};
    RegisterDetectorClasses();
    ComPtr<IImportHelper> helper;
    if (FAILED(bitmap->QueryInterface(uuidof<IImportHelper>(),
                                      reinterpret_cast<void**>(helper.ReleaseAndGetAddressOf()))) ||
        !helper)
        return {};
    BStr text;
    if (helper->GetBarcode(text.GetAddress()) != S_OK)
        return {};
    return std::u16string(text.Get(), text.Length());
}
} // namespace jvxImage
