/*
 * Holds one decoded picture together with the open file it came from, and fetches subject pictures
 * from the images folder or the database. Loads decode into a local bitmap first and replace the
 * held picture, path and descriptor only after success, so a failed load leaves the object as it
 * was. Cropping swaps the bitmap alone, and saving reads the written file back in. The loader asks
 * the database for a subject's record, then picks the file or the stored bytes by its kind and
 * reports failures as translated text.
 */
#include "folidex/data/Image.h"

#include "folidex/data/DbInterface.h"
#include "folidex/data/TempFile.h"
#include "platform/engine/Bitmap.h"
#include "platform/engine/Codec.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmapSample.h"
#include "platform/engine/MemoryStream.h"
#include "platform/win/Files.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Paths of 512 characters or more are refused, as the viewer always did.
constexpr size_t kMaxFullPath = 512;

// An empty result means refusal, which callers must test before opening anything; the limit
// applies to the absolute path, so a short relative name can fail too.
std::string FullPath(const std::string& path)
{
    const std::string full = AbsolutePath(path);
    return full.size() >= kMaxFullPath ? std::string() : full;
}

// The translated text must keep exactly one %s, since a single argument is passed. Results over
// 2047 bytes are cut off.
std::string Format(const char* format, const std::string& argument)
{
    std::vector<char> text(2048);
    std::snprintf(text.data(), text.size(), Translate(format).c_str(), argument.c_str());
    return text.data();
}
} // namespace

PictureRect FitPictureRect(int width, int height, const PictureRect& box)
{
    PictureRect area{box.x, box.y, 0, 0};
    if (width <= 0 || height <= 0)
        return area;
    // The smaller ratio keeps the whole picture inside the box, and small pictures are enlarged
    // too. A 400 x 300 picture in a 200 x 200 box gets scale 0.5, so 200 x 150, placed 25 below
    // the top.
    const float scale = std::min(float(box.width) / float(width), float(box.height) / float(height));
    area.width = int(float(width) * scale);
    area.height = int(float(height) * scale);
    area.x = box.x + (box.width - area.width) / 2;
    area.y = box.y + (box.height - area.height) / 2;
    return area;
}

static_assert(kMaxPictureFileBytes == jvxImage::kMaxPictureFileBytes,
              "the viewer reads no picture file larger than the engine would");

void RegisterPictureEngine()
{
    jvxImage::RegisterEngineClasses();
}

Image::Image() = default;

Image::~Image()
{
    close();
}

bool Image::scaledRgb(int width, int height, std::vector<uint8_t>& rgb) const
{
    ComPtr<jvxImage::IBitmap> scaled = jvxImage::CreateBitmap();
    if (!m_bitmap || width <= 0 || height <= 0 ||
        jvxImage::CopyScaled(scaled.Get(), m_bitmap.Get(), width, height, 24, true) != S_OK)
        return false;
    jvxImage::BitmapData data;
    if (scaled->GetData(&data) != S_OK || data.width != width || data.height != height)
        return false;
    // Rows are packed without padding, so the result is exactly width * height * 3 bytes; `rgb` is
    // untouched on the failures above.
    rgb.resize(size_t(width) * size_t(height) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y)
    {
        // Source rows must be stepped by stride, which may exceed the bytes of the visible pixels.
        const BYTE* row = data.pixels + size_t(y) * data.stride;
        for (int x = 0; x < width; ++x, out += 3)
        {
            if (data.depth == 8)
                out[0] = out[1] = out[2] = row[x];
            else
            {
                // The engine stores blue, green, red, so the order is reversed here: pixel 2 takes
                // its red from byte 8 and its blue from byte 6.
                out[0] = row[3 * x + 2];
                out[1] = row[3 * x + 1];
                out[2] = row[3 * x];
            }
        }
    }
    return true;
}

bool Image::loadFile(const std::string& path)
{
    return keepFile(path, 0, 0);
}

bool Image::loadFileFitted(const std::string& path, int width, int height)
{
    // Both sides are raised to at least 1 because keepFile takes a zero as a request for full
    // size.
    return keepFile(path, std::max(width, 1), std::max(height, 1));
}

// Opens, locks and decodes the file, then takes it over. The descriptor stays open with the
// picture, which also keeps the lock, until close or the next successful load.
bool Image::keepFile(const std::string& path, int width, int height)
{
    const std::string full = FullPath(path);
    if (full.empty())
        return false;
    const int fd = OpenPictureFile(full);
    if (fd < 0)
        return false;
    // The system has no share modes: a shared advisory lock is what other programs can see.
    ::flock(fd, LOCK_SH | LOCK_NB);
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    // The engine reads the file that was checked, through the descriptor, whatever has become
    // of the name meanwhile.
    const std::u16string native = FromNativePath(OpenFilePath(fd));
    const HRESULT hr = !bitmap                   ? E_OUTOFMEMORY
                       : width > 0 && height > 0 ? bitmap->LoadFileImage(native.c_str(), width, height, 24)
                                                 : bitmap->LoadFile(native.c_str(), 24);
    // Anything but S_OK counts as failure, and the new descriptor has no owner yet, so it must be
    // closed here.
    if (hr != S_OK)
    {
        ::close(fd);
        return false;
    }
    // This has to come before the assignments: it clears the path and closes the descriptor of the
    // previous picture, and would do the same to the new ones.
    close();
    m_path = full;
    m_bitmap = std::move(bitmap);
    m_fd = fd;
    return true;
}

