/*
 * Copies, inserts, finds and moves elements in an engine layout, carrying each element's frame and
 * effect list along where the operation has a layout to read them from. Copies are made in two
 * ways: a full one through a temporary one-item Composite whose Copy duplicates what it holds, and
 * a light one that builds a new element around the same picture object. Insert and move attach
 * effects afterwards, because the layout owns a list per item that can be fetched by index once
 * the item is in place. Engine failures are thrown as COM errors, except in the index search,
 * which reports them as not found.
 */
#include "shared/design/editor/ElementCopy.h"

#include "platform/com/ComError.h"
#include "platform/engine/Composite.h"
#include "platform/engine/DesignElement.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/ImageElement.h"

namespace
{
void Check(HRESULT hr)
{
    ComCheck(hr);
}

// Adds the same effect objects to the second list without cloning them. Either list being null
// makes this a no-op, so callers need not test for an element without effects.
void CopyEffects(jvxImage::IEffects* from, jvxImage::IEffects* to)
{
    if (!from || !to)
        return;
    LONG count = 0;
    Check(from->GetCount(&count));
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<jvxImage::IEffect> effect;
        Check(from->GetItem(i, effect.ReleaseAndGetAddressOf()));
        Check(to->Add(effect.Get()));
    }
}
} // namespace

ComPtr<IUnknown> CopyLayoutElement(jvxImage::IComposite* layout, LONG index,
                                   ComPtr<jvxImage::IEffects>* effects)
{
    if (!layout)
        _com_issue_error(E_POINTER);
    ComPtr<IUnknown> element;
    Check(layout->GetItem(index, element.ReleaseAndGetAddressOf()));
    // Frame and effects belong to the item's place in the layout, not to the element, so they are
    // fetched separately by index.
    jvxImage::TJvxFrame frame;
    Check(layout->GetItemFrame(index, &frame));
    ComPtr<jvxImage::IEffects> source;
    Check(layout->GetItemEffects(index, source.ReleaseAndGetAddressOf()));

    // A layout of one item, copied whole: the engine's copy goes through the stream form.
    ComPtr<jvxImage::Composite> holder = MakeCom<jvxImage::Composite>();
    Check(holder->Insert(-1, element.Get(), &frame));
    ComPtr<jvxImage::IEffects> held;
    Check(holder->GetItemEffects(0, held.ReleaseAndGetAddressOf()));
    // The holder's list must be filled before Copy runs. Until then it shares its effects with the
    // source; the copy taken next is what separates them.
    CopyEffects(source.Get(), held.Get());
    ComPtr<jvxImage::IComposite> copy;
    Check(holder->Copy(copy.ReleaseAndGetAddressOf()));
    ComPtr<IUnknown> made;
    Check(copy->GetItem(0, made.ReleaseAndGetAddressOf()));
    // A caller that passes null gets the element alone.
    if (effects)
    {
        ComPtr<jvxImage::IEffects> list;
        Check(copy->GetItemEffects(0, list.ReleaseAndGetAddressOf()));
        *effects = list;
    }
    return made;
}

