// A real job file for the Poses mode's tests: folders, subjects with last names and individual
// images with pictures, each image matched to its subject; and the program's pose settings put
// back to a fresh start.
#pragma once

#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/match/poses/Poses.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

/// Puts CPoses::Instance back to the values of a new program start, then gives it `sets`.
inline void ResetPoses(const std::vector<CPoses::PoseSet>& sets = {})
{
    CPoses& poses = CPoses::Instance();
    poses.Sets = sets;
    poses.Assign = 1;
    poses.CurrentSet.clear();
    poses.AssignToNumber = 1;
    poses.FindRequiresPrimary = poses.FindRequiresPose = poses.FindRequiresRetouching = true;
    poses.AutoFindNext = true;
}

class PosesTestJob
{
public:
    PosesTestJob()
    {
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        document = std::make_unique<CTheDocument>(BackEndJobFile, 3);
        path = folder.path() + QStringLiteral("/Poses job.zqb");
        EXPECT_TRUE(document->NewFile(path, 0, PropertyMap(), false));
    }

    CTheDocument& Doc() { return *document; }

    ObjectID AddFolder(const QString& name, const ObjectID& parent = ObjectID())
    {
        return document->AddFolder(parent, name, DetailsValues());
    }

    /// A subject with the last name in the folder, with `images` pictures matched to it.
    ObjectID AddSubject(const QString& last, const ObjectID& home = ObjectID(), int images = 0)
    {
        const DetailsFields fields = document->GetSubjectFields();
        DetailsValues values;
        values.SetValue(fields.GetSpecialField(DetailSpecialLastName).key, Variant(last.toStdU16String()));
        const ObjectID subject = document->AddSubject(home, QString(), values);
        for (int i = 0; i < images; ++i)
            document->MatchImageToSubject(document->GetImageMatchRow(AddImage()), subject);
        return subject;
    }

    ObjectID AddImage()
    {
        QImage picture(120, 160, QImage::Format_RGB32);
        const int number = int(document->GetImages(IndividualImageType).size()) + 1;
        picture.fill(QColor::fromHsv(number * 47 % 360, 160, 220));
        return document->ImportBitmap(number, jvxImage::BitmapFromImage(picture),
                                      QStringLiteral("img%1.jpg").arg(number), 0, ImageAdjustments());
    }

    ObjectIDList Images(const ObjectID& subject) { return document->GetObjectImages(ObjectRef{2, subject}); }

    /// The poses of an image joined by ",".
    QString Poses(const ObjectID& image)
    {
        QStringList names;
        for (const QString& pose : document->GetImagePoses(image))
            names << pose;
        return names.join(QLatin1Char(','));
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<CTheDocument> document;
};
