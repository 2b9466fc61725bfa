// A test program for the viewer's printing under a display: writes a template as the design
// program saves it, a 2 x 2.5 inch card with the student's picture and name, so that an export
// folder has something to print.
//
//   folidex_print_template_fixture <template path>
#include "TemplateFixtures.h"

#include "shared/design/elements/DesignElementKinds.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <template path>\n", argv[0]);
        return 2;
    }
    printtest::EnsureGuiApplication();
    const ComPtr<IUnknown> hole = printtest::DesignElementOf(kToolHole, {});
    const ComPtr<IUnknown> name = printtest::DesignElementOf(kToolText, {{u"text", u"@name"}});
    bool saved = false;
    [&]
    {
        printtest::SaveTemplate(argv[1], LayoutSize{kUnitInch, 2, 2.5, 0},
                                [&](jvxImage::IComposite* layout)
                                {
                                    const jvxImage::TJvxFrame picture{kUnitInch, 1, 1.05, 1.6, 1.9, 0};
                                    const jvxImage::TJvxFrame caption{kUnitInch, 1, 2.25, 1.8, 0.3, 0};
                                    layout->Insert(-1, hole.Get(), &picture);
                                    layout->Insert(-1, name.Get(), &caption);
                                });
        saved = true;
    }();
    if (!saved || ::testing::Test::HasFailure())
    {
        std::fprintf(stderr, "the template was not saved\n");
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
