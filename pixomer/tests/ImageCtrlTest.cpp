// The image control base as a host sees it through the composite control's Image property: the
// subscription to the image's change notifications by cookie, its end at close and site removal,
// the notifications reaching the control, and the HRESULT rules at the dispatch boundary.
#include "pixomer/tests/FakeImage.h"
#include "pixomer/tests/ModuleHost.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace pixomer::test
{
namespace
{
template <class T> InvokeResult SetImage(HostedControl& host, const ComPtr<T>& image)
{
    // An image that yields no IUnknown is sent as a default-constructed Variant, so the put still
    // goes out instead of carrying a null object pointer.
    ComPtr<IUnknown> unknown = image.template As<IUnknown>();
    return PutProperty(host.dispatch.Get(), composite::Image, unknown ? Variant(unknown.Get()) : Variant());
}

// Reading the Image property fails when the control holds none (CompositePropertiesByDispid
// expects E_POINTER in scode), so S_OK is the proof that an image is set.
bool HasImage(HostedControl& host)
{
    return GetProperty(host.dispatch.Get(), composite::Image).hr == S_OK;
}
} // namespace

TEST(PixomerImageControl, SubscribesOnceAndUnsubscribesWithTheSameCookie)
{
    HostedControl host(CLSID_JvxImageComposite, 200, 200);
    auto first = MakeCom<FakeImage>();
    auto second = MakeCom<FakeImage>();
    // The first image hands out 41, so a different start here exposes a control that ends one
    // subscription with the cookie of the other.
    second->nextCookie = 7;

    ASSERT_EQ(S_OK, SetImage(host, first).hr);
    // Putting the image already held must neither subscribe again nor drop and renew: advised
    // stays at one entry and unadvised stays empty.
    ASSERT_EQ(S_OK, SetImage(host, first).hr);
    EXPECT_EQ(std::vector<DWORD>{41}, first->advised);
    EXPECT_TRUE(first->unadvised.empty());
    InvokeResult shown = GetProperty(host.dispatch.Get(), composite::Image);
    ASSERT_EQ(VT_UNKNOWN, shown.value.vt);
    // COM identity is decided by comparing IUnknown pointers. The variant in shown keeps its own
    // reference while the raw pointer is compared.
    EXPECT_EQ(first.As<IUnknown>().Get(), shown.value.punkVal);

    ASSERT_EQ(S_OK, SetImage(host, second).hr);
    EXPECT_EQ(std::vector<DWORD>{41}, first->unadvised);
    EXPECT_EQ(std::vector<DWORD>{7}, second->advised);

    // An object that is no engine image counts as null: the subscription ends.
    auto notAnImage = MakeCom<EventSink>();
    // EventSink answers only IUnknown and IDispatch, yet the put has to return S_OK.
    ASSERT_EQ(S_OK, SetImage(host, notAnImage).hr);
    EXPECT_EQ(std::vector<DWORD>{7}, second->unadvised);
    EXPECT_FALSE(HasImage(host));
    EXPECT_TRUE(second->sinks.empty());
}

TEST(PixomerImageControl, CloseAndSiteRemovalEndTheSubscription)
{
    for (bool close : {true, false})
    {
        SCOPED_TRACE(close ? "close" : "site removed");
        auto image = MakeCom<FakeImage>();
        HostedControl host(CLSID_JvxImageComposite, 200, 200);
        ASSERT_EQ(S_OK, SetImage(host, image).hr);
        if (close)
            host.control->Close(0);
        else
            host.control->SetClientSite(nullptr);
        // These checks must come before the end of the loop body, because the destructor of
        // HostedControl closes the control and removes the site again and would hide a path that
        // failed to unsubscribe.
        EXPECT_EQ(std::vector<DWORD>{41}, image->unadvised);
        EXPECT_TRUE(image->sinks.empty());
        EXPECT_FALSE(HasImage(host));
    }
}

TEST(PixomerImageControl, ARefusedSubscriptionLeavesNoImageAndReportsIt)
{
    HostedControl host(CLSID_JvxImageComposite, 200, 200);
    auto old = MakeCom<FakeImage>();
    ASSERT_EQ(S_OK, SetImage(host, old).hr);
    auto refusing = MakeCom<FakeImage>();
    refusing->adviseResult = E_ACCESSDENIED;
    InvokeResult r = SetImage(host, refusing);
    EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
    EXPECT_EQ(E_ACCESSDENIED, r.scode);
    // The old subscription is over although the new one was refused, so the control does not fall
    // back to its former image.
    EXPECT_EQ(std::vector<DWORD>{41}, old->unadvised);
    EXPECT_FALSE(HasImage(host));
}

TEST(PixomerImageControl, TheFirstNotificationReachesTheControlOncePerCall)
{
    HostedControl host(CLSID_JvxImageComposite, 200, 200);
    auto image = MakeCom<FakeImage>();
    ASSERT_EQ(S_OK, SetImage(host, image).hr);
    ASSERT_EQ(1u, image->sinks.size());
    // Hosting and the put may already have invalidated the site, so the test counts from here and
    // not from zero.
    const int before = host.site.invalidations;
    image->Fire(1);
    EXPECT_EQ(before + 1, host.site.invalidations);
    // Frame changes and closing must not invalidate. The next first notification brings the count
    // to before + 2, which also shows that the closing notice did not end the subscription.
    image->Fire(2);
    image->Fire(3);
    EXPECT_EQ(before + 1, host.site.invalidations);
    image->Fire(1);
    EXPECT_EQ(before + 2, host.site.invalidations);
}

TEST(PixomerImageControl, ExceptionsAtTheDispatchBoundaryBecomeTheirHresults)
{
    const struct
    {
        const char* what;
        std::function<void(FakeImage&)> arrange;
        // The code expected in scode; Invoke itself returns DISP_E_EXCEPTION for each row.
        HRESULT expected;
    } cases[] = {
        {"out of memory", [](FakeImage& i) { i.onSize = [] { throw std::bad_alloc(); }; }, E_OUTOFMEMORY},
        {"a failed engine call (COM error)", [](FakeImage& i) { i.sizeResult = E_HANDLE; }, E_HANDLE},
        {"a refused subscription (OLE exception)", [](FakeImage& i) { i.adviseResult = E_NOTIMPL; },
         E_NOTIMPL},
        {"anything else", [](FakeImage& i) { i.onSize = [] { throw std::runtime_error("odd"); }; },
         E_UNEXPECTED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostedControl host(CLSID_JvxImageComposite, 200, 200);
        auto image = MakeCom<FakeImage>();
        // The fault has to be in place before the put, since the put is what reaches GetPixelSize
        // or Advise.
        c.arrange(*image);
        InvokeResult r = SetImage(host, image);
        EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
        EXPECT_EQ(c.expected, r.scode);
    }
}
} // namespace pixomer::test
