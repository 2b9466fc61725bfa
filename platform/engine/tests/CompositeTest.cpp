// Composites: items with frames and effects, independent copies, the stream form read back
// element by element and refused when damaged, and the image store over a sub-storage.
#include "platform/engine/Composite.h"

#include "platform/engine/Bitmap.h"

#include "platform/engine/DesignElement.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "platform/engine/StreamForm.h"
#include "platform/engine/tests/TestStream.h"
#include "platform/storage/StorageApi.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace jvxImage;
using namespace enginetest;

namespace
{
class CompositeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

ComPtr<IBitmap> PatternBitmap(int w, int h)
{
    StreamContent content;
    content.buffer = Pattern(w, h);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteStreamForm(content, false, 0, bytes), S_OK);
    ComPtr<IBitmap> b = CreateBitmap();
    EXPECT_EQ(b->LoadFromStream(StreamOf(bytes).Get(), 0), S_OK);
    return b;
}

template <class I> ComPtr<IEffect> MakeEffect(const typename I::ParamsType& params)
{
    ComPtr<EffectObject<I>> e = MakeCom<EffectObject<I>>();
    e->PutParams(&params);
    return ComPtr<IEffect>(static_cast<IEffect*>(e.Get()));
}

// A layout of two pictures (one with a drop shadow and a bevel), an empty element and a nested
// layout with an outlined picture.
ComPtr<Composite> Sample()
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    const LayoutSize size{kUnitInch, 6, 4, 0.5};
    layout->SetSize(&size);
    ComPtr<ImageElement> picture = MakeCom<ImageElement>();
    picture->SetContent(PatternBitmap(7, 5).Get());
    picture->SetFlags(3);
    const BYTE geometry[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    picture->SetGeometry(geometry);
    const TJvxFrame f1{kUnitInch, 1, 1.5, 2, 1, 0.125};
    EXPECT_EQ(layout->Insert(-1, static_cast<IImage*>(picture.Get()), &f1), S_OK);
    ComPtr<IEffects> effects;
    layout->GetItemEffects(0, effects.ReleaseAndGetAddressOf());
    effects->Add(
        MakeEffect<IDropShadowEffect>({0.5f, -0.125f, 0x102030, kUnitInch, 0.16f, 0.2f, 0.1f}).Get());
    effects->Add(
        MakeEffect<IBevelEmbossEffect>({1, 0.8f, 2, kUnitInch, 0.1f, 0.2f, 0.3f, 0xFFFFFF, 0x010101}).Get());
    ComPtr<ImageElement> empty = MakeCom<ImageElement>();
    const TJvxFrame f2{kUnitRelative, 0.5, 0.5, 0.2, 0.2, 0};
    layout->Insert(-1, static_cast<IImage*>(empty.Get()), &f2);
    ComPtr<Composite> nested = MakeCom<Composite>();
    const LayoutSize nestedSize{kUnitRelative, 1, 1, 0};
    nested->SetSize(&nestedSize);
    ComPtr<ImageElement> inner = MakeCom<ImageElement>();
    inner->SetContent(PatternBitmap(3, 9).Get());
    nested->Insert(-1, static_cast<IImage*>(inner.Get()), &f2);
    ComPtr<IEffects> innerEffects;
    nested->GetItemEffects(0, innerEffects.ReleaseAndGetAddressOf());
    innerEffects->Add(MakeEffect<IOutlineEffect>({7, 1, 0xE0FFFF, kUnitRelative, 0.05f}).Get());
    const TJvxFrame f3{kUnitInch, 4, 2, 2, 2, 0.25};
    layout->Insert(1, static_cast<IComposite*>(nested.Get()), &f3);
    return layout;
}

std::vector<uint8_t> Form(IComposite* layout)
{
    ComPtr<MemoryStream> s = StreamOf();
    EXPECT_EQ(layout->SaveToStream(s.Get()), S_OK);
    return s->bytes;
}

