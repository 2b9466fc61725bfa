// AspectRatios: the editor seam, so that the document runs the aspect-ratio dialog without
// depending on the user-interface library that holds it.
#include "plenwick/document/AspectRatios.h"

#include <utility>

namespace
{
AspectRatios::Editor& EditorSlot()
{
    static AspectRatios::Editor editor;
    return editor;
}
} // namespace

void AspectRatios::SetEditor(Editor editor)
{
    EditorSlot() = std::move(editor);
}

bool AspectRatios::Edit(QWidget* parent)
{
    const Editor& editor = EditorSlot();
    return editor ? editor(parent, *this) : false;
}
