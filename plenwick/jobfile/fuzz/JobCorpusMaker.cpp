// Writes the small real jobs that the whole-job fuzz target starts from: an empty job, a job
// with folders, subjects and families, one with stored pictures, a mask and their matches, and
// one with a background and an image view. Run it again when the job file changes:
//   jobfile_corpus_maker plenwick/jobfile/fuzz/jobs
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/com/ComError.h"
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/ImageImportPosition.h"
#include "shared/foundation/MyException.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>

namespace
{
// Fills the buffer with a pattern derived from `shade`: each step to the next group of three bytes
// adds 9, and each step within a group adds 40. With shade 0x30 (48) the bytes run 48, 88, 128,
// then 57, 97, 137. The cast wraps past 255: with shade 0x70, byte 29 is 112 + 81 + 80 = 273,
// stored as 17. The result is empty when the buffer cannot be allocated.
BitmapPtr Picture(int width, int height, uint8_t shade)
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    if (FAILED(buffer.Allocate(width, height, jvxImage::PixelFormat::Bgr24)))
        return {};
    for (size_t i = 0; i < buffer.pixels.size(); ++i)
        buffer.pixels[i] = static_cast<uint8_t>(shade + (i / 3) * 9 + (i % 3) * 40);
    // The pixels are moved into the bitmap, so `buffer` must not be read after this.
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

// Creates a job at `path`, lets `fill` add its records, then saves and closes it. True needs both
// NewFile and Save to succeed. The two exception types caught here are printed and become false,
// so such a failure in one job does not stop the ones after it.
bool Make(const QString& path, const std::function<void(CTheDocumentZQB&)>& fill)
{
    // A job left by an earlier run must not carry over; when there is none, the failed removal
    // does no harm.
    QFile::remove(path);
    try
    {
        CTheDocumentZQB job(nullptr);
        if (!job.NewFile(path, CTheDocumentZQB::kNewSequentialNumbering, {}, false))
            return false;
        fill(job);
        // The result is held until after Close, so the job is closed whether or not the save
        // succeeded.
        const bool saved = job.Save();
        job.Close();
        return saved;
    }
    catch (const CMyException& e)
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
    }
    catch (const _com_error& e)
    {
        std::fprintf(stderr, "%s: error 0x%08x\n", qPrintable(path), static_cast<unsigned>(e.Error()));
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Registered before the first Make, since the fill functions create engine bitmaps.
    jvxImage::RegisterEngineClasses();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    bool ok = Make(folder.filePath(QStringLiteral("empty.zqb")), [](CTheDocumentZQB&) {});
    // `&=` does not short-circuit, so the remaining jobs are still written after one has failed.
    ok &= Make(folder.filePath(QStringLiteral("details.zqb")),
               [](CTheDocumentZQB& job)
               {
                   const ObjectID school = job.AddFolder({}, QStringLiteral("School"), {});
                   const ObjectID grade = job.AddFolder(school, QStringLiteral("Grade 1"), {});
                   const ObjectID anna = job.AddSubject(grade, QStringLiteral("Anna"), {});
                   const ObjectID ben = job.AddSubject(grade, QStringLiteral("Ben"), {});
                   // Ben is now linked to School as well as to Grade 1, while Anna has one folder.
                   job.AddSubjectFolder(ben, school);
                   const ObjectID set = job.AddFamilySet(QStringLiteral("2026"));
                   const ObjectID family = job.AddFamily(set, grade, QStringLiteral("Miller"), {});
                   job.AddFamilyMember(family, anna);
                   job.AddFamilyMember(family, ben);
               });
    ok &= Make(folder.filePath(QStringLiteral("images.zqb")),
               [](CTheDocumentZQB& job)
               {
                   for (int i = 0; i < 2; ++i)
                   {
                       ImageImportItem item;
                       // The two pictures get the shades 0x30 and 0x60, so their contents differ.
                       item.bitmap = Picture(4, 3, static_cast<uint8_t>(0x30 * (i + 1)));
                       item.name = QStringLiteral("p%1.jpg").arg(i + 1);
                       const ObjectID image = job.AddImage(IndividualImageType, -1, item, 0, {});
                       // One image with a mask and one without put both forms into the same job.
                       if (i == 0)
                       {
                           job.SetImageMask(image, job.AddMask(Picture(3, 3, 0x10), QStringLiteral("Oval")));
                           job.SetImageMaskOn(image, true);
                       }
                   }
                   ImageImportItem group;
                   group.bitmap = Picture(5, 2, 0x70);
                   group.name = QStringLiteral("group.jpg");
                   job.AddImage(GroupImageType, -1, group, 0, {});
               });
    ok &= Make(folder.filePath(QStringLiteral("extras.zqb")),
               [](CTheDocumentZQB& job)
               {
                   job.AddBackground(Picture(4, 4, 0x20), QStringLiteral("Blue"), QStringLiteral("KEY1"));
                   job.AddImageView(QStringLiteral("Side"));
               });
    // Exit code 1 means at least one job was not written; 2 is kept for wrong usage.
    return ok ? 0 : 1;
}
