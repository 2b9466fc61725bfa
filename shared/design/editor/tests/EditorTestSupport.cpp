/*
 * Builds small layouts of picture elements for the editor's tests, reads their flags and frames
 * back, and answers the insert dialogs without a user. The flags serve as each element's identity,
 * so a test can change the order of a layout and compare what FlagsOf returns with the list it
 * expects. The dialog runner belongs to the view class and not to one view, so it stays installed
 * across tests until ResetInsertDialogs clears it.
 */
#include "EditorTestSupport.h"

#include "shared/design/editor/DesignCommands.h"
#include "shared/design/elements/DesignElements.h"

#include "platform/engine/Composite.h"
#include "platform/engine/ImageElement.h"

ComPtr<jvxImage::IComposite> MakeLayout(LONG units, double width, double height,
                                        const std::vector<jvxImage::TJvxFrame>& frames)
{
    auto layout = MakeCom<jvxImage::Composite>();
    LayoutSize size{units, width, height, 0};
    layout->SetSize(&size);
    LONG flags = 100;
    for (const jvxImage::TJvxFrame& frame : frames)
    {
        auto element = MakeCom<jvxImage::ImageElement>();
        element->SetFlags(flags++);
        // Index -1 appends, so three frames give elements with the flags 100, 101 and 102 in
        // layout order.
        layout->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &frame);
    }
    return ComPtr<jvxImage::IComposite>(layout.Get());
}

ComPtr<IUnknown> ItemAt(jvxImage::IComposite* layout, LONG index)
{
    ComPtr<IUnknown> item;
    layout->GetItem(index, item.ReleaseAndGetAddressOf());
    return item;
}

std::vector<LONG> FlagsOf(jvxImage::IComposite* layout)
{
    std::vector<LONG> flags;
    LONG count = 0;
    layout->GetCount(&count);
    for (LONG i = 0; i < count; ++i)
    {
        LONG value = -1;
        // An item that offers no IImage is listed as -1 instead of being left out, so position i
        // of the result still belongs to item i.
        if (ComPtr<jvxImage::IImage> image = ItemAt(layout, i).As<jvxImage::IImage>())
            image->GetFlags(&value);
        flags.push_back(value);
    }
    return flags;
}

jvxImage::TJvxFrame FrameAt(jvxImage::IComposite* layout, LONG index)
{
    jvxImage::TJvxFrame frame;
    layout->GetItemFrame(index, &frame);
    return frame;
}

void SetFlagsAt(jvxImage::IComposite* layout, LONG index, LONG flags)
{
    // The index must hold an item that offers IImage.
    ItemAt(layout, index).As<jvxImage::IImage>()->SetFlags(flags);
}

void AcceptInsertDialogs()
{
    CDesignImageView::SetElementDialogRunner(
        [](QWidget*, jvxImage::IDesignElement* element, LONG kind)
        {
            if (kind == kToolText || kind == kToolCurvedText)
                SetElementProperty(element, QStringLiteral("text"), QStringLiteral("Text"));
            else if (kind == kToolBarcode)
                SetElementProperty(element, QStringLiteral("text"), QStringLiteral("12345678"));
            else if (kind == kToolBarcode2D)
                SetElementProperty(element, QStringLiteral("text"), QStringLiteral("Plenwick"));
            return true;
        });
}

void ResetInsertDialogs()
{
    CDesignImageView::SetElementDialogRunner({});
}
