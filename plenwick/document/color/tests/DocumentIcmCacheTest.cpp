/*
 * Checks how the colour spaces of a job's images are resolved, cached and dropped, using a real
 * document on top of a fake back end. The back end counts each question put to it, so the tests
 * can tell a cached answer from a fresh one. Signals emitted on the back end reach the cache
 * through the document, as they would in a running job. Small fake elements feed the image source
 * space with property values, and lcms2 supplies a genuine profile for the embedded case.
 */
#include "plenwick/document/color/DocumentIcmCache.h"
#include "plenwick/document/color/IcmSourceSpace.h"
#include "plenwick/document/color/iccDocReader.h"

#include "platform/engine/IElementProperties.h"

#include "plenwick/document/TheDocument.h"
#include "plenwick/document/TheDocumentImplDefaults.h"
#include "shared/foundation/MyException.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
// A job whose colour-profile kinds and embedded profile the test sets, counting the questions.
class ColorJob : public CTheDocumentImplDefaults
{
public:
    using CTheDocumentImplDefaults::CTheDocumentImplDefaults;
    bool IsOpen() const override { return true; }
    int GetColorProfileKind(int imageType) const override
    {
        // Counted before the lookup, so each question shows up whatever its answer; the map is
        // mutable because this method is const.
        ++asked[imageType];
        const auto it = kinds.find(imageType);
        // A type the test has not listed answers 0, the kind of a type without a space.
        return it == kinds.end() ? 0 : it->second;
    }
    bool WriteColorProfile(IStream* sink, int imageType) override
    {
        // Failed attempts count too, which lets the reader test see its retry.
        ++written;
        if (failWrite || kinds[imageType] != -2 || !sink)
            return false;
        ULONG done = 0;
        return SUCCEEDED(sink->Write(profile.data(), ULONG(profile.size()), &done));
    }

    mutable std::map<int, int> asked;
    std::map<int, int> kinds;
    std::vector<uint8_t> profile;
    int written = 0;
    bool failWrite = false;
};

// Takes over the handle and closes it, so a caller can pass a freshly created profile directly.
std::vector<uint8_t> SavedProfile(cmsHPROFILE h)
{
    cmsUInt32Number size = 0;
    // The first call has no buffer and only reports the size needed; the second one fills the
    // buffer.
    cmsSaveProfileToMem(h, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    return bytes;
}

// An element with or without the property interface and a value of its own.
class Element : public ComObject<jvxImage::IImage, jvxImage::IElementProperties>
{
public:
    explicit Element(Variant value) : m_value(std::move(value)) {}
    HRESULT SetFlags(LONG) override { return S_OK; }
    HRESULT GetFlags(LONG* f) override
    {
        *f = 0;
        return S_OK;
    }
    HRESULT SetContent(IUnknown*) override { return S_OK; }
    HRESULT GetContent(IUnknown** c) override
    {
        *c = nullptr;
        return S_FALSE;
    }
    HRESULT GetPixelSize(LONG* w, LONG* h) override
    {
        *w = *h = 0;
        return S_OK;
    }
    HRESULT GetProperty(const OLECHAR* name, VARIANT* value) override
    {
        // Another property name fails with a code that ImageSourceSpace throws on, so a test would
        // notice if the wrong property were asked for.
        if (std::u16string_view(name) != IcmTransformProperty)
            return E_INVALIDARG;
        return VariantCopy(value, &m_value);
    }
    HRESULT SetProperty(const OLECHAR*, const VARIANT*) override { return E_NOTIMPL; }

private:
    Variant m_value;
};

class DocumentIcmCacheTest : public ::testing::Test
{
protected:
    DocumentIcmCacheTest()
    {
        // The back end has to be registered before the document is constructed with that type.
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(ColorJob),
                                      [](CTheDocument* d) { return std::make_shared<ColorJob>(d); });
        doc = std::make_unique<CTheDocument>(BackEndJobFile);
        // The document owns the back end, so this pointer is valid only until `doc` is reset. The
        // cast holds because the factory above makes a ColorJob.
        job = static_cast<ColorJob*>(doc->GetBackEnd().get());
    }
    ~DocumentIcmCacheTest() override
    {
        // The document goes first, while its back end type is still registered.
        doc.reset();
        CTheDocument::UnregisterBackEnds();
    }
    std::unique_ptr<CTheDocument> doc;
    ColorJob* job = nullptr;
};