bool Image::loadFromMemory(size_t size, const uint8_t* bytes)
{
    ComPtr<jvxImage::MemoryStream> stream = MakeCom<jvxImage::MemoryStream>();
    stream->bytes.assign(bytes, bytes + size);
    ComPtr<jvxImage::IBitmap3> bitmap = jvxImage::CreateBitmap().As<jvxImage::IBitmap3>();
    if (!bitmap || bitmap->LoadFromStreamEx(stream.Get(), 0) != S_OK)
        return false;
    // A picture from memory has no file, so the earlier path and descriptor go with the earlier
    // bitmap.
    close();
    m_bitmap = bitmap;
    return true;
}

bool Image::createFromDib(std::vector<uint8_t> dib)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    ComPtr<jvxImage::IBitmapDib> loader = bitmap ? bitmap.As<jvxImage::IBitmapDib>() : nullptr;
    if (!loader || loader->LoadDib(dib.data(), dib.size(), 24) != S_OK)
        return false;
    close();
    m_bitmap = bitmap;
    return true;
}

// Cuts the picture around its centre to width / height = `ratio`, without scaling. The path and
// descriptor stay, so they still belong to the uncropped file.
bool Image::cropToAspect(double ratio)
{
    if (ratio == 0 || !m_bitmap)
        return false;
    jvxImage::BitmapData data;
    if (m_bitmap->GetData(&data) != S_OK)
        return false;
    const LONG w = data.width, h = data.height;
    LONG newWidth, newHeight;
    // A picture too tall for the ratio loses rows, otherwise columns. With ratio 0.75, 300 x 600
    // becomes 300 x 400 with top 100, and 400 x 300 becomes 225 x 300 with left 87.
    if (double(h) >= double(w) / ratio)
    {
        newWidth = w;
        newHeight = LONG(double(w) / ratio);
    }
    else
    {
        newHeight = h;
        newWidth = LONG(double(h) * ratio);
    }
    // Catches a negative ratio as well as a side that rounds down to 0.
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    const LONG left = (w - newWidth) / 2, top = (h - newHeight) / 2;
    const jvxImage::PixelFormat format =
        data.depth == 8 ? jvxImage::PixelFormat::Grey8 : jvxImage::PixelFormat::Bgr24;
    jvxImage::PixelBuffer buffer;
    if (buffer.Allocate(newWidth, newHeight, format) != S_OK)
        return false;
    const size_t pixel = size_t(jvxImage::PixelBuffer::BytesPerPixel(format));
    for (LONG y = 0; y < newHeight; ++y)
        std::memcpy(buffer.Row(y), data.pixels + size_t(top + y) * data.stride + size_t(left) * pixel,
                    size_t(newWidth) * pixel);
    // The mask has one byte per pixel and rows of exactly w bytes, so it is stepped by width and
    // not by stride.
    if (data.mask)
    {
        buffer.mask.resize(size_t(newWidth) * size_t(newHeight));
        for (LONG y = 0; y < newHeight; ++y)
            std::memcpy(buffer.MaskRow(y), data.mask + size_t(top + y) * size_t(w) + size_t(left),
                        size_t(newWidth));
    }
    SHORT hint = 0;
    m_bitmap->GetJpegHint(&hint);
    ComPtr<jvxImage::IBitmap> cropped = jvxImage::CreateBitmap();
    jvxImage::Bitmap* engine = jvxImage::AsEngineBitmap(cropped.Get());
    if (!engine)
        return false;
    // The buffer is moved into the new bitmap; the JPEG hint is carried over from the old one.
    engine->Assign(std::move(buffer), -1, hint != 0, {});
    m_bitmap = std::move(cropped);
    return true;
}

bool Image::saveFile(const std::string& path)
{
    const std::string full = FullPath(path);
    if (!m_bitmap || full.empty())
        return false;
    const std::u16string native = FromNativePath(full);
    if (m_bitmap->SaveFile(native.c_str(), 90, 24, 0) != S_OK)
        return false;
    // Reading back makes the object hold what was really written, compression losses included,
    // along with its path and lock. If only this step fails, the file exists but the old bitmap
    // stays.
    return loadFile(path);
}

