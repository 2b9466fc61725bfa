// Content keys of pictures and graphics.
#include "plenwick/database/backend/ContentKeys.h"

#include "PictureTestSupport.h"

#include "platform/com/ComError.h"
#include "platform/engine/Graphic.h"
#include "shared/foundation/Bytes_IStream.h"

namespace
{

// Checks content keys against expected ones, which each test builds by collecting the bytes by
// hand and passing them to KeyOfBytes. A bitmap is keyed by its delivered row bytes, or by its PNG
// form when its lines are too long. A picture graphic hashes the same rows followed by its
// transparency, and a vector graphic hashes what it saves to a stream. A change in byte order,
// padding or fallback therefore shows up as a different key.
TEST(ContentKeysTest, ABitmapsKeyIsTheDigestOfItsRowsAsTheEngineDeliversThem)
{
    const BitmapPtr picture = MakeBitmap(5, 3, 7); // rows of 15 bytes, padded to 16
    const QString key = CalcBitmapKey(picture.Get());
    EXPECT_EQ(key.size(), 22);
    EXPECT_EQ(key, KeyOfBytes(RowBytes(picture.Get())));
    EXPECT_EQ(CalcBitmapKey(MakeBitmap(5, 3, 7).Get()), key);
    EXPECT_NE(CalcBitmapKey(MakeBitmap(5, 3, 7, 1).Get()), key);
    EXPECT_NE(CalcBitmapKey(MakeBitmap(3, 5, 7).Get()), key) << "same bytes, other shape";
    EXPECT_EQ(CalcBitmapKey(nullptr), QString());
    // A grey bitmap is delivered as 24-bit lines: its key is that of the same colour picture.
    const BitmapPtr grey = MakeGreyBitmap(4, 2, 9);
    EXPECT_EQ(CalcBitmapKey(grey.Get()), KeyOfBytes(ColourRowBytes(grey.Get())));
}

TEST(ContentKeysTest, ABitmapWhoseLinesCannotBeDeliveredIsKeyedByItsPngForm)
{
    // Lines of more than 65535 bytes cannot travel to the key processor.
    const BitmapPtr wide = MakeBitmap(22000, 2, 3);
    // At three bytes a pixel, 22000 pixels make a line of 66000 bytes, just over the limit, so the
    // expected key comes from the PNG file.
    const QByteArray png = PngFile(wide.Get());
    ASSERT_FALSE(png.isEmpty());
    EXPECT_EQ(CalcBitmapKey(wide.Get()), KeyOfBytes(png));
    EXPECT_NE(CalcBitmapKey(wide.Get()), KeyOfBytes(RowBytes(wide.Get())));
    EXPECT_EQ(CalcBitmapKey(MakeBitmap(22000, 2, 3).Get()), CalcBitmapKey(wide.Get()));
    EXPECT_NE(CalcBitmapKey(MakeBitmap(22000, 2, 3, 1).Get()), CalcBitmapKey(wide.Get()));
    // An empty bitmap has neither lines nor a PNG form.
    EXPECT_EQ(CalcBitmapKey(jvxImage::CreateBitmap().Get()), QString());
}

TEST(ContentKeysTest, AGraphicsKeyCoversItsPictureAndItsTransparency)
{
    const BitmapPtr picture = MakeBitmap(6, 4, 3);
    const BitmapPtr mask = MakeGreyBitmap(6, 4, 40);
    // A colour of -1 with no mask bitmap stands for no transparency, so nothing is added to the
    // rows and the key equals the plain bitmap key.
    const QString plain = CalcGraphicKey(1, picture.Get(), nullptr, -1, nullptr);
    EXPECT_EQ(plain, CalcBitmapKey(picture.Get()));

    const auto colourBytes = [&](uint32_t colour)
    {
        QByteArray bytes = RowBytes(picture.Get());
        // The colour goes in as four bytes, lowest first: 0x00FF00 is appended as 00 FF 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>(colour >> (8 * i)));
        return KeyOfBytes(bytes);
    };
    const QByteArray maskLines = ColourRowBytes(mask.Get());

    struct Case
    {
        const char* what;
        int32_t colour;
        jvxImage::IBitmap* maskBitmap;
        QString expected;
    };
    const Case cases[] = {
        {"mask colour", 0x00FF00, nullptr, colourBytes(0x00FF00)},
        {"other mask colour", 0x0000FF, nullptr, colourBytes(0x0000FF)},
        {"mask bitmap", -1, mask.Get(), KeyOfBytes(RowBytes(picture.Get()) + maskLines)},
        {"mask bitmap ignores the colour", 0x00FF00, mask.Get(),
         KeyOfBytes(RowBytes(picture.Get()) + maskLines)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CalcGraphicKey(1, picture.Get(), nullptr, c.colour, c.maskBitmap), c.expected);
    }
    EXPECT_NE(cases[0].expected, cases[1].expected);
    // With no picture the key is the digest of zero bytes, whereas CalcBitmapKey gives an empty
    // string for a null bitmap.
    EXPECT_EQ(CalcGraphicKey(0, nullptr, nullptr, -1, nullptr), KeyOfBytes(QByteArray()));
}

TEST(ContentKeysTest, AVectorGraphicsKeyIsTheDigestOfItsStreamForm)
{
    // Registration comes first because CoCreateInstance looks the class up by its CLSID.
    jvxImage::RegisterEngineClasses();
    ComPtr<jvxImage::IGraphic2> vector;
    ASSERT_EQ(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                               jvxImage::IGraphic2::iid, vector.ReleaseAndGetVoidAddress()),
              S_OK);
    const ComPtr<CBytes_IStream> form = MakeCom<CBytes_IStream>();
    ASSERT_EQ(vector->SaveToStream(form.Get(), 0), S_OK);
    EXPECT_EQ(CalcGraphicKey(2, nullptr, vector.Get(), -1, nullptr), KeyOfBytes(form->Bytes()));
    // Kind 2 needs the vector object; without it the call throws instead of returning a key.
    EXPECT_THROW(CalcGraphicKey(2, nullptr, nullptr, -1, nullptr), _com_error);
}

} // namespace
