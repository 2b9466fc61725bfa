// The composite fixture: a 100 x 50 mm layout with three 25 mm high elements X (bottom), Y and
// Z (top) shown in a 400 x 400 composite control. With dialog base units 8 x 16 the page is
// (8, 104)-(392, 296), 3.84 pixels to the millimetre: X covers (8, 152)-(200, 248), Y (104,
// 152)-(200, 248) and Z (152, 152)-(248, 248); the point (160, 200) lies on all three.
#pragma once

#include "pixomer/tests/ModuleHost.h"
#include "platform/engine/IComposite.h"

#include <memory>

namespace pixomer::test
{
struct Element
{
    ComPtr<IUnknown> element;
    jvxImage::TJvxFrame frame;
};

/// An engine image element showing a uniform grey picture.
ComPtr<IUnknown> GreyElement(uint8_t shade);
/// A layout of the size (millimetres) with the elements.
ComPtr<jvxImage::IComposite> MakeLayout(double width, double height, const std::vector<Element>& elements);

class CompositeFixture
{
public:
    CompositeFixture();
    /// The element of selection entry `index` (its COM identity).
    IUnknown* Selected(LONG index);
    LONG SelectedCount();
    jvxImage::TJvxFrame FrameOf(LONG layoutIndex);
    IUnknown* Identity(LONG layoutIndex);
    InvokeResult Get(DISPID id) { return GetProperty(host.dispatch.Get(), id); }
    InvokeResult Put(DISPID id, const Variant& v) { return PutProperty(host.dispatch.Get(), id, v); }

    ComPtr<jvxImage::IComposite> layout;
    std::unique_ptr<HostedControl> hosted;
    HostedControl& host;
    ComPtr<IUnknown> x, y, z;

private:
    ComPtr<IUnknown> m_held;
    static HostedControl& Make(std::unique_ptr<HostedControl>& slot);
};
} // namespace pixomer::test
