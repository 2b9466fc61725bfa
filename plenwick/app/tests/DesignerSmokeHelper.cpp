// The helper of the Template designer's smoke test: lists what a template file holds, one line
// per element of the default layout: its kind and its frame.
//
//   plenwick_designer_smoke_helper dump <template>
//   plenwick_designer_smoke_helper property <template> <element index> <name>
#include "shared/design/Design.h"
#include "shared/design/elements/DesignElements.h"

#include "platform/engine/Engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const bool dump = argc == 3 && std::strcmp(argv[1], "dump") == 0;
    const bool property = argc == 5 && std::strcmp(argv[1], "property") == 0;
    if (!dump && !property)
    {
        std::fprintf(stderr, "usage: %s dump <template> | property <template> <index> <name>\n", argv[0]);
        return 2;
    }
    try
    {
        jvxImage::RegisterEngineClasses();
        DesignLocation location;
        location.kind = DesignLocation::kFile;
        location.path = QString::fromLocal8Bit(argv[2]);
        std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, true);
        if (!design)
            return 1;
        ComPtr<jvxImage::IComposite> layout = design->GetVersionImage(kVersionDefault, true);
        if (property)
        {
            ComPtr<IUnknown> item;
            if (FAILED(layout->GetItem(std::atol(argv[3]), item.ReleaseAndGetAddressOf())))
                return 1;
            const QString value =
                ElementProperty(item.As<jvxImage::IDesignElement>().Get(), QString::fromLocal8Bit(argv[4]));
            std::printf("%s\n", value.toUtf8().constData());
            return 0;
        }
        LONG count = 0;
        layout->GetCount(&count);
        for (LONG i = 0; i < count; ++i)
        {
            ComPtr<IUnknown> item;
            layout->GetItem(i, item.ReleaseAndGetAddressOf());
            jvxImage::TJvxFrame f;
            layout->GetItemFrame(i, &f);
            std::printf("%ld %ld %.6f %.6f %.6f %.6f\n", long(ElementKindOf(item.Get())), long(f.units), f.x,
                        f.y, f.width, f.height);
        }
        return 0;
    }
    catch (...)
    {
        return 1;
    }
}
