// Barcodes drawn by libzint (an independent writer) read back through the engine's bitmaps.
#include "platform/detect/BarcodeReader.h"

#include "platform/com/Bstr.h"
#include "platform/engine/Bitmap.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cstring>
#include <string>

using namespace jvxImage;

namespace
{
// A picture of the barcode on a white margin of `margin` pixels.
ComPtr<Bitmap> Barcode(int symbology, const std::string& data, int margin = 20)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    symbol->scale = 2;
    // Zint's warnings are numbered below ZINT_ERROR, so a symbol drawn with a warning is still
    // accepted.
    EXPECT_LT(ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                         int(data.size()), 0),
              ZINT_ERROR);
    PixelBuffer p;
    p.Allocate(symbol->bitmap_width + 2 * margin, symbol->bitmap_height + 2 * margin, PixelFormat::Bgr24);
    // White everywhere first, so that the margin left around the symbol is the quiet zone a reader
    // needs. A symbol 200 pixels wide with margin 20 makes a picture 240 wide.
    std::memset(p.pixels.data(), 255, p.pixels.size());
    for (int y = 0; y < symbol->bitmap_height; ++y)
        for (int x = 0; x < symbol->bitmap_width; ++x)
        {
            // Zint packs its rows without padding and in the order red, green, blue. The picture
            // has a stride of its own and stores blue first, so rows go through Row and the
            // channels are swapped.
            const unsigned char* rgb = symbol->bitmap + 3 * (size_t(y) * symbol->bitmap_width + x);
            uint8_t* q = p.Row(y + margin) + 3 * (x + margin);
            q[0] = rgb[2], q[1] = rgb[1], q[2] = rgb[0];
        }
    ZBarcode_Delete(symbol);
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    // The -1 means no mask colour.
    bitmap->Assign(std::move(p), -1, false, {});
    return bitmap;
}

// Asks for the barcode as a client of the engine does. hr carries the failure of the query or else
// the result of GetBarcode, so a caller can tell S_FALSE from S_OK. RegisterDetectorClasses must
// have run, because a Bitmap does not offer IImportHelper without a detector backend.
std::u16string Read(Bitmap& bitmap, HRESULT& hr)
{
    ComPtr<IImportHelper> helper;
    hr = bitmap.QueryInterface(IImportHelper::iid, helper.ReleaseAndGetVoidAddress());
    if (FAILED(hr))
        return {};
    BSTR text = nullptr;
    hr = helper->GetBarcode(&text);
    // The text is copied with its stored length before the BSTR is freed; SysFreeString accepts
    // the null of a picture without a code.
    std::u16string result = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return result;
}
} // namespace

TEST(BarcodeReader, ReadsTheBarcodesOfAPicture)
{
    RegisterDetectorClasses();
    struct Case
    {
        const char* kind;
        int symbology;
        std::string data;
    };
    const Case cases[] = {
        {"Code 128", BARCODE_CODE128, "N4711"},
        {"Code 39", BARCODE_CODE39, "SMITH-12"},
        {"QR code", BARCODE_QRCODE, "/%I12"},
    };
    for (const Case& c : cases)
    {
        ComPtr<Bitmap> picture = Barcode(c.symbology, c.data);
        // hr starts as a failure, so the S_OK expected below can only come from Read.
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Read(*picture, hr), std::u16string(c.data.begin(), c.data.end())) << c.kind;
        EXPECT_EQ(hr, S_OK) << c.kind;
    }
}

TEST(BarcodeReader, APictureWithoutABarcodeGivesAnEmptyText)
{
    RegisterDetectorClasses();
    PixelBuffer p;
    p.Allocate(120, 80, PixelFormat::Bgr24);
    // A fixed pattern instead of random noise, so each run tests the same picture.
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = uint8_t(i * 7 % 251);
    ComPtr<Bitmap> noise = MakeCom<Bitmap>();
    noise->Assign(std::move(p), -1, false, {});
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Read(*noise, hr), u"");
    EXPECT_EQ(hr, S_FALSE);
    // This bitmap was given no pixels and must answer just like a picture without a code.
    ComPtr<Bitmap> empty = MakeCom<Bitmap>();
    EXPECT_EQ(Read(*empty, hr), u"");
    EXPECT_EQ(hr, S_FALSE);
}

TEST(FaceDetector, APictureWithoutAFaceGivesAnEmptyEnumeration)
{
    RegisterDetectorClasses();
    PixelBuffer p;
    p.Allocate(160, 120, PixelFormat::Bgr24);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = uint8_t(i * 13 % 253);
    ComPtr<Bitmap> picture = MakeCom<Bitmap>();
    picture->Assign(std::move(p), -1, false, {});
    ComPtr<IViewHelperA> helper;
    ASSERT_EQ(picture->QueryInterface(IViewHelperA::iid, helper.ReleaseAndGetVoidAddress()), S_OK);
    ComPtr<IViewHelperB> faces;
    // S_OK also says that the cascades were found and loaded.
    ASSERT_EQ(helper->EnumFaces(1, faces.ReleaseAndGetAddressOf()), S_OK);
    FaceData face;
    // Starts at 7 so that the 0 expected below must have been written by NextFace.
    ULONG fetched = 7;
    EXPECT_EQ(faces->NextFace(1, &face, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}