TEST_F(CompositeTest, LayoutEndingInABareDesignElementReadsBack)
{
    // A design element without properties is the smallest item; a layout that ends in one reads
    // back like any other.
    ComPtr<Composite> layout = MakeCom<Composite>();
    ComPtr<DesignElement> design = MakeCom<DesignElement>();
    design->SetKind(3);
    const TJvxFrame frame{kUnitInch, 1, 1, 2, 2, 0};
    ASSERT_EQ(layout->Insert(-1, static_cast<IImage*>(design.Get()), &frame), S_OK);
    const std::vector<uint8_t> form = Form(layout.Get());
    ComPtr<Composite> read = MakeCom<Composite>();
    ASSERT_EQ(read->LoadFromStream(StreamOf(form).Get()), S_OK);
    EXPECT_EQ(Form(read.Get()), form);
}

TEST_F(CompositeTest, StreamFormReadsBackElementByElement)
{
    ComPtr<Composite> layout = Sample();
    const std::vector<uint8_t> form = Form(layout.Get());
    ComPtr<MemoryStream> in = StreamOf(form);
    in->bytes.push_back(0x5A); // what follows the form is not read
    ComPtr<Composite> read = MakeCom<Composite>();
    ASSERT_EQ(read->LoadFromStream(in.Get()), S_OK);
    EXPECT_EQ(in->pos, form.size());
    EXPECT_EQ(Form(read.Get()), form) << "the form is deterministic and loses nothing";

    LayoutSize size;
    read->GetSize(&size);
    EXPECT_EQ(size, (LayoutSize{kUnitInch, 6, 4, 0.5}));
    LONG count = 0;
    read->GetCount(&count);
    ASSERT_EQ(count, 3);
    TJvxFrame frame;
    read->GetItemFrame(0, &frame);
    EXPECT_EQ(frame.rotation, 0.125);
    ComPtr<IUnknown> first;
    read->GetItem(0, first.ReleaseAndGetAddressOf());
    ComPtr<IImage> image = first.As<IImage>();
    ASSERT_TRUE(image);
    LONG w = 0, h = 0, flags = 0;
    image->GetPixelSize(&w, &h);
    image->GetFlags(&flags);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(flags, 3);
    ComPtr<IEffects> effects;
    read->GetItemEffects(0, effects.ReleaseAndGetAddressOf());
    LONG effectCount = 0;
    effects->GetCount(&effectCount);
    ASSERT_EQ(effectCount, 2);
    ComPtr<IEffect> bevel;
    effects->GetItem(1, bevel.ReleaseAndGetAddressOf());
    BevelEmbossParams params;
    bevel.As<IBevelEmbossEffect>()->GetParams(&params);
    EXPECT_EQ(params, (BevelEmbossParams{1, 0.8f, 2, kUnitInch, 0.1f, 0.2f, 0.3f, 0xFFFFFF, 0x010101}));
    ComPtr<IUnknown> second;
    read->GetItem(1, second.ReleaseAndGetAddressOf());
    EXPECT_TRUE(second.As<IComposite>()) << "the nested layout stays a layout at its place";
}

std::vector<uint8_t> PixelsOf(IComposite* layout, LONG index)
{
    ComPtr<IUnknown> element;
    layout->GetItem(index, element.ReleaseAndGetAddressOf());
    ComPtr<IUnknown> content;
    element.As<IImage>()->GetContent(content.ReleaseAndGetAddressOf());
    BitmapData data;
    content.As<IBitmap>()->GetData(&data);
    std::vector<uint8_t> pixels;
    for (LONG y = 0; y < data.height; ++y)
        pixels.insert(pixels.end(), data.pixels + size_t(y) * data.stride,
                      data.pixels + size_t(y) * data.stride + size_t(data.width) * 3);
    return pixels;
}

ComPtr<Composite> ReadBack(const std::vector<uint8_t>& form)
{
    ComPtr<Composite> read = MakeCom<Composite>();
    EXPECT_EQ(read->LoadFromStream(StreamOf(form).Get()), S_OK);
    return read;
}

