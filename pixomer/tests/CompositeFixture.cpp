/*
 * Builds the scene the composite tests share: grey engine elements, a layout in millimetres that
 * holds them, and a 400 x 400 control showing that layout. The constructor creates the control
 * first, sets the layout as its image, paints once and clears the event sink, so a test starts
 * with a painted buffer and no recorded events. The readers then ask the control for its selection
 * or the layout for its items, and the indexes of the two are separate numberings.
 */
#include "pixomer/tests/CompositeFixture.h"

#include "platform/engine/Engine.h"
#include "shared/testsupport/TestBitmaps.h"

#include <gtest/gtest.h>

namespace pixomer::test
{
ComPtr<IUnknown> GreyElement(uint8_t shade)
{
    jvxImage::RegisterEngineClasses();
    ComPtr<jvxImage::IImage> image;
    CoCreateInstance(jvxImage::CLSID_ImageElement, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IImage::iid,
                     image.ReleaseAndGetVoidAddress());
    ComPtr<jvxImage::IBitmap> bitmap =
        testsupport::LoadBitmap(testsupport::BmpFile(16, 16, [shade](int, int) { return shade; }));
    image->SetContent(bitmap.Get());
    return image.As<IUnknown>();
}

ComPtr<jvxImage::IComposite> MakeLayout(double width, double height, const std::vector<Element>& elements)
{
    jvxImage::RegisterEngineClasses();
    ComPtr<jvxImage::IComposite> layout;
    CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IComposite::iid,
                     layout.ReleaseAndGetVoidAddress());
    const LayoutSize size{kUnitMillimetre, width, height, 0};
    layout->SetSize(&size);
    // Index -1 appends on top, so the list runs from the bottom element to the top one and its
    // positions become the layout indexes.
    for (const Element& e : elements)
        layout->Insert(-1, e.element.Get(), &e.frame);
    return layout;
}

HostedControl& CompositeFixture::Make(std::unique_ptr<HostedControl>& slot)
{
    slot = std::make_unique<HostedControl>(CLSID_JvxImageComposite, 400, 400);
    return *slot;
}

// `hosted` is declared before `host`, so it is already an empty pointer when Make fills it. With
// the members the other way round, its own initialization would come afterwards and lose the
// control.
CompositeFixture::CompositeFixture() : host(Make(hosted))
{
    x = GreyElement(0x20);
    y = GreyElement(0x60);
    z = GreyElement(0xA0);
    layout = MakeLayout(100, 50,
                        {{x, {kUnitMillimetre, 25, 25, 50, 25, 0}},
                         {y, {kUnitMillimetre, 37.5, 25, 25, 25, 0}},
                         {z, {kUnitMillimetre, 50, 25, 25, 25, 0}}});
    EXPECT_EQ(S_OK, Put(composite::Image, Variant(layout.As<IUnknown>().Get())).hr);
    host.site.Paint(host.control.Get());
    host.sink.Clear();
}

LONG CompositeFixture::SelectedCount()
{
    InvokeResult selection = Get(composite::SelectedImages);
    return GetProperty(selection.value.pdispVal, collection::Count).value.lVal;
}

// The returned pointer is borrowed: `m_held` keeps the element alive until the next call of
// Selected or Identity replaces it. A failed item lookup gives null.
IUnknown* CompositeFixture::Selected(LONG index)
{
    InvokeResult selection = Get(composite::SelectedImages);
    InvokeResult item =
        Invoke(selection.value.pdispVal, collection::Item, DISPATCH_PROPERTYGET, {Variant(index)});
    if (item.hr != S_OK || item.value.vt != VT_UNKNOWN)
        return nullptr;
    ComPtr<IImageParseItem> parse = ComPtr<IUnknown>(item.value.punkVal).As<IImageParseItem>();
    ComPtr<IUnknown> element;
    parse->GetElement(element.ReleaseAndGetAddressOf());
    m_held = element.As<IUnknown>();
    return m_held.Get();
}

jvxImage::TJvxFrame CompositeFixture::FrameOf(LONG index)
{
    jvxImage::TJvxFrame f;
    layout->GetItemFrame(index, &f);
    return f;
}

IUnknown* CompositeFixture::Identity(LONG index)
{
    ComPtr<IUnknown> item;
    layout->GetItem(index, item.ReleaseAndGetAddressOf());
    m_held = item.As<IUnknown>();
    return m_held.Get();
}
} // namespace pixomer::test
