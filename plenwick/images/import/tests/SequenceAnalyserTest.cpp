// Pairing colour pictures with their mask frames.
#include "plenwick/images/import/ImageSequenceAnalyser.h"

#include "plenwick/images/import/tests/ImportFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Checks how single pictures are joined into colour and mask pairs, first with made-up scores and
// times and then with real files. Info builds an entry, and Feed plays the import's part: it asks
// the analyser for a result and hands over the next entry only when the analyser wants more. The
// steps that come out are compared with the expected list, in which index -1 means "not used". The
// last test checks that score and capture time are read from JPEG files as the analyser expects
// them.
ImageSequenceInfo Info(double score, int second)
{
    ImageSequenceInfo info;
    info.score = score;
    // A negative second leaves the capture time invalid, as for a file without one.
    if (second >= 0)
        info.captureTime = QDateTime(QDate(2026, 5, 4), QTime(9, 0, 0)).addSecs(second);
    return info;
}

// A pair fills first and second, with the colour picture first whatever the file order, and leaves
// single at -1. A lone picture fills only single.
struct Step
{
    int first, second, single;
};

// Feeds the entries one by one as the import does and lists what comes out.
std::vector<Step> Feed(const std::vector<ImageSequenceInfo>& infos)
{
    ImageSequenceAnalyser a;
    std::vector<Step> out;
    size_t next = 0;
    // The limit keeps an analyser that never comes to an end from hanging the test; the wrong list
    // of steps then makes it fail.
    for (int guard = 0; guard < 100; ++guard)
    {
        // The argument says whether entries remain. Once it is false, the analyser has to give out
        // what it still holds.
        const ImageSequenceAnalyser::Result r = a.Next(next < infos.size());
        if (r.ready)
        {
            // One entry can lead to more than one result, so results are drained before another
            // entry is added.
            out.push_back({r.first, r.second, r.single});
            continue;
        }
        if (!r.wantsMore)
            break;
        a.AddInfo(int(next), infos[next]);
        ++next;
    }
    return out;
}

// Needed by the vector comparison in EXPECT_EQ, and found there because it stands in the same
// namespace as Step.
bool operator==(const Step& a, const Step& b)
{
    return a.first == b.first && a.second == b.second && a.single == b.single;
}
} // namespace

TEST(SequenceAnalyserTest, PairsAndSingles)
{
    struct Case
    {
        const char* name;
        std::vector<ImageSequenceInfo> infos;
        std::vector<Step> steps;
    };
    // Frames one second apart pair and frames two seconds apart do not; without times the scores
    // alone decide. Against 0.3, a score of 0.16 is too close and 0.14 is far enough, so these two
    // cases hold the limit from both sides. In the grey-first case, entry 2 finds no partner and
    // comes out alone at the end.
    const Case cases[] = {
        {"colour, grey, colour, grey a second apart",
         {Info(0.3, 0), Info(0.01, 1), Info(0.3, 2), Info(0.01, 3)},
         {{0, 1, -1}, {2, 3, -1}}},
        {"grey frame first", {Info(0.01, 0), Info(0.3, 1), Info(0.01, 2)}, {{1, 0, -1}, {-1, -1, 2}}},
        {"grey frame 2 s later",
         {Info(0.3, 0), Info(0.01, 2), Info(0.3, 4)},
         {{-1, -1, 0}, {-1, -1, 1}, {-1, -1, 2}}},
        {"no capture times", {Info(0.3, -1), Info(0.01, -1)}, {{0, 1, -1}}},
        {"scores 0.3 and 0.16 are alike", {Info(0.3, 0), Info(0.16, 1)}, {{-1, -1, 0}, {-1, -1, 1}}},
        {"scores 0.3 and 0.14 pair", {Info(0.3, 0), Info(0.14, 1)}, {{0, 1, -1}}},
        {"two unreadable files", {Info(-1, -1), Info(-1, -1)}, {{0, 1, -1}}},
        {"one file", {Info(0.3, 0)}, {{-1, -1, 0}}},
        {"no file", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feed(c.infos), c.steps) << c.name;
}

TEST(SequenceAnalyserTest, FilesAreReadAtAQuarterWithTheirCaptureTime)
{
    jvxImage::RegisterEngineClasses();
    QTemporaryDir dir;
    importfixture::ExifTexts t;
    t.dateTimeOriginal = "2026:05:04 09:00:01";
    const QString colour = dir.filePath(QStringLiteral("c.jpg"));
    const QString grey = dir.filePath(QStringLiteral("g.jpg"));
    importfixture::Write(colour, importfixture::WithExif(importfixture::JpegOf(120, 80, true), t));
    t.dateTimeOriginal = "2026:05:04 09:00:02";
    importfixture::Write(grey, importfixture::WithExif(importfixture::JpegOf(120, 80, false), t));
    const ImageSequenceInfo c = ReadImageSequenceInfo(colour), g = ReadImageSequenceInfo(grey);
    EXPECT_EQ(c.captureTime, QDateTime(QDate(2026, 5, 4), QTime(9, 0, 1)));
    // The two bounds leave a gap between colour and grey, so small JPEG colour errors in the grey
    // picture do no harm.
    EXPECT_GT(c.score, 0.05);
    EXPECT_LT(g.score, 0.01);
    EXPECT_GE(g.score, 0.0);
    const ImageSequenceInfo missing = ReadImageSequenceInfo(dir.filePath(QStringLiteral("none.jpg")));
    // The score -1 stands for a file that cannot be read; a grey picture scores 0 or a little
    // more.
    EXPECT_EQ(missing.score, -1);
    EXPECT_FALSE(missing.captureTime.isValid());
    // Exif separates the date's parts with colons, so a date with dashes is refused and not half
    // read.
    EXPECT_FALSE(ParseExifDateTime(QStringLiteral("2026-05-04 09:00:01")).isValid());
}
