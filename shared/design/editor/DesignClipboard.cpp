/*
 * Copies layout elements into one-element holder layouts and later inserts fresh copies of them
 * into a target. Copy divides each frame by the source layout's size and Paste multiplies it by
 * the target's, except for frames in unit 2, which pass through unchanged.
 */
#include "shared/design/editor/DesignClipboard.h"

#include "shared/design/editor/ElementCopy.h"

#include "platform/com/ComError.h"
#include "platform/engine/Composite.h"

void CDesignClipboard::Clear()
{
    m_items.clear();
}

void CDesignClipboard::Copy(jvxImage::IComposite* layout, const std::vector<LONG>& indices)
{
    // Cleared first, so a Copy that throws leaves the clipboard empty rather than holding older
    // elements.
    Clear();
    if (!layout)
        _com_issue_error(E_POINTER);
    LayoutSize size;
    ComCheck(layout->GetSize(&size));
    std::vector<Item> items;
    for (LONG index : indices)
    {
        jvxImage::TJvxFrame frame;
        ComCheck(layout->GetItemFrame(index, &frame));
        ComPtr<jvxImage::IEffects> effects;
        ComPtr<IUnknown> element = CopyLayoutElement(layout, index, &effects);
        ComPtr<jvxImage::Composite> holder = MakeCom<jvxImage::Composite>();
        InsertElement(holder.Get(), element.Get(), frame, effects.Get());
        // The holder already has the original frame; only the kept frame is scaled. An x of 50 in
        // a layout 200 wide becomes 0.25, and pasting into one 400 wide gives 100.
        if (frame.units != 2 && size.width != 0 && size.height != 0)
        {
            frame.x /= size.width;
            frame.width /= size.width;
            frame.y /= size.height;
            frame.height /= size.height;
        }
        items.push_back({ComPtr<jvxImage::IComposite>(holder.Get()), frame});
    }
    m_items = std::move(items);
}

int CDesignClipboard::Paste(jvxImage::IComposite* target) const
{
    if (!target)
        _com_issue_error(E_POINTER);
    LayoutSize size;
    ComCheck(target->GetSize(&size));
    int pasted = 0;
    for (const Item& item : m_items)
    {
        jvxImage::TJvxFrame frame = item.frame;
        if (frame.units != 2)
        {
            frame.units = size.unit;
            frame.x *= size.width;
            frame.width *= size.width;
            frame.y *= size.height;
            frame.height *= size.height;
        }
        ComPtr<jvxImage::IEffects> effects;
        // Copied again from the holder's only element, so one item can be pasted repeatedly
        // without the results sharing an element.
        ComPtr<IUnknown> element = CopyLayoutElement(item.holder.Get(), 0, &effects);
        InsertElement(target, element.Get(), frame, effects.Get());
        ++pasted;
    }
    return pasted;
}
