// The detector seam of engine bitmaps: the interfaces exist only while a backend is installed,
// and faces are delivered as zeroed 112-byte records one call at a time.
#include "platform/engine/Bitmap.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace jvxImage;

namespace
{
// Stands in for a real detector by giving fixed answers, so the tests check only how a bitmap
// passes pictures, options and results to and from the installed backend.
class FakeDetector : public DetectorBackend
{
public:
    HRESULT ReadBarcode(const PixelBuffer&, std::u16string& text) override
    {
        text = u"I4711";
        return S_OK;
    }
    HRESULT FindFaces(const PixelBuffer& picture, bool eyes, std::vector<FaceData>& faces) override
    {
        lastEyes = eyes;
        FaceData big{};
        // The first face spans the whole picture, so its right and bottom edges show that the
        // backend got the bitmap's own pixels: 10 and 8 for Picture().
        big.right = picture.width;
        big.bottom = picture.height;
        big.flags = FaceEyesValid;
        FaceData small{};
        // A left edge of 1, where the first face has 0, lets the test tell the second record from
        // the first.
        small.left = small.top = 1;
        small.right = small.bottom = 3;
        faces = {big, small};
        return S_OK;
    }
    // Keeps the eyes argument of the latest FindFaces call, so a test can see what EnumFaces
    // passed on.
    bool lastEyes = false;
};

// Builds a 10 x 8 bitmap whose pixel values don't matter, since the fake detector reads only the
// size.
ComPtr<Bitmap> Picture()
{
    PixelBuffer p;
    p.Allocate(10, 8, PixelFormat::Bgr24);
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    bitmap->Assign(std::move(p), -1, false, {});
    return bitmap;
}
} // namespace

