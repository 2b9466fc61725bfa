// The source of the image-editing program's path.
#include "shared/settings/ImageEditorSetting.h"

namespace
{
// Made on first use, so a source set during static initialisation is never lost.
std::function<QString()>& Source()
{
    static std::function<QString()> source;
    return source;
}
} // namespace

QString ImageEditorProgram()
{
    const auto& source = Source();
    return source ? source() : QString();
}

void SetImageEditorSource(std::function<QString()> source)
{
    Source() = std::move(source);
}
