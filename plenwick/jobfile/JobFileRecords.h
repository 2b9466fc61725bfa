// The records of the job file's root streams that belong to the job as a whole: "@Header",
// "@Usage", "@Attributes", "@ImageViews" and "@HeightSettings".
#pragma once

#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/FileStamp.h"
#include "plenwick/document/ObjectID.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>

class Archive;

/// The source name that refusals of the job file's own records carry.
inline constexpr const char* kJobFileSourceName = "DocumentFileZQB";

/// "@Header": magic, version, job GID, job key and save count.
struct JobHeader
{
    static constexpr uint8_t kMagic[6] = {0x40, 0x7A, 0x71, 0x62, 0x40, 0x00}; // "@zqb@" and 0

    enum class ReadResult
    {
        Ok,
        BadMagic,       // not a job file
        UnknownVersion, // a major above 2
        BadVersion,     // a major of 0, which no version writes
    };

    std::array<uint8_t, 16> gid{};
    QString key;
    int32_t saveCount = 0;

    /// Reads the record. A short stream throws Archive::EndOfFile; a wrong magic or an unknown
    /// major is answered, not thrown, so the caller can give its own messages.
    ReadResult Read(Archive& ar);
    /// Writes magic, schema 0x0100, GID, a 2-byte zero, key and save count.
    void Write(Archive& ar) const;
};

/// "@Usage": the creation stamp and the last-save stamp.
struct JobUsage
{
    /// A stream schema of another major throws Archive::BadSchema; each stamp checks its own.
    static void Read(Archive& ar, FileStamp& creation, FileStamp& lastSave);
    static void Write(Archive& ar, const FileStamp& creation, const FileStamp& lastSave);
};

/// "@Attributes": texts, template folder, numbering, bitmap budgets, primary-image-first
/// flag and the job's aspect-ratio list.
struct JobAttributes
{
    QString text1;
    QString templateFolder;
    QString text2;
    QString text3;
    bool indexed = false;          // individual images are indexed, not numbered in sequence
    bool primaryIsFirst = false;   // bit 0 of the schema's low byte
    uint32_t storedBitmapSize = 0; // byte budget of stored bitmaps; 0 keeps the original size
    uint32_t previewBitmapSize = 0;
    AspectRatios aspectRatios;

    /// 0x0300 when text 2 or 3 is set, else 0x0200 when text 1 or the template folder is set,
    /// else 0x0100; bit 0 is the primary-image-first flag.
    uint16_t WrittenSchema() const;
    /// Majors 1 to 3; another throws Archive::BadSchema naming DocumentFileZQB, a short record
    /// Archive::EndOfFile. Texts a major lacks are emptied. Members are changed only when the
    /// whole record was read.
    void Read(Archive& ar);
    void Write(Archive& ar) const;
};

/// Codes compared without regard to case.
struct ImageViewCodeLess
{
    bool operator()(const QString& a, const QString& b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};
using ImageViewMap = std::map<QString, ObjectID, ImageViewCodeLess>;

/// "@ImageViews": view code to view id. A later pair with the same code replaces an earlier one.
struct JobImageViews
{
    /// Adds the pairs read to `views`. Another major throws Archive::BadSchema; a count that is
    /// negative or larger than the bytes left could hold throws Archive::EndOfFile.
    static void Read(Archive& ar, ImageViewMap& views);
    static void Write(Archive& ar, const ImageViewMap& views);
};

/// "@HeightSettings": two indicator codes (one UTF-16 unit each) with their height texts.
struct JobHeightSettings
{
    /// Another major throws Archive::BadSchema; `settings` is changed only on success.
    static void Read(Archive& ar, HeightSettings& settings);
    /// A code's first unit is written (0 for an empty code).
    static void Write(Archive& ar, const HeightSettings& settings);
};
