// ImageSequenceAnalyser: pairs each colour picture of a capture run with the nearly grey mask
// frame taken next to it, from the files' colourfulness and their EXIF capture times.
#pragma once

#include "platform/engine/IBitmap.h"

#include <QDateTime>
#include <QString>

#include <deque>

struct ImageSequenceInfo
{
    QDateTime captureTime; // invalid when the file has none
    double score = -1;     // -1 when the picture was not read
};

/// The picture decoded at a quarter of its width and height, its EXIF DateTimeOriginal and its
/// colourfulness; {invalid, -1} for a file that cannot be read.
ImageSequenceInfo ReadImageSequenceInfo(const QString& path);
/// "yyyy:MM:dd hh:mm:ss" as local time; invalid for any other text.
QDateTime ParseExifDateTime(const QString& text);
/// The mean of v² / 65,536 over the pixels, v the weighted distance of a pixel from its grey;
/// 0 for a grey picture, -1 for an empty one (or none).
double ColorfulnessScore(jvxImage::IBitmap* picture);

class ImageSequenceAnalyser
{
public:
    /// What Next gives: a pair (first the more colourful member, second the greyer one) or a
    /// single item; items are the callers' (the import gives file indexes), -1 for none.
    struct Result
    {
        bool ready = false;
        bool wantsMore = false;
        int first = -1;
        int second = -1;
        int single = -1;
    };

    /// Reads the file's information and appends it with `item`.
    void Add(const QString& path, int item);
    /// Appends an entry whose information is known (the information of a file already read).
    void AddInfo(int item, const ImageSequenceInfo& info);
    /// The next pair or single of the oldest entries; `moreInput` tells whether the caller
    /// still has files to add.
    Result Next(bool moreInput);
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry
    {
        int item;
        ImageSequenceInfo info;
    };
    std::deque<Entry> m_entries;
};
