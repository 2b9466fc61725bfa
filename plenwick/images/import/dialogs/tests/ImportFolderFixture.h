// The folder of 40 camera files that the dialog tests import: JPEG files with EXIF capture
// times, UserComment and ImageDescription texts, PNG files named after their subject id, TIFF
// files, a printed Code 128 barcode, files without identification, two corrupt files and an
// empty one; and in its subfolder "pairs" two colour pictures each with its grey mask frame one
// second later. Also the run of the real dialog over it and the checks of the job it leaves.
#pragma once

#include "plenwick/exchange/FromImagesSettings.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/dialogs/ImagesFromDiskDlg.h"
#include "plenwick/images/import/tests/ImportFixtures.h"
#include "plenwick/images/import/tests/ImportJobSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace importfolder
{
inline QString Name(const char* pattern, int n)
{
    return QString::asprintf(pattern, n);
}

/// Writes the 36 files of `folder` and the 4 of `folder`/pairs.
inline void Make(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/pairs"));
    auto put = [&](const QString& name, const QByteArray& bytes)
    { importfixture::Write(folder + u'/' + name, bytes); };
    for (int i = 1; i <= 20; ++i)
    {
        importfixture::ExifTexts t;
        t.dateTimeOriginal = QString::asprintf("2026:05:04 09:%02d:00", i).toLatin1();
        if (i <= 10)
            t.userComment = QString::asprintf("/%%S10%02d", i).toLatin1();
        else if (i <= 15)
            t.userComment = QString::asprintf("/%%S20%02d, /%%DGrade%%5", i).toLatin1();
        else if (i <= 18)
            t.imageDescription = "Camera=K1;Auxiliary=/%FClass 5;";
        else
            t.imageDescription = "Auxiliary=1005(class 5);";
        put(Name("IMG_%04d.jpg", i), importfixture::WithExif(importfixture::JpegOf(96, 64, true, i), t));
    }
    for (int i = 1; i <= 6; ++i)
        put(QString::asprintf("IMG_01%02d(30%02d).png", i, i), importfixture::PngOf(40, 30, true, i));
    for (int i = 1; i <= 4; ++i)
        importfixture::TiffOf(folder + Name("/scan_%d.tif", i), {{48, 32}});
    put(QStringLiteral("code.png"), importfixture::BarcodePng("/%S4001"));
    put(QStringLiteral("plain_1.jpg"), importfixture::JpegOf(50, 40, true));
    put(QStringLiteral("plain_2.jpg"), importfixture::JpegOf(50, 40, true, 1));
    put(QStringLiteral("broken.jpg"), "this file only claims to be a picture");
    put(QStringLiteral("cut.jpg"), importfixture::JpegOf(300, 200, true).left(700));
    put(QStringLiteral("zero.jpg"), QByteArray());
    for (int i = 0; i < 2; ++i)
    {
        importfixture::ExifTexts t;
        t.userComment = Name("/%%S500%d", i + 1).toLatin1();
        t.dateTimeOriginal = QString::asprintf("2026:05:04 11:00:%02d", i * 10).toLatin1();
        put(Name("pairs/P%d_colour.jpg", i),
            importfixture::WithExif(importfixture::JpegOf(80, 60, true, i), t));
        t.userComment.clear();
        t.dateTimeOriginal = QString::asprintf("2026:05:04 11:00:%02d", i * 10 + 1).toLatin1();
        put(Name("pairs/P%d_mask.jpg", i), importfixture::WithExif(importfixture::JpegOf(80, 60, false), t));
    }
}

/// Sets the switches as the test's user does: EXIF, barcodes (every image may carry one),
/// names, no automatic subjects, images kept in the job (not as references).
inline void SetSwitches(bool masks)
{
    ImagesImportSwitches& s = GetImagesImportSwitches();
    s.useExif = true;
    s.useBarcode = true;
    s.barcodeMode = 1;
    s.matchTarnoby = true;
    s.createSubject = false;
    s.useMasks = masks;
    ImportingOn() = true;
    GetImportFromDiskSettings().reference = false;
    GetImportFromDiskSettings().order = 0;
}

/// Pumps events until the dialog's import has ended (at most 60 s).
inline bool WaitIdle(CImagesFromDiskDlg& dialog)
{
    QElapsedTimer timer;
    timer.start();
    while (!dialog.IsIdle() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return dialog.IsIdle();
}

/// Both runs of the real dialog over the folder: the main files, then the pairs with masks.
inline void Import(CImagesFromDiskDlg& dialog, const QString& folder)
{
    SetSwitches(false);
    dialog.AddFolder(folder);
    // The pairs are imported in a second run, with mask files: untick them for the first.
    for (const QString& path : dialog.ListedPaths())
        if (path.contains(QStringLiteral("/pairs/")))
            dialog.findChild<QTableWidget*>(QStringLiteral("grid3176"))
                ->item(dialog.ListedPaths().indexOf(path), 0)
                ->setCheckState(Qt::Unchecked);
    ASSERT_EQ(dialog.ListedPaths().size(), 40);
    dialog.Start();
    ASSERT_TRUE(WaitIdle(dialog));
    EXPECT_EQ(dialog.ResultText().left(21), QStringLiteral("Finished, 33 imported"));
    ASSERT_EQ(dialog.SkippedMessages().size(), 3);
    for (const char* bad : {"broken.jpg", "cut.jpg", "zero.jpg"})
    {
        const QString path = folder + u'/' + QLatin1String(bad);
        EXPECT_TRUE(dialog.SkippedMessages().filter(path).size() == 1) << bad;
        EXPECT_TRUE(dialog.ListedPaths().contains(path)) << bad;
        EXPECT_FALSE(dialog.IsTicked(path)) << bad;
    }
    // Imported files left the list; the bad ones and the unticked pairs stay.
    EXPECT_EQ(dialog.ListedPaths().size(), 7);

    dialog.findChild<QCheckBox*>(QStringLiteral("check3559"))->setChecked(true); // "Use mask files"
    dialog.AddFiles(
        QDir(folder + QStringLiteral("/pairs"))
            .entryList(QDir::Files)
            .replaceInStrings(QRegularExpression(QStringLiteral("^")), folder + QStringLiteral("/pairs/")));
    for (const char* bad : {"broken.jpg", "cut.jpg", "zero.jpg"})
        EXPECT_FALSE(dialog.IsTicked(folder + u'/' + QLatin1String(bad)));
    dialog.Start();
    ASSERT_TRUE(WaitIdle(dialog));
    EXPECT_EQ(dialog.ResultText(), QStringLiteral("Finished, 2 imported"));
    EXPECT_EQ(dialog.ListedPaths().size(), 3); // both members of each pair left the list
    dialog.findChild<QCheckBox*>(QStringLiteral("check3559"))->setChecked(false);
}

/// The subject of an image, found by the image's name.
inline QString SubjectIdOfImage(const CTheDocument& job, const QString& title)
{
    for (const ObjectID& image : job.GetImages(CTheDocument::IndividualImageType()))
        if (job.GetImageName(image, false).startsWith(title))
        {
            const ObjectRef match = importjob::MatchOf(job, image);
            if (match.kind == ObjectKindSubject)
                return importjob::ValueOf(job, match.id, "ID");
            if (match.kind == ObjectKindFolder)
                return QStringLiteral("folder ") + job.GetFolderName(match.id);
            return QStringLiteral("unmatched");
        }
    return QStringLiteral("no image");
}

/// The job as the import must leave it (and as it must read back).
inline void Check(const CTheDocument& job, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(job.GetImageCount(CTheDocument::IndividualImageType()), 35);
    EXPECT_EQ(job.GetSubjects().size(), 10 + 5 + 6 + 1 + 2);
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("IMG_0003")), QStringLiteral("1003"));
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("IMG_0012")), QStringLiteral("2012"));
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("IMG_0017")), QStringLiteral("folder Class 5"));
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("IMG_0020")), QStringLiteral("1005"));
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("IMG_0104(3004)")), QStringLiteral("3004"));
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("code")), QStringLiteral("4001"));
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("scan_2")), QStringLiteral("unmatched"));
    EXPECT_EQ(SubjectIdOfImage(job, QStringLiteral("P1_colour")), QStringLiteral("5002"));
    EXPECT_EQ(job.GetFolders().size(), 1);
    int gradeFive = 0;
    for (const ObjectID& s : job.GetSubjects())
        gradeFive += importjob::ValueOf(job, s, "Grade") == QStringLiteral("5") ? 1 : 0;
    EXPECT_EQ(gradeFive, 5);
    for (const ObjectID& image : job.GetImages(CTheDocument::IndividualImageType()))
    {
        const QStringList names = job.GetImageNames(image, true);
        const bool pair = names.value(0).startsWith(QLatin1Char('P'));
        EXPECT_EQ(names.value(1).isEmpty(), !pair) << names.join(QLatin1Char('|')).toStdString();
        if (pair)
        {
            EXPECT_TRUE(names.value(1).contains(QStringLiteral("_mask"))) << names.value(1).toStdString();
        }
    }
}

/// Adds the subjects 1001 to 1010 the job already has before the import.
inline void AddRoster(CTheDocument& job)
{
    const QString id = job.GetSubjectFields().GetFieldByName(QStringLiteral("ID")).key;
    for (int i = 1; i <= 10; ++i)
    {
        DetailsValues values;
        values.SetValue(id, Variant(QString::number(1000 + i).toStdU16String()));
        job.AddSubject(ObjectID(), QString(), values);
    }
}
} // namespace importfolder
