// One decoded subject picture as an engine bitmap, and its loading from the images folder of
// the export or from bytes held in the school database.
#pragma once

#include "folidex/data/Db.h"
#include "folidex/data/PictureFile.h"
#include "platform/com/Unknown.h"

#include <memory>
#include <string>
#include <vector>

class DbInterface;
namespace jvxImage
{
struct IBitmap;
}

/// Registers the imaging engine's classes (once, at start).
void RegisterPictureEngine();

/// A rectangle in pixels.
struct PictureRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

/// Where a width × height picture is drawn fitted and centred inside `box` (scale the smaller of
/// the two ratios, sizes truncated, halves toward zero); empty for an empty picture.
PictureRect FitPictureRect(int width, int height, const PictureRect& box);

class Image
{
public:
    Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    /// Decodes the file (relative or full path) and keeps it open for reading; false leaves
    /// the picture as it was. Only a regular file is read, never through a symbolic link
    /// (OpenPictureFile).
    bool loadFile(const std::string& path);
    /// The same, decoded fitted inside width × height (never enlarged; a JPEG at a reduced
    /// scale where that is enough): what a pane of that size needs.
    bool loadFileFitted(const std::string& path, int width, int height);
    bool loadFromMemory(size_t size, const uint8_t* bytes);
    /// Takes a captured packed device-independent bitmap (a 40-byte header, the palette, the
    /// rows): true when it holds the captured picture (no path, no file), false leaves it as it
    /// was.
    bool createFromDib(std::vector<uint8_t> dib);
    /// Keeps the largest centred part of width / height = `ratio`; false for 0 or no picture.
    bool cropToAspect(double ratio);
    /// Writes a JPEG file and refers to it from then on; false when empty or not written.
    bool saveFile(const std::string& path);
    /// The bitmap (null when empty); with `addRef` the caller gets a reference of its own.
    jvxImage::IBitmap* getBitmap(bool addRef = false) const;
    /// The picture's size in pixels; false when empty.
    bool size(int& width, int& height) const;
    /// The area the picture covers when drawn fitted into `box`.
    PictureRect drawArea(const PictureRect& box) const;
    void close();
    /// Lets go of the file; path and picture stay.
    void releaseFile();

    /// The picture scaled smoothly to width × height as RGB bytes, 3 a pixel, rows without
    /// padding; false when empty or not scaled.
    bool scaledRgb(int width, int height, std::vector<uint8_t>& rgb) const;

    const std::string& path() const { return m_path; }
    bool empty() const { return !m_bitmap; }
    bool holdsFile() const { return m_fd >= 0; }

private:
    bool keepFile(const std::string& path, int width, int height);

    std::string m_path;
    int m_fd = -1;
    ComPtr<jvxImage::IBitmap> m_bitmap;
};
using ImagePtr = std::shared_ptr<Image>;

class SubjectImageLoader
{
public:
    explicit SubjectImageLoader(DbInterface* db) : m_db(db) {}

    /// The full path of a picture file named by the database: inside the images folder (any
    /// spelling of the name). A name that is not a plain file name gives a path that is not
    /// read (its text for the messages only).
    std::string imageFilePath(const std::string& fileName) const;
    /// The subject's picture; an empty Image when it has none; null with `error` set on failure.
    /// With a box the picture is decoded fitted inside it.
    ImagePtr loadImage(const std::string& key, std::string& error, int fitWidth = 0, int fitHeight = 0);
    ImagePtr loadImage(const std::string& key);
    /// A file-name record becomes a record holding the file's bytes; false with `error` when the
    /// file cannot be read (or is no picture file that OpenFolderPicture opens).
    bool loadImageFileData(Db::SubjectImage& image, std::string& error);

private:
    DbInterface* m_db;
};