TEST_F(CompositeTest, APictureChangedSinceItWasWrittenIsWrittenAnew)
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    ComPtr<IBitmap> bitmap = PatternBitmap(31, 17);
    ComPtr<IBitmap> twin = PatternBitmap(31, 17); // equal content, another object
    const TJvxFrame frame;
    for (IBitmap* b : {bitmap.Get(), twin.Get()})
    {
        ComPtr<ImageElement> element = MakeCom<ImageElement>();
        element->SetContent(b);
        layout->Insert(-1, static_cast<IImage*>(element.Get()), &frame);
    }
    const std::vector<uint8_t> before = PixelsOf(ReadBack(Form(layout.Get())).Get(), 0);
    EXPECT_EQ(PixelsOf(ReadBack(Form(layout.Get())).Get(), 1), before);
    ASSERT_EQ(bitmap.As<IBitmap2>()->FlipX(), S_OK);
    const ComPtr<Composite> after = ReadBack(Form(layout.Get()));
    EXPECT_NE(PixelsOf(after.Get(), 0), before) << "the flipped picture, not the form kept for it";
    EXPECT_EQ(PixelsOf(after.Get(), 0), PixelsOf(layout.Get(), 0));
    EXPECT_EQ(PixelsOf(after.Get(), 1), before) << "the twin is unchanged";
    ASSERT_EQ(bitmap->SetMaskColor(0x00FF00), S_OK);
    const ComPtr<Composite> withColour = ReadBack(Form(layout.Get()));
    ComPtr<IUnknown> element, content;
    withColour->GetItem(0, element.ReleaseAndGetAddressOf());
    element.As<IImage>()->GetContent(content.ReleaseAndGetAddressOf());
    EXPECT_EQ(AsEngineBitmap(content.As<IBitmap>().Get())->MaskColor(), 0x00FF00)
        << "a new mask colour is written too";
}

TEST_F(CompositeTest, CopyIsIndependent)
{
    ComPtr<Composite> layout = Sample();
    ComPtr<IComposite> copy;
    ASSERT_EQ(layout->Copy(copy.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Form(copy.Get()), Form(layout.Get()));
    copy->Remove(0);
    const TJvxFrame moved{kUnitInch, 9, 9, 1, 1, 0};
    copy->SetItemFrame(0, &moved);
    LONG count = 0;
    layout->GetCount(&count);
    EXPECT_EQ(count, 3);
    ComPtr<IUnknown> a, b;
    layout->GetItem(2, a.ReleaseAndGetAddressOf());
    copy->GetItem(1, b.ReleaseAndGetAddressOf());
    EXPECT_NE(CompareComIdentity(a.Get(), b.Get()), 0) << "elements are copied, not shared";
}

TEST_F(CompositeTest, InsertRefusesWhatIsNoElement)
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    const TJvxFrame f;
    EXPECT_EQ(layout->Insert(-1, static_cast<IEffects*>(MakeCom<Effects>().Get()), &f), E_INVALIDARG);
    EXPECT_EQ(layout->Insert(-1, static_cast<IComposite*>(layout.Get()), &f), E_INVALIDARG);
    EXPECT_EQ(layout->Insert(5, static_cast<IImage*>(MakeCom<ImageElement>().Get()), &f), E_INVALIDARG);
}

TEST_F(CompositeTest, EveryTruncationAndChangedByteIsRefusedOrReadsSafely)
{
    const std::vector<uint8_t> form = Form(Sample().Get());
    for (size_t size = 0; size < form.size(); ++size)
    {
        ComPtr<Composite> read = MakeCom<Composite>();
        EXPECT_EQ(read->LoadFromStream(StreamOf({form.begin(), form.begin() + std::ptrdiff_t(size)}).Get()),
                  E_NOT_A_PICTURE)
            << size;
    }
    for (size_t at = 0; at < form.size(); ++at)
    {
        std::vector<uint8_t> changed = form;
        changed[at] ^= 0xA5;
        ComPtr<Composite> read = MakeCom<Composite>();
        const HRESULT hr = read->LoadFromStream(StreamOf(changed).Get());
        EXPECT_TRUE(hr == S_OK || hr == E_NOT_A_PICTURE) << at << " " << hr;
    }
}

