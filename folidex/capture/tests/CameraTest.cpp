// Still cameras through libgphoto2's directory camera over a folder of pictures.
#include "folidex/capture/WiaDevice.h"
#include "folidex/capture/tests/CaptureTestSupport.h"

#include "platform/engine/IBitmapSample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace capturetest;

namespace
{
// Binary mode keeps the bytes as they are, so two files can be compared exactly. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A camera card: DCIM/100TEST/IMG_0012.jpg, a 3000 × 3000 JPEG, and IMG_0013.PNG, 40 × 30.
class CameraCard
{
public:
    CameraCard()
    {
        // The engine's classes are registered before `save` creates its first bitmap.
        RegisterEngine();
        std::filesystem::create_directories(folder() + "/DCIM/100TEST");
        save(3000, 3000, folder() + "/DCIM/100TEST/IMG_0012.jpg");
        save(40, 30, folder() + "/DCIM/100TEST/IMG_0013.PNG");
    }
    std::string folder() const { return m_folder.path(); }

private:
    // Returns void because ASSERT_EQ leaves its function with a plain `return`, which a
    // constructor may not contain. A failed assertion ends only this call; the constructor goes
    // on.
    static void save(int width, int height, const std::string& path)
    {
        // Three bytes a pixel, all 128: an even grey, as the tests look at the pictures' names,
        // sizes and bytes, not at what they show.
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, 128);
        const PackedDib dib = MakeDibFromRgb(width, height, rgb.data());
        ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
        ASSERT_EQ(bitmap.As<jvxImage::IBitmapDib>()->LoadDib(dib.data(), dib.size(), 24), S_OK);
        const std::u16string native = FromNativePath(path);
        ASSERT_EQ(bitmap->SaveFile(native.c_str(), 90, 24, 0), S_OK);
    }
    TempFolder m_folder;
};
} // namespace

TEST(Cameras, AFolderShownAsACameraIsListedWithItsPictures)
{
    CameraCard card;
    // Only the folder is given and detection is off, so a camera plugged into the test machine
    // does not get into the list. The second `next` below must therefore be null.
    WiaEnumerator cameras({card.folder()}, false);
    ImageDevicePtr device = cameras.next();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->kind(), "gPhoto2");
    EXPECT_EQ(device->name(), "Directory Browse (" + card.folder() + ")");
    EXPECT_EQ(cameras.next(), nullptr);

    auto* camera = static_cast<WiaDevice*>(device.get());
    // The device holds only a model and a port; a second connection opened from them must reach
    // the same folder.
    WiaCamera connected(camera->model(), camera->port());
    std::vector<std::string> names;
    for (const CameraPicture& picture : connected.pictures())
        names.push_back(picture.folder + "|" + picture.name);
    // The vectors are compared in order, so the folder's order of names counts too. DCIM itself
    // holds no picture and adds no entry.
    EXPECT_EQ(names, (std::vector<std::string>{"/DCIM/100TEST|IMG_0012.jpg", "/DCIM/100TEST|IMG_0013.PNG"}));
}

TEST(Cameras, APictureIsCopiedAsDeliveredUnderItsOwnName)
{
    CameraCard card;
    WiaCamera camera("Directory Browse", "disk:" + card.folder());
    TempFolder images;
    // The aspect of 1.5 is there to be ignored: applied to the square IMG_0012.jpg it would cut
    // 3000 × 3000 down to 3000 × 2000, and the byte comparison below would fail.
    AcquireRequest request{images.path(), 1.5, {IFF_JPEG, IFF_PNG}};
    struct Case
    {
        const char* name;
        const char* target;
    };
    for (const Case& c : {Case{"IMG_0012.jpg", "IMG_0012.jpg"}, Case{"IMG_0013.PNG", "IMG_0013.PNG"}})
    {
        TempImageFilePtr file = CameraPictureToFile(camera, CameraPicture{"/DCIM/100TEST", c.name}, request);
        ASSERT_TRUE(file);
        // Two paths are checked: `targetPath` carries the picture's own name, while `path` is the
        // temporary file, of which only the folder and the extension are fixed.
        EXPECT_EQ(std::filesystem::path(file->targetPath()).filename(), c.target);
        EXPECT_EQ(std::filesystem::path(file->path()).parent_path(), images.path());
        EXPECT_EQ(std::filesystem::path(file->path()).extension(),
                  std::filesystem::path(c.target).extension());
        // No cropping: the bytes are the camera's.
        EXPECT_EQ(ReadAll(file->path()), ReadAll(card.folder() + "/DCIM/100TEST/" + c.name));
    }
    // Each `file` went out of scope at the end of its round and took its temporary file with it,
    // so nothing may be left.
    EXPECT_TRUE(images.files().empty());
}

