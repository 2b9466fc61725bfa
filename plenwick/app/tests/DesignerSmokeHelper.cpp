// The helper of the Template designer's smoke test: lists what a template file holds, one line
// per element of the default layout: its kind and its frame.
//
//   plenwick_designer_smoke_helper dump <template>
#include "shared/design/Design.h"
#include "shared/design/editor/DesignElements.h"

#include "platform/engine/Engine.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0)
    {
        std::fprintf(stderr, "usage: %s dump <template>\n", argv[0]);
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
