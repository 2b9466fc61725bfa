// Graphics and display elements: a raster graphic and an SVG document load from files, their stream forms
// read back and stops where it ended, and an element keeps its content and geometry record.
#include "platform/engine/Graphic.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "platform/engine/tests/TestPictures.h"
#include "platform/engine/tests/TestStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace jvxImage;
using namespace enginetest;

namespace
{
// Saves generated pictures under /tmp, loads them through the graphic interfaces and deletes the
// files again, so the later checks run on what the objects hold in memory. The stream test sends a
// raster graphic, one that was never loaded and an SVG document through the same save, reload and
// truncate steps. The helper below writes the 9 by 4 PNG and returns its path widened byte by
// byte, which is correct for ASCII paths only.
std::u16string WritePng(const std::string& path)
{
    std::vector<uint8_t> png = MakePng(Pattern(9, 4), 3);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    return std::u16string(path.begin(), path.end());
}

TEST(Graphic, LoadsARasterFileAndRefusesOthers)
{
    // The process id in the name keeps test processes running at the same time from overwriting or
    // deleting each other's file.
    std::string path = "/tmp/pwgraphic-" + std::to_string(getpid()) + ".png";
    std::u16string wide = WritePng(path);
    ComPtr<IGraphic2> g = MakeCom<Graphic>();
    ASSERT_EQ(g->LoadFile(wide.c_str()), S_OK);
    LONG w = 0, h = 0;
    ASSERT_EQ(g->GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 4);
    ComPtr<IBitmap> bitmap;
    EXPECT_EQ(g->GetBitmap(bitmap.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(bitmap);
    unlink(path.c_str());
    // A failed load must leave the earlier picture in place. Only failure is required, not a
    // particular error code.
    EXPECT_NE(g->LoadFile(u"/tmp/pw-no-such-graphic.svg"), S_OK);
    ASSERT_EQ(g->GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, 9); // unchanged by the failed load
}

TEST(Graphic, StreamFormReadsBackAndStopsWhereItEnded)
{
    std::string path = "/tmp/pwgraphic2-" + std::to_string(getpid()) + ".png";
    std::u16string wide = WritePng(path);
    ComPtr<IGraphic2> g = MakeCom<Graphic>();
    ASSERT_EQ(g->LoadFile(wide.c_str()), S_OK);
    unlink(path.c_str());
    ComPtr<IGraphic2> empty = MakeCom<Graphic>();
    // An SVG document, kept as its bytes with the root's size.
    const std::string svgPath = "/tmp/pwgraphic3-" + std::to_string(getpid()) + ".svg";
    FILE* f = std::fopen(svgPath.c_str(), "wb");
    const char document[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 12\"><rect width=\"5\" "
        "height=\"5\"/></svg>";
    // The array's size includes the terminating zero, which is not part of the document and is
    // left out.
    std::fwrite(document, 1, sizeof document - 1, f);
    std::fclose(f);
    ComPtr<IGraphic2> vector = MakeCom<Graphic>();
    ASSERT_EQ(vector->LoadFile(std::u16string(svgPath.begin(), svgPath.end()).c_str()), S_OK);
    unlink(svgPath.c_str());
    LONG sw = 0, sh = 0;
    vector->GetSize(&sw, &sh);
    // The root has no width or height attribute, so the size has to come from the viewBox, 0 0 30
    // 12.
    EXPECT_EQ(sw, 30);
    EXPECT_EQ(sh, 12);
    for (IGraphic2* source : {g.Get(), empty.Get(), vector.Get()})
    {
        ComPtr<MemoryStream> s = StreamOf();
        ASSERT_EQ(source->SaveToStream(s.Get(), 0), S_OK);
        size_t end = s->bytes.size();
        // Bytes after the picture stand for whatever follows it in a larger stream. A loader that
        // read on to the end of the stream would leave the position at end + 4 and fail the check
        // below.
        s->Write("tail", 4, nullptr);
        s->pos = 0;
        ComPtr<IGraphic2> back = MakeCom<Graphic>();
        ASSERT_EQ(back->LoadFromStream(s.Get(), 0), S_OK);
        EXPECT_EQ(s->pos, end);
        LONG w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        source->GetSize(&w1, &h1);
        back->GetSize(&w2, &h2);
        EXPECT_EQ(w1, w2);
        EXPECT_EQ(h1, h2);
        std::string svg1, svg2;
        ComPtr<IGraphic2>(source).As<IGraphicVector>()->GetSvg(&svg1);
        back.As<IGraphicVector>()->GetSvg(&svg2);
        EXPECT_EQ(svg1, svg2);
        // Every cut short of the end is refused.
        s->bytes.resize(end);
        for (size_t n = 0; n < end; ++n)
        {
            // Each length gets a fresh graphic, so nothing from an earlier attempt can affect the
            // result. The lengths run from 0 to end - 1, which includes the form that lacks just
            // its last byte.
            ComPtr<IGraphic2> cut = MakeCom<Graphic>();
            std::vector<uint8_t> part(s->bytes.begin(), s->bytes.begin() + long(n));
            ASSERT_EQ(cut->LoadFromStream(StreamOf(part).Get(), 0), E_NOT_A_PICTURE) << n;
        }
    }
}

TEST(ImageElement, HoldsContentFlagsAndGeometry)
{
    RegisterEngineClasses();
    ComPtr<IImage> element;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageElement, nullptr, CLSCTX_ALL, IImage::iid,
                               element.ReleaseAndGetVoidAddress()),
              S_OK);
    ComPtr<IElementGeometry> geometry = element.As<IElementGeometry>();
    ASSERT_TRUE(geometry);
    ASSERT_EQ(element->SetFlags(0), S_OK);
    // The 16 bytes run 0, 17, 34 up to 15 * 17 = 255, all different, so a swapped, shifted or
    // dropped byte would show in the comparison.
    BYTE key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = BYTE(i * 17);
    ASSERT_EQ(geometry->SetGeometry(key), S_OK);
    BYTE back[16] = {};
    ASSERT_EQ(geometry->GetGeometry(back), S_OK);
    EXPECT_EQ(std::memcmp(key, back, 16), 0);

    ComPtr<IBitmap> bitmap = CreateBitmap();
    ASSERT_EQ(bitmap->LoadFromStream(StreamOf().Get(), 0), E_NOT_A_PICTURE);
    ComPtr<IBitmap3> b3 = bitmap.As<IBitmap3>();
    // The same bitmap object is loaded after its failed attempt on an empty stream, so a refused
    // load must not make it unusable.
    ASSERT_EQ(b3->LoadFromStreamEx(StreamOf(MakePng(Pattern(3, 2), 3)).Get(), 0), S_OK);
    ASSERT_EQ(element->SetContent(bitmap.Get()), S_OK);
    LONG w = 0, h = 0;
    ASSERT_EQ(element->GetPixelSize(&w, &h), S_OK);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // A stream is a valid COM object but not acceptable content, so the element has to check what
    // it is given.
    EXPECT_EQ(element->SetContent(StreamOf().Get()), E_INVALIDARG);
    ASSERT_EQ(element->SetContent(nullptr), S_OK);
    ComPtr<IUnknown> content;
    // S_FALSE counts as success for the SUCCEEDED macro, so a caller must compare with S_OK to
    // learn whether there is content.
    EXPECT_EQ(element->GetContent(content.ReleaseAndGetAddressOf()), S_FALSE);
}
} // namespace
