// The helper of Designer's display test: what a template file holds (one line per element of
// the default layout: its kind, its frame and its turn in degrees), what a template catalogue
// pointed at a folder lists, and screenshots of the display.
//
//   designer_display_helper dump <template>
//   designer_display_helper catalogue <folder>
//   designer_display_helper grab <png>
#include "shared/design/Design.h"
#include "shared/design/Designs.h"
#include "shared/design/elements/DesignElements.h"

#include "platform/engine/Engine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace
{
int Dump(const QString& path)
{
    DesignLocation location;
    location.kind = DesignLocation::kFile;
    location.path = path;
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, true);
    if (!design)
        return 1;
    std::printf("kind %ld\n", long(design->GetKind()));
    ComPtr<jvxImage::IComposite> layout = design->GetVersionImage(kVersionDefault, true);
    LONG count = 0;
    layout->GetCount(&count);
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        layout->GetItem(i, item.ReleaseAndGetAddressOf());
        jvxImage::TJvxFrame f;
        layout->GetItemFrame(i, &f);
        std::printf("%ld %ld %.6f %.6f %.6f %.6f %.2f\n", long(ElementKindOf(item.Get())), long(f.units), f.x,
                    f.y, f.width, f.height, f.rotation * 360);
    }
    return 0;
}

int Catalogue(const QString& folder)
{
    // The main program's catalogue as a job's back end makes it, with the folder as its primary
    // folder.
    std::unique_ptr<CDesigns> catalogue = CreateDesignCatalogue();
    catalogue->CreateWatcher();
    catalogue->SetPrimaryFolder(folder);
    catalogue->Rescan(true);
    for (const DesignSetEntry& entry : catalogue->Set(1).Entries())
        std::printf("%s\t%s\n", entry.path.toUtf8().constData(), entry.name.toUtf8().constData());
    catalogue->DeleteWatcher();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s dump <template> | catalogue <folder> | grab <png>\n", argv[0]);
        return 2;
    }
    const QString argument = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "grab") == 0)
    {
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(argument) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    try
    {
        jvxImage::RegisterEngineClasses();
        if (std::strcmp(argv[1], "dump") == 0)
            return Dump(argument);
        if (std::strcmp(argv[1], "catalogue") == 0)
            return Catalogue(argument);
    }
    catch (...)
    {
        return 1;
    }
    return 2;
}