// Takes the camera's JPEG the way a captured bitmap goes: downloaded, decoded, repacked as a DIB
// and saved by `SaveCapturedBitmap`, which, unlike `CameraPictureToFile`, crops. The width of 3000
// stays and the height becomes 3000 / 1.5 = 2000.
TEST(Cameras, TheCamerasSquarePictureSavedAsACapturedBitmapAtAspectOneAndAHalf)
{
    CameraCard card;
    WiaCamera camera("Directory Browse", "disk:" + card.folder());
    std::string mimeType;
    const std::vector<uint8_t> jpeg =
        camera.download(CameraPicture{"/DCIM/100TEST", "IMG_0012.jpg"}, mimeType);
    // The picture as the bitmap a capture hands over.
    TempFolder scratch;
    const std::string path = scratch.path() + "/camera.jpg";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before `ReadPicture` opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    ComPtr<jvxImage::IBitmap> decoded = ReadPicture(path);
    ASSERT_TRUE(decoded);
    jvxImage::BitmapData data;
    ASSERT_EQ(decoded->GetData(&data), S_OK);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            // Rows are `stride` bytes apart, which may be more than width × 3, so each row's start
            // is computed from it. The engine's pixels are B, G, R and `MakeDibFromRgb` takes R,
            // G, B without padding, hence the swapped order.
            const BYTE* p = data.pixels + size_t(y) * data.stride + size_t(x) * 3;
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    TempFolder images;
    TempImageFilePtr file = SaveCapturedBitmap(MakeDibFromRgb(data.width, data.height, rgb.data()),
                                               AcquireRequest{images.path(), 1.5, {}},
                                               SuggestedName{images.path(), "CAMERA", ""});
    ComPtr<jvxImage::IBitmap> saved = ReadPicture(file->path());
    ASSERT_TRUE(saved);
    EXPECT_EQ(PictureSize(saved.Get()), std::make_pair(3000L, 2000L));
    EXPECT_EQ(std::filesystem::path(file->targetPath()).filename(), "CAMERA.jpg");
}

TEST(Cameras, AMissingPictureOrCameraIsAClearErrorAndLeavesNoFile)
{
    CameraCard card;
    // Opened and closed without a write: a picture that the camera lists but that has no bytes.
    std::ofstream(card.folder() + "/DCIM/100TEST/IMG_0014.jpg").close();
    WiaCamera camera("Directory Browse", "disk:" + card.folder());
    TempFolder images;
    // The picture is missing while the camera is there, so the connection succeeds and the copy is
    // what throws.
    EXPECT_THROW(CameraPictureToFile(camera, CameraPicture{"/DCIM/100TEST", "IMG_9999.JPG"},
                                     AcquireRequest{images.path(), 0, {}}),
                 WiaError);
    EXPECT_TRUE(images.files().empty());
    // A picture delivered without any bytes is refused, not handed on as an empty file.
    try
    {
        CameraPictureToFile(camera, CameraPicture{"/DCIM/100TEST", "IMG_0014.jpg"},
                            AcquireRequest{images.path(), 0, {}});
        // Not fatal, so the checks after the block still run.
        ADD_FAILURE() << "no error";
    }
    catch (const WiaError& error)
    {
        EXPECT_STREQ(error.what(), "The camera delivered no picture file.");
    }
    EXPECT_TRUE(images.files().empty());
    // An unknown model fails in the constructor already, before a picture is asked for.
    EXPECT_THROW(WiaCamera("No Such Camera Model 9000", "disk:" + card.folder()), WiaError);
}

TEST(Cameras, ThePicturesExtensionComesFromItsTypeElseFromItsName)
{
    struct Case
    {
        const char* mimeType;
        const char* name;
        const char* extension;
    };
    // A known type wins over the name ("a.JPG" sent as image/png gives "png") and is matched
    // without regard to case. An unknown type such as image/x-canon-cr2 leaves it to the name,
    // whose case is kept: "CR2". A name that only starts with a dot, ".hidden", has no extension.
    for (const Case& c :
         {Case{"image/jpeg", "IMG_0012", "jpg"}, Case{"image/JPEG", "a.jpeg", "jpg"},
          Case{"image/png", "a.JPG", "png"}, Case{"image/tiff", "a", "tiff"}, Case{"image/bmp", "a", "bmp"},
          Case{"image/x-canon-cr2", "IMG_1.CR2", "CR2"}, Case{"", "picture", ""}, Case{"", ".hidden", ""}})
        EXPECT_EQ(PictureExtension(c.mimeType, c.name), c.extension) << c.mimeType << " " << c.name;
}

TEST(Cameras, ThePicturesSuggestedNameIsItsOwnAndStaysInTheImagesFolder)
{
    struct Case
    {
        const char* name;
        const char* mimeType;
        const char* suggested;
    };
    // The cases in turn: a known type replaces the extension (".JPG" becomes ".jpg") or adds a
    // missing one; without a type the name keeps its own, as "scan.tif" does. In "DCIM/" nothing
    // follows the last slash, so the base name falls back to "WIA" and the type still gives
    // ".jpg".
    for (const Case& c :
         {Case{"IMG_0012.JPG", "image/jpeg", "IMG_0012.jpg"}, Case{"IMG_0012", "image/jpeg", "IMG_0012.jpg"},
          Case{".jpg", "image/jpeg", "WIA.jpg"}, Case{"", "", "WIA"}, Case{"scan.tif", "", "scan.tif"},
          Case{"../../evil.jpg", "", "evil.jpg"}, Case{"..\\evil.png", "image/png", "evil.png"},
          Case{"..", "", "WIA"}, Case{"DCIM/", "image/jpeg", "WIA.jpg"}})
        EXPECT_EQ(SuggestedPictureName(c.name, c.mimeType), c.suggested) << c.name;
}