// Turns the outcome of a call into a code to compare: S_OK when nothing is thrown, otherwise the
// code of the CMyException. Other exceptions pass through and fail the test.
HRESULT ErrorOf(auto&& call)
{
    try
    {
        call();
    }
    catch (const CMyException& e)
    {
        return e.Error();
    }
    return S_OK;
}
} // namespace

TEST_F(DocumentIcmCacheTest, ReadsTheJobOnceAndAgainAfterEitherSignal)
{
    job->kinds[IndividualImageType] = 2;
    DocumentIcmCache* cache = GetDocumentIcmCache(doc.get());
    EXPECT_EQ(GetDocumentIcmCache(doc.get()), cache);
    {
        // Two separate source spaces share the document's one cache, so the job is asked only once
        // for both.
        DocSourceSpace first(doc.get()), second(doc.get());
        EXPECT_EQ(first.GetColorSpace(nullptr)->GetData().id, 2);
        EXPECT_EQ(second.GetColorSpace(nullptr)->GetData().id, 2);
    }
    EXPECT_EQ(job->asked[IndividualImageType], 1);

    job->kinds[IndividualImageType] = 9;
    // Without the signal the cache would go on answering 2; the emptied cache asks a second time
    // and finds 9.
    emit job->icmChanged(); // relayed by the document
    EXPECT_EQ(DocSourceSpace(doc.get()).GetColorSpace(nullptr)->GetData().id, 9);
    EXPECT_EQ(job->asked[IndividualImageType], 2);
    emit job->fileClosed();
    // The kind is still 9, so only the count, now 3, shows that closing emptied the cache.
    DocSourceSpace(doc.get()).GetColorSpace(nullptr);
    EXPECT_EQ(job->asked[IndividualImageType], 3);
}

TEST_F(DocumentIcmCacheTest, NoneIsAskedEveryTimeAndUnsetIsReportedOnce)
{
    job->kinds[IndividualImageType] = -1;
    DocSourceSpace space(doc.get());
    EXPECT_EQ(space.GetColorSpace(nullptr), nullptr);
    EXPECT_EQ(space.GetHandle(nullptr), nullptr);
    // GetColorSpace and GetHandle each asked once, because an empty space is not kept.
    EXPECT_EQ(job->asked[IndividualImageType], 2);

    job->kinds[IndividualImageType] = 0;
    EXPECT_EQ(ErrorOf([&] { space.GetColorSpace(nullptr); }), E_UNEXPECTED);
    // The next paint draws as sRGB instead of reporting the same error again.
    EXPECT_EQ(space.GetColorSpace(nullptr)->GetData().id, 1);
    job->kinds[IndividualImageType] = 3;
    EXPECT_EQ(space.GetColorSpace(nullptr)->GetData().id, 3);
    job->kinds[IndividualImageType] = 0;
    // Kind 3 is cached by now, so the signal is needed for the 0 to be seen. It also clears the
    // record of reported types, which is why the error is thrown a second time.
    emit job->icmChanged();
    EXPECT_EQ(ErrorOf([&] { space.GetColorSpace(nullptr); }), E_UNEXPECTED);
    // Kind 12 lies outside the standard spaces 1 to 9.
    job->kinds[IndividualImageType] = 12;
    emit job->icmChanged();
    EXPECT_EQ(ErrorOf([&] { space.GetColorSpace(nullptr); }), E_INVALIDARG);
}

