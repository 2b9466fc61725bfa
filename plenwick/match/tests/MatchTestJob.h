// A real job file for the Match mode's tests: subjects with last and first names, a family and
// a folder, and individual images with pictures, each with its match row.
#pragma once

#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

/// A job file in a temporary folder, made through the job document as the program makes one.
class MatchTestJob
{
public:
    MatchTestJob()
    {
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        document = std::make_unique<CTheDocument>(BackEndJobFile, 3);
        path = folder.path() + QStringLiteral("/Match job.zqb");
        EXPECT_TRUE(document->NewFile(path, 0, PropertyMap(), false));
    }

    CTheDocument& Doc() { return *document; }

    /// A subject with the name parts, in no folder.
    ObjectID AddSubject(const QString& last, const QString& first = QString())
    {
        const DetailsFields fields = document->GetSubjectFields();
        DetailsValues values;
        values.SetValue(fields.GetSpecialField(DetailSpecialLastName).key, Variant(last.toStdU16String()));
        if (!first.isEmpty())
            values.SetValue(fields.GetSpecialField(DetailSpecialFirstName).key,
                            Variant(first.toStdU16String()));
        return document->AddSubject(ObjectID(), QString(), values);
    }

    /// An individual image with a picture of one colour (its match row comes with it).
    ObjectID AddImage(QRgb colour = qRgb(200, 40, 40), int width = 120, int height = 90)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        const BitmapPtr bitmap = jvxImage::BitmapFromImage(picture);
        const int number = int(document->GetImages(IndividualImageType).size()) + 1;
        return document->ImportBitmap(number, bitmap, QStringLiteral("img%1.jpg").arg(number), 0,
                                      ImageAdjustments());
    }

    /// The match row keys in the back end's order.
    ObjectIDList Rows() const
    {
        ObjectIDList keys;
        for (const MatchRow& row : document->GetMatchRows())
            keys.push_back(row.key);
        return keys;
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<CTheDocument> document;
};
