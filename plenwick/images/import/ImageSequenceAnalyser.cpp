/*
 * Judges pictures by how far their pixels lie from grey and when they were taken, then matches
 * neighbours that were captured within about a second and differ strongly in colour. Add or
 * AddInfo queues entries in the caller's order, and Next examines the oldest ones, removing one or
 * two whenever it reports `ready`. The order matters, because an entry is compared with its direct
 * neighbours and no others. Once the input has ended, the caller repeats Next(false) until `ready`
 * stays false, which empties the queue.
 */
#include "plenwick/images/import/ImageSequenceAnalyser.h"

#include "platform/engine/reader/ImageFileReader.h"

#include <cmath>
#include <cstdlib>

namespace
{
int RoundHalfAway(double v)
{
    return int(std::lround(v));
}

// 1: y is much greyer than x; 2: y is much more colourful; 0: neither.
int CompareColorfulness(double sx, double sy)
{
    // The score must be below half of the other, so exactly half counts as neither: 0.04 against
    // 0.01 gives 1, against 0.02 gives 0.
    if (sy < 0.5 * sx)
        return 1;
    if (0.5 * sy > sx)
        return 2;
    return 0;
}

// Whole seconds between the two, cut off, so 1,999 ms count as 1. A missing time gives 0 and thus
// does not stand in the way of a pair.
qint64 Gap(const ImageSequenceInfo& a, const ImageSequenceInfo& b)
{
    if (!a.captureTime.isValid() || !b.captureTime.isValid())
        return 0;
    return std::llabs(a.captureTime.msecsTo(b.captureTime)) / 1000;
}
} // namespace

QDateTime ParseExifDateTime(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd hh:mm:ss"));
    if (time.isValid())
        time.setTimeSpec(Qt::LocalTime);
    return time;
}

double ColorfulnessScore(jvxImage::IBitmap* picture)
{
    if (!picture)
        return -1;
    jvxImage::BitmapData data;
    if (FAILED(picture->GetData(&data)) || data.width <= 0 || data.height <= 0 || !data.pixels)
        return -1;
    if (data.depth != 24)
        return 0; // a grey picture
    double sum = 0;
    for (LONG y = 0; y < data.height; ++y)
    {
        const BYTE* row = data.pixels + size_t(y) * data.stride;
        for (LONG x = 0; x < data.width; ++x)
        {
            const int b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            // The weights 5, 16 and 11 add up to 32, so a pixel with equal channels gets exactly
            // its own value as grey and adds nothing to the sum.
            const int grey = (5 * b + 16 * g + 11 * r) / 32;
            // Pure red (255, 0, 0) has grey 87 and v = (5 × 87 + 16 × 87 + 11 × 168) / 32 = 114,
            // which adds about 0.198.
            const int v = (5 * std::abs(b - grey) + 16 * std::abs(g - grey) + 11 * std::abs(r - grey)) / 32;
            sum += double(v) * double(v) / 65536.0;
        }
    }
    return sum / (double(data.width) * double(data.height));
}

ImageSequenceInfo ReadImageSequenceInfo(const QString& path)
{
    ImageSequenceInfo info;
    try
    {
        jvxImage::ImageFileReader reader;
        if (reader.Open(path.toStdU16String()) != S_OK)
            return info;
        // A side of 1 pixel would round to 0, so at least 1 is asked for.
        const int w = std::max(1, RoundHalfAway(double(reader.GetWidth()) * 0.25));
        const int h = std::max(1, RoundHalfAway(double(reader.GetHeight()) * 0.25));
        std::u16string time;
        // Read before the picture is decoded: if LoadBitmap fails, the time is kept beside a score
        // of -1.
        if (reader.GetTag(jvxImage::kExifDateTimeOriginal, time))
            info.captureTime = ParseExifDateTime(QString::fromStdU16String(time));
        ComPtr<jvxImage::IBitmap> picture;
        if (SUCCEEDED(reader.LoadBitmap(24, w, h, picture)))
            info.score = ColorfulnessScore(picture.Get());
    }
    catch (...)
    {
        return {};
    }
    return info;
}

void ImageSequenceAnalyser::Add(const QString& path, int item)
{
    AddInfo(item, ReadImageSequenceInfo(path));
}

void ImageSequenceAnalyser::AddInfo(int item, const ImageSequenceInfo& info)
{
    m_entries.push_back({item, info});
}

ImageSequenceAnalyser::Result ImageSequenceAnalyser::Next(bool moreInput)
{
    Result r;
    auto pair = [&](size_t colour, size_t grey)
    {
        // Both items are read before the pops, which shift the indexes. `colour` and `grey` are 0
        // and 1 in either order, so the two front entries go.
        r.first = m_entries[colour].item;
        r.second = m_entries[grey].item;
        m_entries.pop_front();
        m_entries.pop_front();
        r.ready = true;
    };
    auto single = [&]
    {
        r.single = m_entries.front().item;
        m_entries.pop_front();
        r.ready = true;
    };
    if (m_entries.size() >= 3)
    {
        const ImageSequenceInfo &e0 = m_entries[0].info, &e1 = m_entries[1].info, &e2 = m_entries[2].info;
        const int r01 = CompareColorfulness(e0.score, e1.score),
                  r12 = CompareColorfulness(e1.score, e2.score);
        const qint64 t01 = Gap(e0, e1), t12 = Gap(e1, e2);
        // The middle entry must contrast with both neighbours and lie no farther from the older
        // one; a tie goes to the older. With gaps of 1 s and 0 s the first entry leaves alone, and
        // the middle one can still join the third.
        if (r01 == 1 && r12 == 2 && t01 <= t12 && t01 <= 1)
            pair(0, 1);
        else if (r01 == 2 && r12 == 1 && t01 <= t12 && t01 <= 1)
            pair(1, 0);
        else
            single();
        r.wantsMore = true;
        return r;
    }
    // Two entries do not decide yet, as a file still to come might be the closer partner.
    if (moreInput)
    {
        r.wantsMore = true;
        return r;
    }
    if (m_entries.size() == 2)
    {
        // No third entry can compete any more, so contrast and a gap of at most 1 are enough.
        const int rel = CompareColorfulness(m_entries[0].info.score, m_entries[1].info.score);
        const qint64 t = Gap(m_entries[0].info, m_entries[1].info);
        if (rel == 1 && t <= 1)
            pair(0, 1);
        else if (rel == 2 && t <= 1)
            pair(1, 0);
        else
            single();
        return r;
    }
    if (m_entries.size() == 1)
    {
        single();
        return r;
    }
    return r;
}