TEST(BitmapDetector, WithoutABackendTheInterfacesAreAbsent)
{
    SetDetectorBackend(nullptr);
    ComPtr<Bitmap> bitmap = Picture();
    ComPtr<IImportHelper> helper;
    EXPECT_EQ(bitmap->QueryInterface(IImportHelper::iid, helper.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
    ComPtr<IViewHelperA> faces;
    EXPECT_EQ(bitmap->QueryInterface(IViewHelperA::iid, faces.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
}

TEST(BitmapDetector, FacesComeOneRecordPerCallThenTheEnd)
{
    auto fake = std::make_shared<FakeDetector>();
    SetDetectorBackend(fake);
    ComPtr<Bitmap> bitmap = Picture();
    ComPtr<IViewHelperA> helper;
    ASSERT_EQ(bitmap->QueryInterface(IViewHelperA::iid, helper.ReleaseAndGetVoidAddress()), S_OK);
    ComPtr<IViewHelperB> faces;
    ASSERT_EQ(helper->EnumFaces(1, faces.ReleaseAndGetAddressOf()), S_OK);
    // The flag is already set before the first NextFace, so EnumFaces itself runs the detection
    // and NextFace only hands out its results.
    EXPECT_TRUE(fake->lastEyes);
    FaceData face;
    // Filling the record with 0xAB first makes a byte that NextFace leaves alone show up as
    // non-zero in the check of the reserved bytes.
    std::memset(&face, 0xAB, sizeof face);
    ULONG fetched = 0;
    ASSERT_EQ(faces->NextFace(1, &face, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(face.right, 10);
    EXPECT_EQ(face.bottom, 8);
    EXPECT_EQ(face.flags, FaceEyesValid);
    EXPECT_EQ(face.reserved[59], 0); // the record is zeroed before it is filled
    ASSERT_EQ(faces->NextFace(1, &face, &fetched), S_OK);
    EXPECT_EQ(face.left, 1);
    EXPECT_EQ(faces->NextFace(1, &face, &fetched), S_FALSE);
    // The previous call left 1 here, so 0 proves that the call at the end writes the count too.
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(faces->NextFace(1, nullptr, &fetched), E_POINTER);

    BSTR text = nullptr;
    ComPtr<IImportHelper> reader;
    ASSERT_EQ(bitmap->QueryInterface(IImportHelper::iid, reader.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(reader->GetBarcode(&text), S_OK);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"I4711");
    // The caller owns the string that GetBarcode returns and has to free it.
    SysFreeString(text);
    // The installed backend outlives this test, so it is taken out again before other tests run.
    SetDetectorBackend(nullptr);
}

namespace
{
// Turns each event into a short text, with " ?" added when the cookie is not the expected one. One
// vector comparison then checks the order, the step numbers and the cookie together.
class ProgressLog : public ComObject<IBitmapEvents>
{
public:
    HRESULT OnLoadStart(LONG steps, void* cookie) override
    {
        calls.push_back("start " + std::to_string(steps) + (cookie == expected ? "" : " ?"));
        // All three events answer S_FALSE while the loads still return S_OK, so a sink's answer
        // doesn't become the result of the load.
        return S_FALSE;
    }
    HRESULT OnLoadProgress(LONG, LONG done, LONG total, void* cookie) override
    {
        calls.push_back(std::to_string(done) + "/" + std::to_string(total) +
                        (cookie == expected ? "" : " ?"));
        return S_FALSE;
    }
    HRESULT OnLoadEnd(LONG, void* cookie) override
    {
        calls.push_back(std::string("end") + (cookie == expected ? "" : " ?"));
        return S_FALSE;
    }
    std::vector<std::string> calls;
    void* expected = nullptr;
};
} // namespace

TEST(BitmapProgress, AFileLoadReportsItsStartHalfWholeAndEndToTheConnectedSink)
{
    // A small JPEG file to load.
    PixelBuffer p;
    p.Allocate(4, 4, PixelFormat::Bgr24);
    ComPtr<Bitmap> source = MakeCom<Bitmap>();
    source->Assign(std::move(p), -1, false, {});
    const std::string path = std::string(::testing::TempDir()) + "/pw-progress.jpg";
    // Widening char by char gives a correct path only while the name is plain ASCII.
    const std::u16string native(path.begin(), path.end());
    ASSERT_EQ(source->SaveFile(native.c_str(), 90, 24, 0), S_OK);

    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    ComPtr<ProgressLog> log = MakeCom<ProgressLog>();
    int worker = 0;
    // Only the address of worker matters; it is a cookie that no other pointer in the test equals.
    log->expected = &worker;
    ASSERT_EQ(bitmap->SetProgress(6, &worker), S_OK);
    ASSERT_EQ(bitmap->Advise(log.Get()), S_OK);
    ASSERT_EQ(bitmap->LoadFile(native.c_str(), 24), S_OK);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start 6", "3/6", "6/6", "end"}));

    // A file that cannot be read still ends its report; no steps, no reports.
    log->calls.clear();
    EXPECT_NE(bitmap->LoadFile(u"/nonexistent.jpg", 24), S_OK);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start 6", "end"}));
    log->calls.clear();
    // Zero steps switch the reports off although the sink is still connected.
    bitmap->SetProgress(0, nullptr);
    ASSERT_EQ(bitmap->LoadFile(native.c_str(), 24), S_OK);
    EXPECT_TRUE(log->calls.empty());
    bitmap->Advise(nullptr);
    std::remove(path.c_str());
}

TEST(BitmapProgress, AThreadObserverHearsTheLoadsOfBitmapsWithoutASinkOfTheirOwn)
{
    PixelBuffer p;
    p.Allocate(4, 4, PixelFormat::Bgr24);
    ComPtr<Bitmap> source = MakeCom<Bitmap>();
    source->Assign(std::move(p), -1, false, {});
    const std::string path = std::string(::testing::TempDir()) + "/pw-observed.jpg";
    const std::u16string native(path.begin(), path.end());
    ASSERT_EQ(source->SaveFile(native.c_str(), 90, 24, 0), S_OK);

    ComPtr<ProgressLog> outer = MakeCom<ProgressLog>();
    ComPtr<ProgressLog> own = MakeCom<ProgressLog>();
    int cookie = 0;
    outer->expected = &cookie;
    {
        // The steps and cookie given here take the place of SetProgress, which the loaded bitmap
        // never calls: 100 steps give 50/100 and 100/100.
        ScopedLoadObserver observer(outer.Get(), 100, &cookie);
        ComPtr<Bitmap> loaded = MakeCom<Bitmap>();
        ASSERT_EQ(loaded->LoadFile(native.c_str(), 24), S_OK);
        EXPECT_EQ(outer->calls, (std::vector<std::string>{"start 100", "50/100", "100/100", "end"}));

        // A bitmap with its own sink reports there only.
        outer->calls.clear();
        ComPtr<Bitmap> connected = MakeCom<Bitmap>();
        connected->SetProgress(4, nullptr);
        connected->Advise(own.Get());
        ASSERT_EQ(connected->LoadFile(native.c_str(), 24), S_OK);
        EXPECT_TRUE(outer->calls.empty());
        // Four calls are the start, 2/4, 4/4 and the end.
        EXPECT_EQ(own->calls.size(), 4u);
        connected->Advise(nullptr);
    }
    EXPECT_EQ(ScopedLoadObserver::Current(), nullptr);
    ComPtr<Bitmap> after = MakeCom<Bitmap>();
    ASSERT_EQ(after->LoadFile(native.c_str(), 24), S_OK);
    // The list was cleared before the connected bitmap loaded, so an entry here could only come
    // from a load that should not have reported to this sink.
    EXPECT_TRUE(outer->calls.empty()) << "the scope has ended";
    std::remove(path.c_str());
}