ComPtr<IUnknown> CopyElementSharingPicture(IUnknown* element)
{
    if (!element)
        _com_issue_error(E_POINTER);
    ComPtr<IUnknown> unknown(element);
    // Stays null when the element has no IImage or gives no content; the copies below then skip
    // SetContent, so an empty element is still copied.
    ComPtr<IUnknown> content;
    if (ComPtr<jvxImage::IImage> image = unknown.As<jvxImage::IImage>())
        image->GetContent(content.ReleaseAndGetAddressOf());
    if (ComPtr<jvxImage::IDesignElement> design = unknown.As<jvxImage::IDesignElement>())
    {
        // An element that offers IDesignElement but is another class skips the else branch too and
        // ends at the whole copy below.
        if (auto* own = dynamic_cast<jvxImage::DesignElement*>(design.Get()))
        {
            ComPtr<jvxImage::DesignElement> copy = MakeCom<jvxImage::DesignElement>();
            LONG kind = 0, flags = 0;
            own->GetKind(&kind);
            own->GetFlags(&flags);
            copy->SetKind(kind);
            copy->SetFlags(flags);
            copy->SetProperties(own->Properties());
            if (content)
                Check(copy->SetContent(content.Get())); // the rendered picture, set last
            return ComPtr<IUnknown>(static_cast<jvxImage::IImage*>(copy.Get()));
        }
    }
    else if (ComPtr<jvxImage::IImage> image = unknown.As<jvxImage::IImage>())
    {
        if (auto* own = dynamic_cast<jvxImage::ImageElement*>(image.Get()))
        {
            ComPtr<jvxImage::ImageElement> copy = MakeCom<jvxImage::ImageElement>();
            // These defaults stand if a getter leaves its argument untouched, since the getters'
            // results are not checked.
            LONG flags = 0, mode = jvxImage::kFillStretch;
            BYTE geometry[16] = {};
            own->GetFlags(&flags);
            own->GetGeometry(geometry);
            own->GetFillMode(&mode);
            Check(copy->SetFlags(flags));
            Check(copy->SetGeometry(geometry));
            Check(copy->SetFillMode(mode));
            if (content)
                Check(copy->SetContent(content.Get()));
            return ComPtr<IUnknown>(static_cast<jvxImage::IImage*>(copy.Get()));
        }
    }
    // Any other kind (nested layouts, the engine's text and rendered elements): a whole copy.
    ComPtr<jvxImage::Composite> holder = MakeCom<jvxImage::Composite>();
    // Insert needs a frame, but the caller receives the element alone, so a zero frame will do.
    const jvxImage::TJvxFrame frame{};
    Check(holder->Insert(-1, element, &frame));
    ComPtr<jvxImage::IComposite> copy;
    Check(holder->Copy(copy.ReleaseAndGetAddressOf()));
    ComPtr<IUnknown> made;
    Check(copy->GetItem(0, made.ReleaseAndGetAddressOf()));
    return made;
}

void InsertElement(jvxImage::IComposite* layout, IUnknown* element, const jvxImage::TJvxFrame& frame,
                   jvxImage::IEffects* effects)
{
    if (!layout || !element)
        _com_issue_error(E_POINTER);
    // The count before the insert is the index the appended element gets: with 3 items present,
    // the new one is item 3, and its effect list is fetched there.
    LONG count = 0;
    Check(layout->GetCount(&count));
    Check(layout->Insert(-1, element, &frame));
    if (effects)
    {
        ComPtr<jvxImage::IEffects> target;
        Check(layout->GetItemEffects(count, target.ReleaseAndGetAddressOf()));
        CopyEffects(effects, target.Get());
    }
}

// An item that cannot be fetched is passed over and the search goes on. If an element were placed
// twice, the lower index would be returned.
LONG IndexOfElement(jvxImage::IComposite* layout, IUnknown* element)
{
    if (!layout || !element)
        return -1;
    LONG count = 0;
    if (FAILED(layout->GetCount(&count)))
        return -1;
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        if (SUCCEEDED(layout->GetItem(i, item.ReleaseAndGetAddressOf())) &&
            CompareComIdentity(item.Get(), element) == 0)
            return i;
    }
    return -1;
}

ComPtr<IUnknown> ItemOf(jvxImage::IComposite* layout, LONG index)
{
    if (!layout)
        _com_issue_error(E_POINTER);
    ComPtr<IUnknown> item;
    Check(layout->GetItem(index, item.ReleaseAndGetAddressOf()));
    return item;
}

// The place `to` counts after the removal: moving item 0 of A B C D to 2 leaves B C D, then gives
// B C A D. It must be a real index, not -1 for the end, because the effect list is fetched by it
// afterwards.
void MoveElement(jvxImage::IComposite* layout, LONG from, LONG to)
{
    ComPtr<IUnknown> element = ItemOf(layout, from);
    jvxImage::TJvxFrame frame;
    Check(layout->GetItemFrame(from, &frame));
    // Element, frame and effects are all taken before Remove, after which `from` names a different
    // item; the references held here keep them alive in between.
    ComPtr<jvxImage::IEffects> effects;
    Check(layout->GetItemEffects(from, effects.ReleaseAndGetAddressOf()));
    Check(layout->Remove(from));
    Check(layout->Insert(to, element.Get(), &frame));
    ComPtr<jvxImage::IEffects> target;
    Check(layout->GetItemEffects(to, target.ReleaseAndGetAddressOf()));
    CopyEffects(effects.Get(), target.Get());
}