TEST_F(CompositeTest, ImageStoreKeepsNamedLayoutsInTheStorage)
{
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnMemory(nullptr, 0, bytes.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                           0, root.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IUnknown> made;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageStore, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                               made.ReleaseAndGetVoidAddress()),
              S_OK);
    ComPtr<IImageStore2> store = made.As<IImageStore2>();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Exists(u"Default"), E_UNEXPECTED) << "not attached yet";
    store->Attach(root.Get());
    EXPECT_EQ(store->Exists(u"Default"), S_FALSE);
    ComPtr<Composite> layout = Sample();
    ASSERT_EQ(store->Put(u"Default", static_cast<IComposite*>(layout.Get()), 0), S_OK);
    EXPECT_EQ(store->Exists(u"Default"), S_OK);
    ComPtr<IUnknown> loaded, shared;
    ASSERT_EQ(store->Load(u"Default", loaded.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(store->LoadShared(u"Default", 1, 0, shared.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Form(loaded.As<IComposite>().Get()), Form(layout.Get()));
    EXPECT_NE(CompareComIdentity(loaded.Get(), shared.Get()), 0) << "every load is a new object";
    EXPECT_EQ(store->Put(u"Other", static_cast<IImage*>(MakeCom<ImageElement>().Get()), 0), E_INVALIDARG);
    EXPECT_EQ(store->Remove(u"Default"), S_OK);
    EXPECT_EQ(store->Exists(u"Default"), S_FALSE);
}
} // namespace

TEST_F(CompositeTest, AnUnchangedPictureReadFromALayoutIsWrittenAgainAsItWasRead)
{
    // A layout whose picture was compressed harder than this program does (as other writers
    // and older saves did): its form differs from what a fresh compression gives.
    ComPtr<Composite> layout = MakeCom<Composite>();
    ComPtr<ImageElement> element = MakeCom<ImageElement>();
    ComPtr<IBitmap> bitmap = PatternBitmap(64, 48);
    element->SetContent(bitmap.Get());
    const TJvxFrame frame{kUnitInch, 1, 1, 2, 2, 0};
    layout->Insert(-1, static_cast<IImage*>(element.Get()), &frame);
    const std::vector<uint8_t> fresh = Form(layout.Get());
    ComPtr<MemoryStream> fast = StreamOf(), hard = StreamOf();
    ASSERT_EQ(bitmap->SaveToStream(fast.Get(), kStreamSaveFast), S_OK);
    ASSERT_EQ(bitmap->SaveToStream(hard.Get(), 0), S_OK);
    ASSERT_NE(fast->bytes, hard->bytes);
    const auto at = std::search(fresh.begin(), fresh.end(), fast->bytes.begin(), fast->bytes.end());
    ASSERT_NE(at, fresh.end());
    std::vector<uint8_t> stored(fresh.begin(), at);
    stored.insert(stored.end(), hard->bytes.begin(), hard->bytes.end());
    stored.insert(stored.end(), at + std::ptrdiff_t(fast->bytes.size()), fresh.end());

    const ComPtr<Composite> read = ReadBack(stored);
    EXPECT_EQ(Form(read.Get()), stored) << "the first save writes the picture as it was read";
    ComPtr<IComposite> copy;
    ASSERT_EQ(read->Copy(copy.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Form(copy.Get()), stored) << "and so does a copy's";

    // Once changed, the picture is compressed anew.
    ComPtr<IUnknown> item, content;
    read->GetItem(0, item.ReleaseAndGetAddressOf());
    item.As<IImage>()->GetContent(content.ReleaseAndGetAddressOf());
    ASSERT_EQ(content.As<IBitmap2>()->FlipY(), S_OK);
    const std::vector<uint8_t> changed = Form(read.Get());
    EXPECT_NE(changed, stored);
    EXPECT_EQ(PixelsOf(ReadBack(changed).Get(), 0), PixelsOf(read.Get(), 0));
}

TEST_F(CompositeTest, FillModesAreKeptAndLayoutsWithoutThemKeepTheirOldForm)
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    const TJvxFrame frame{kUnitInch, 1, 1, 2, 2, 0};
    for (LONG mode : {kFillStretch, kFillFit, kFillFill})
    {
        ComPtr<ImageElement> element = MakeCom<ImageElement>();
        element->SetContent(PatternBitmap(8, 4).Get());
        ASSERT_EQ(element->SetFillMode(mode), S_OK);
        layout->Insert(-1, static_cast<IImage*>(element.Get()), &frame);
    }
    ComPtr<ImageElement> probe = MakeCom<ImageElement>();
    EXPECT_EQ(probe->SetFillMode(0), E_INVALIDARG);
    EXPECT_EQ(probe->SetFillMode(4), E_INVALIDARG);

    auto modes = [](IComposite* read)
    {
        std::vector<LONG> found;
        LONG count = 0;
        read->GetCount(&count);
        for (LONG i = 0; i < count; ++i)
        {
            ComPtr<IUnknown> item;
            read->GetItem(i, item.ReleaseAndGetAddressOf());
            LONG mode = 0;
            item.As<IImageFill>()->GetFillMode(&mode);
            found.push_back(mode);
        }
        return found;
    };
    const std::vector<uint8_t> form = Form(layout.Get());
    EXPECT_EQ(form[4], 0x01); // version 0x0101: the fill modes follow the geometry records
    EXPECT_EQ(modes(ReadBack(form).Get()), (std::vector<LONG>{kFillStretch, kFillFit, kFillFill}));

    // Only stretched pictures: the form as it always was, which older programs read.
    layout->Remove(2);
    layout->Remove(1);
    const std::vector<uint8_t> plain = Form(layout.Get());
    EXPECT_EQ(plain[4], 0x00);
    EXPECT_EQ(modes(ReadBack(plain).Get()), (std::vector<LONG>{kFillStretch}));

    // A fill mode that no picture can have is refused as damage.
    std::vector<uint8_t> damaged = form;
    const size_t modeAt = 4 + 2 + 4 + 24 + 4 + 44 + 1 + 4 + 16;
    ASSERT_LT(modeAt + 4, damaged.size());
    ASSERT_EQ(damaged[modeAt], kFillStretch);
    damaged[modeAt] = 9;
    ComPtr<Composite> refused = MakeCom<Composite>();
    EXPECT_EQ(refused->LoadFromStream(StreamOf(damaged).Get()), E_NOT_A_PICTURE);
}

TEST_F(CompositeTest, PuttingALayoutEqualToTheStoredOneLeavesTheStorageAsItWas)
{
    // A transacted storage, as templates are kept: a stream written anew takes new sectors.
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnMemory(nullptr, 0, bytes.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(
                  bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0,
                  root.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IUnknown> made;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageStore, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                               made.ReleaseAndGetVoidAddress()),
              S_OK);
    ComPtr<IImageStore2> store = made.As<IImageStore2>();
    store->Attach(root.Get());
    ComPtr<Composite> layout = MakeCom<Composite>();
    ComPtr<ImageElement> element = MakeCom<ImageElement>();
    element->SetContent(PatternBitmap(400, 300).Get());
    const TJvxFrame frame{kUnitInch, 1, 1, 2, 2, 0};
    layout->Insert(-1, static_cast<IImage*>(element.Get()), &frame);
    auto size = [&]
    {
        STATSTG stat{};
        bytes->Stat(&stat, STATFLAG_NONAME);
        return stat.cbSize.QuadPart;
    };
    for (int save = 0; save < 2; ++save)
    {
        ASSERT_EQ(store->Put(u"Default", static_cast<IComposite*>(layout.Get()), 0), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const auto saved = size();
    ComPtr<IComposite> copy;
    ASSERT_EQ(layout->Copy(copy.ReleaseAndGetAddressOf()), S_OK); // equal content, another object
    ASSERT_EQ(store->Put(u"Default", copy.Get(), 0), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(size(), saved) << "an unchanged layout is not written again";
    // A changed one is.
    const TJvxFrame moved{kUnitInch, 1.5, 1, 2, 2, 0};
    layout->SetItemFrame(0, &moved);
    ASSERT_EQ(store->Put(u"Default", static_cast<IComposite*>(layout.Get()), 0), S_OK);
    ComPtr<IUnknown> loaded;
    ASSERT_EQ(store->Load(u"Default", loaded.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Form(loaded.As<IComposite>().Get()), Form(layout.Get()));
}
