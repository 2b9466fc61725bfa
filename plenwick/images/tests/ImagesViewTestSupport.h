// The fixture of the images view tests: a job file with pictures of one colour each, the view of
// the individual images in a host window under the offscreen window harness, the application's
// event source with the idle handler, and the events the view fires on the document.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/ImagesView.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/EventSource.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/window/IdleDriver.h"
#include "shared/window/testing/WindowTest.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <set>

namespace imagesviewtest
{
/// The job-file back end with pictures that can be made unreadable, as a damaged stored
/// preview is.
class Job : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    std::set<QString> unreadable;
    std::map<QString, QImage> keyed; // the keyed pictures (rendering kind 2) by image id
    bool readOnly = false;           // the job answers read-only (as one opened by another user is)
    bool IsReadOnly() const override { return readOnly || CTheDocumentZQB::IsReadOnly(); }
    BitmapPtr GetImageBitmap(const ObjectID& id, int kind) override
    {
        if (unreadable.count(id.Text()))
            throw CMyException(E_FAIL, QStringLiteral("the stored preview is damaged"));
        if (kind == 2 && keyed.count(id.Text()))
            return jvxImage::BitmapFromImage(keyed[id.Text()]);
        return CTheDocumentZQB::GetImageBitmap(id, kind);
    }
    BitmapPtr GetCachedBitmap(const ObjectID& id, int kind) override
    {
        if (unreadable.count(id.Text()))
            return nullptr;
        return CTheDocumentZQB::GetCachedBitmap(id, kind);
    }
};

/// Counts its reloads.
class CountingView : public CIndividualImagesView
{
public:
    using CIndividualImagesView::CIndividualImagesView;
    void Reload() override
    {
        ++reloads;
        CIndividualImagesView::Reload();
    }
    int reloads = 0;
};

/// Counts the events of one kind that reach it.
template <typename E> class Counter : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (dynamic_cast<const E*>(event))
            ++count;
        return 0;
    }
    int count = 0;
};

class ImagesViewTest : public WindowTest
{
protected:
    ImagesViewTest()
    {
        RegistryStore::SetFolderForTesting(std::filesystem::path(folder.path().toStdString()) / "profile");
        jvxImage::RegisterEngineClasses();
        OwnerCtlEventSource::Install(&app);
        IdleDriver::Instance().SetHandler(
            [this](LONG count)
            {
                ++idlePasses;
                IdleTimeEvent idle(count);
                app.Notify(&idle);
                return idle.MoreIdleRequested() ? TRUE : FALSE;
            });
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(Job),
                                      [](CTheDocument* d) { return std::make_shared<Job>(d); });
        document = std::make_unique<CTheDocument>(BackEndJobFile, 0);
        EXPECT_TRUE(document->NewFile(folder.filePath(QStringLiteral("view.zqb")), 0, PropertyMap(), false));
    }
    ~ImagesViewTest() override
    {
        view.reset();
        if (document && document->IsOpen())
            document->Close();
        document.reset();
        CTheDocument::UnregisterBackEnds();
        OwnerCtlEventSource::Install(nullptr);
        RegistryStore::SetFolderForTesting({});
    }

    Job& Backend() { return static_cast<Job&>(*document->GetBackEnd()); }

    /// A picture of one colour, imported at the end (or at `position`, 1 the first).
    ObjectID Add(QColor colour = Qt::red, const QString& name = {}, int position = -1, int width = 120,
                 int height = 90)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        ImageImportItem item;
        item.bitmap = jvxImage::BitmapFromImage(picture);
        item.name = name.isEmpty() ? QStringLiteral("p%1.png").arg(++m_names) : name;
        return document->AddImage(IndividualImageType, position, item, 0, ImageAdjustments());
    }

    /// The view in a host of `width` x `height`, shown and active, with a grid of
    /// `across` x `down` cells.
    CountingView& MakeView(int across = 2, int down = 2, int width = 400, int height = 340)
    {
        RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
        profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoAcross", across);
        profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoDown", down);
        view = std::make_unique<CountingView>(document.get());
        EXPECT_TRUE(view->Create(Host(width, height), RECT{0, 0, width, height}, 0xE900));
        view->SetFailureDelay([this](int ms) { delays.push_back(ms); });
        view->Activate(TRUE);
        ProcessEvents();
        return *view;
    }

    /// The ids of the cells in cell order.
    ObjectIDList CellIds() const
    {
        ObjectIDList ids;
        for (int i = 0; i < view->ListCtl().GetCellCount(); ++i)
            ids << view->GetCellImageId(i);
        return ids;
    }

    /// Paints the cell grid and runs the idle passes that draw the deferred cells.
    QImage Painted()
    {
        view->ListCtl().Redraw();
        SurfaceOf(&view->ListCtl());
        RunIdle();
        return SurfaceOf(&view->ListCtl());
    }

    RECT CellRect(int index) const { return view->ListCtl().CellRect(index); }

    QTemporaryDir folder;
    EventSource app;
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<CountingView> view;
    int idlePasses = 0;
    std::vector<int> delays;

private:
    int m_names = 0;
};

inline COLORREF At(const QImage& surface, int x, int y)
{
    const QRgb c = surface.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}
} // namespace imagesviewtest