TEST_F(DocumentIcmCacheTest, EmbeddedProfileBecomesAProfileSpace)
{
    job->kinds[IndividualImageType] = -2;
    job->profile = SavedProfile(cmsCreate_sRGBProfile());
    DocSourceSpace space(doc.get());
    auto resolved = space.GetColorSpace(nullptr);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->GetData().kind, ColorSpace::Profile);
    EXPECT_EQ(resolved->GetData().profile->Bytes(), job->profile);
    EXPECT_EQ(cmsGetColorSpace(space.GetHandle(nullptr)), cmsSigRgbData);

    // Closing the job lets the embedded profile go once no drawing holds it.
    std::weak_ptr<ColorSpace> held = resolved;
    // The test drops its own reference, so that only the cache and the source spaces still hold
    // the profile space.
    resolved.reset();
    {
        DocSourceSpace drawing(doc.get());
        drawing.GetHandle(nullptr); // a drawing in progress holds the space
        emit job->fileClosed();
        // The close has emptied the cache and this call makes `space` take up a new profile space,
        // so `drawing` is the last holder of the old one.
        space.GetHandle(nullptr); // resolved afresh after the close
        EXPECT_FALSE(held.expired());
    }
    // The end of the block destroyed `drawing`, and the old space with it.
    EXPECT_TRUE(held.expired());

    job->failWrite = true;
    // The cache has to be emptied first, or it would return the space resolved after the close
    // without trying to read the profile.
    emit job->icmChanged();
    EXPECT_EQ(ErrorOf([&] { space.GetColorSpace(nullptr); }), E_FAIL);
}

TEST_F(DocumentIcmCacheTest, ImageElementsNameTheirImageType)
{
    job->kinds[IndividualImageType] = 2;
    job->kinds[GroupImageType] = 5;
    ImageSourceSpace space(doc.get());
    // Each case pairs a property value with the id of the expected space. The text "-1" must give
    // 5, the space of the group type, so text and number lead to the same image type; zero, an
    // empty value and unreadable text give 1, which is sRGB.
    const struct
    {
        Variant value;
        int id;
    } cases[] = {
        {Variant(LONG(IndividualImageType)), 2},
        {Variant(LONG(GroupImageType)), 5},
        {Variant(u"-1"), 5},
        {Variant(LONG(0)), 1},
        {Variant(), 1},
        {Variant(u"not a number"), 1},
    };
    for (const auto& c : cases)
    {
        const ComPtr<Element> element = MakeCom<Element>(c.value);
        // The cast picks one of the element's two interfaces, as a direct conversion to IUnknown
        // would be ambiguous.
        EXPECT_EQ(space.GetColorSpace(static_cast<jvxImage::IImage*>(element.Get()))->GetData().id, c.id);
    }
    // Anything that is no image element is sRGB; without a document everything is.
    EXPECT_EQ(space.GetColorSpace(nullptr)->GetData().id, 1);
    const ComPtr<Element> group = MakeCom<Element>(Variant(LONG(GroupImageType)));
    // The same element gives 5 with the document; here it must give 1, since there is no job to
    // ask.
    EXPECT_EQ(ImageSourceSpace().GetColorSpace(static_cast<jvxImage::IImage*>(group.Get()))->GetData().id, 1);
    EXPECT_EQ(sRgbSourceSpace().GetColorSpace(static_cast<jvxImage::IImage*>(group.Get()))->GetData().id, 1);
}

TEST_F(DocumentIcmCacheTest, DocReaderFetchesOnceAndRetriesAfterAFailure)
{
    job->kinds[IndividualImageType] = -2;
    job->profile = SavedProfile(cmsCreate_sRGBProfile());
    job->failWrite = true;
    iccDocReader reader(doc.get(), IndividualImageType);
    iccReadDesc desc;
    // The failed fetch leaves the reader without bytes, so the next parse fetches again.
    EXPECT_EQ(iccParse(reader, desc), jvx::iccIoError);
    job->failWrite = false;
    EXPECT_EQ(iccParse(reader, desc), jvx::iccOk);
    EXPECT_EQ(desc.colorSpace, IccSig("RGB "));
    // One failed and one successful write make 2. The parse that follows is served from the stored
    // bytes and leaves the count alone.
    EXPECT_EQ(job->written, 2);
    iccReadDesc again;
    iccParse(reader, again);
    EXPECT_EQ(job->written, 2);
}
