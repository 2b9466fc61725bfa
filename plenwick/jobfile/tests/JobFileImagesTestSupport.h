// Helpers of the image tests of the job file: a job with its owner and event log, pictures to
// import, and a look into the bitmap storages of the file.
#pragma once

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/TheDocumentImplDefaults.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/imaging/ImageDefaults.h"
#include "shared/testsupport/EventRecorder.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QRegularExpression>

#include <ostream>

#include <functional>
#include <typeinfo>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace imagestest
{
/// An event as the image tests write it: the class name, then for image events "(id,number)",
/// for match events "(key)", for folder links "(first,second)".
inline QString DescribeImageEvent(const Event& event)
{
    QString name = testsupport::EventName(event);
    if (const auto* image = dynamic_cast<const ImageEvent*>(&event))
        name += QStringLiteral("(%1,%2)").arg(image->id.Text()).arg(image->number);
    else if (const auto* match = dynamic_cast<const MatchEvent*>(&event))
        name += QStringLiteral("(%1)").arg(match->key.Text());
    else if (const auto* folder = dynamic_cast<const ImageFolderEvent*>(&event))
        name += QStringLiteral("(%1,%2)").arg(folder->image.Text(), folder->folder.Text());
    else if (const auto* own = dynamic_cast<const ImageForFolderEvent*>(&event))
        name += QStringLiteral("(%1,%2)").arg(own->folder.Text(), own->image.Text());
    return name;
}

/// Records every event the document delivers as DescribeImageEvent writes it.
class EventLog : public testsupport::EventRecorder
{
public:
    EventLog() { describe = DescribeImageEvent; }
    /// The records of image and folder-image events only (the match rows have their own tests);
    /// the log starts again empty.
    QStringList Take()
    {
        QStringList images;
        for (const QString& entry : testsupport::EventRecorder::Take())
        {
            if (entry.startsWith(QStringLiteral("Image")))
                images << entry;
        }
        return images;
    }
};

/// The back end with its protected parts open to the tests.
class TestJob : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    using CTheDocumentZQB::GetImagesList;
    using CTheDocumentZQB::m_imageMaskLinks;
    using CTheDocumentZQB::m_matchTable;
    using CTheDocumentZQB::RenumberImages;

    /// New job files number in sequence; the tests switch to indexed numbering here.
    bool indexed = false;
    bool HasIndexedImages(int imageType) const override
    {
        return indexed ? imageType == IndividualImageType : CTheDocumentZQB::HasIndexedImages(imageType);
    }

    /// The key of the row of image `number`, made when the table has none, matched to
    /// (kind, object).
    ObjectID MatchRowOf(int number, int kind, const ObjectID& object, const QString& poses = {})
    {
        MatchTable::Position at = m_matchTable.FindByImageNumber(number);
        MatchRow row;
        if (at.valid)
        {
            row = at.Row();
        }
        else
        {
            row.key = ObjectID(QStringLiteral("row%1").arg(number));
            row.number = number;
            m_matchTable.Append(row);
        }
        row.kind = kind;
        row.objectId = object;
        row.poses = poses;
        m_matchTable.SetRow(row.key, row);
        return row.key;
    }
};

/// A small picture to import, under `name`.
inline ImageImportItem Picture(const QString& name, uint8_t shade = 0x40)
{
    ImageImportItem item;
    item.bitmap = testsupport::MakeBmpBitmap(4, 3, shade);
    item.name = name;
    return item;
}

/// True when the type's storage of the open job holds the bitmap storage `element`.
inline bool HasBitmapStorage(CTheDocumentZQB& doc, int imageType, const QString& element)
{
    IStorage* root = doc.GetRootStorage();
    if (!CTheDocumentZQB::SubStorageExists(root, CTheDocumentZQB::ImagesStorageName(imageType)))
        return false;
    const ComPtr<IStorage> images =
        doc.OpenSubStorage(root, CTheDocumentZQB::ImagesStorageName(imageType), false);
    return CTheDocumentZQB::SubStorageExists(images.Get(), element);
}

/// True when the bitmap storage of `id` holds the stream `stream`.
inline bool HasBitmapStream(CTheDocumentZQB& doc, const ObjectID& id, const QString& stream)
{
    IStorage* root = doc.GetRootStorage();
    const QString typeName = CTheDocumentZQB::ImagesStorageName(doc.GetImageType(id));
    const ComPtr<IStorage> images = doc.OpenSubStorage(root, typeName, false);
    if (!CTheDocumentZQB::SubStorageExists(images.Get(), CTheDocumentZQB::ImageStorageName(id)))
        return false;
    const ComPtr<IStorage> image =
        doc.OpenSubStorage(images.Get(), CTheDocumentZQB::ImageStorageName(id), false);
    return CTheDocumentZQB::SubStreamExists(image.Get(), stream);
}

inline HRESULT CodeOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const CMyException& e)
    {
        return e.Error();
    }
    return S_OK;
}

inline QString MessageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const CMyException& e)
    {
        return QString::fromLocal8Bit(e.Message());
    }
    return QStringLiteral("<no exception>");
}

/// A temporary folder for job files, the owner that fires the events and its log, and a
/// clean import setting for every test.
class ImagesTest : public ::testing::Test
{
protected:
    ImagesTest()
    {
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        GetImageImportPosition() = ImageImportPosition();
        owner.Connect(&log);
    }
    ~ImagesTest() override
    {
        owner.Disconnect(&log);
        GetOptions().filesPath = m_oldFilesPath;
        GetImageImportPosition() = ImageImportPosition();
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    /// Opens a new job (numbered in sequence unless `indexed`) on `job`.
    void NewJob(TestJob& job, const char* name, bool indexed = false)
    {
        ASSERT_TRUE(job.NewFile(Path(name), CTheDocumentZQB::kNewSequentialNumbering, {}, false));
        job.indexed = indexed;
        log.names.clear();
    }

    /// Adds `count` individual pictures named "p1.jpg" ... at the end; returns their ids.
    ObjectIDList AddPictures(TestJob& job, int count)
    {
        ObjectIDList ids;
        for (int i = 0; i < count; ++i)
        {
            const QString name = QStringLiteral("p%1.jpg").arg(job.GetImageCount(IndividualImageType) + 1);
            ids << job.AddImage(IndividualImageType, -1, Picture(name), 0, ImageAdjustments());
        }
        log.names.clear();
        return ids;
    }

    QTemporaryDir dir;
    ScriptedUi ui;
    CTheDocument owner{BackEndNone};
    EventLog log;
    QString m_oldFilesPath;
};

inline QString Ev(const char* name, const ObjectID& id, int number)
{
    return QStringLiteral("%1(%2,%3)").arg(QString::fromLatin1(name), id.Text()).arg(number);
}

inline QString Ev(const char* name)
{
    return QString::fromLatin1(name);
}
} // namespace imagestest