// With `addRef` the caller owns a reference and must release it; without it the pointer is
// borrowed and lasts only while this picture is held.
jvxImage::IBitmap* Image::getBitmap(bool addRef) const
{
    if (m_bitmap && addRef)
        m_bitmap->AddRef();
    return m_bitmap.Get();
}

bool Image::size(int& width, int& height) const
{
    LONG w = 0, h = 0;
    if (!m_bitmap || m_bitmap->GetWidth(&w) != S_OK || m_bitmap->GetHeight(&h) != S_OK)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

PictureRect Image::drawArea(const PictureRect& box) const
{
    LONG width = 0, height = 0;
    if (!m_bitmap || m_bitmap->GetWidth(&width) != S_OK || m_bitmap->GetHeight(&height) != S_OK)
        return PictureRect{box.x, box.y, 0, 0};
    return FitPictureRect(int(width), int(height), box);
}

void Image::close()
{
    m_bitmap = nullptr;
    releaseFile();
    m_path.clear();
}

void Image::releaseFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting to -1 makes a repeated close harmless; otherwise it could close a descriptor
    // number the system has since given to something else.
    m_fd = -1;
}

// A name that is not plain is joined as it stands, without a lookup; both loaders use such a path
// only in their error text.
std::string SubjectImageLoader::imageFilePath(const std::string& fileName) const
{
    const std::string& folder = m_db->imagesDir();
    if (!IsPlainFileName(fileName))
        return folder + "/" + fileName;
    return ResolveIgnoringCase(folder, fileName);
}

// Null means failure with `error` set. A record without a picture gives an Image holding no bitmap
// and an empty `error`, so callers must tell the two apart.
ImagePtr SubjectImageLoader::loadImage(const std::string& key, std::string& error, int fitWidth,
                                       int fitHeight)
{
    error.clear();
    auto image = std::make_shared<Image>();
    const Db::SubjectImage record = m_db->queryImage(key);
    if (record.kind == 1 && !record.fileName.empty())
    {
        const std::string path = imageFilePath(record.fileName);
        // A name that would leave the images folder is never read.
        const bool plain = IsPlainFileName(record.fileName);
        const bool loaded =
            plain && (fitWidth > 0 && fitHeight > 0 ? image->loadFileFitted(path, fitWidth, fitHeight)
                                                    : image->loadFile(path));
        if (!loaded)
        {
            // A link or a FIFO is there, though it is not read.
            struct stat info;
            const bool exists = plain && ::lstat(path.c_str(), &info) == 0;
            error = Format(exists ? "Cannot load image file '%s'" : "Missing image file '%s'", path);
            return nullptr;
        }
    }
    else if (record.kind == 2)
    {
        static const uint8_t none = 0;
        const uint8_t* bytes = record.data && !record.data->empty() ? record.data->data() : &none;
        // The smaller of the recorded and actual sizes keeps the copy inside the data; missing
        // data becomes zero bytes at a valid address.
        if (!image->loadFromMemory(record.data ? std::min(record.size, record.data->size()) : 0, bytes))
        {
            error = Format("Cannot load image '%s' from database", record.fileName);
            return nullptr;
        }
    }
    return image;
}

ImagePtr SubjectImageLoader::loadImage(const std::string& key)
{
    std::string error;
    return loadImage(key, error);
}

// Turns a record that names a file into one that carries the file's bytes. Records of another kind
// or without a name succeed unchanged, and on failure `image` keeps its old content.
bool SubjectImageLoader::loadImageFileData(Db::SubjectImage& image, std::string& error)
{
    error.clear();
    if (image.kind != 1 || image.fileName.empty())
        return true;
    const std::string path = imageFilePath(image.fileName);
    auto fail = [&](int number)
    {
        error = Format(number == ENOENT ? "Missing image file '%s'" : "Cannot load image file '%s'", path);
        return false;
    };
    std::string opened;
    const int fd = OpenFolderPicture(m_db->imagesDir(), image.fileName, opened);
    if (fd < 0)
        return fail(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0)
    {
        // errno is saved first because close may overwrite it.
        const int number = errno;
        ::close(fd);
        return fail(number);
    }
    std::shared_ptr<std::vector<uint8_t>> bytes;
    try
    {
        bytes = std::make_shared<std::vector<uint8_t>>(size_t(info.st_size));
    }
    catch (const std::bad_alloc&)
    {
        ::close(fd);
        return fail(ENOMEM);
    }
    size_t done = 0;
    // A read may return less than asked: for 10000 bytes, a first read of 4096 leaves 5904 for the
    // next. A file that ends before the size measured above fails as EIO.
    while (done < bytes->size())
    {
        const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int number = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(number);
        }
        done += size_t(n);
    }
    ::close(fd);
    // Taken before the call below, where the move could empty `bytes` before its size was read, as
    // argument order is not fixed.
    const size_t size = bytes->size();
    image = Db::SubjectImage(image.fileName, size, std::move(bytes));
    return true;
}
