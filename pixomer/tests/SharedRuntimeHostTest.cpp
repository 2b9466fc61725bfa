// A host of its own: it links the shared COM runtime (libpwcom.so) and nothing else of the
// project, loads the module and frees every string, array and VARIANT the module hands it with
// the runtime's functions, and hands the module strings of its own to free. Built with
// AddressSanitizer: a leak or a free by another allocator than the one that allocated fails it.
#include "pixomer/tests/FakeImage.h"
#include "pixomer/tests/ModuleHost.h"

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

namespace pixomer::test
{
namespace
{
/// An event sink that fails every event with an automation exception whose texts it
/// allocates: the module, as the caller, frees them.
class FailingSink final : public ComObject<IDispatch>
{
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* exception, UINT*) override
    {
        ++calls;
        if (!exception)
            return E_FAIL;
        exception->scode = E_FAIL;
        exception->bstrSource = SysAllocString(u"host");
        exception->bstrDescription = SysAllocString(u"the host's handler failed");
        exception->bstrHelpFile = SysAllocString(u"host.hlp");
        return DISP_E_EXCEPTION;
    }

    int calls = 0;
};

/// Invoke with an exception record of the caller's, whose texts the caller frees.
HRESULT InvokeRaw(IDispatch* object, DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result,
                  EXCEPINFO* exception)
{
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args, flags == DISPATCH_PROPERTYPUT ? &named : nullptr, count,
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    UINT argError = 0;
    return object->Invoke(id, GUID_NULL, 0, flags, &params, result, exception, &argError);
}

/// Shows the image (through the dispatch interface, as a host does) and marks an area with the
/// mouse, which fires the marking events.
void MarkAnAreaOver(HostedControl& host, jvxImage::IImage* image)
{
    VARIANT shown;
    VariantInit(&shown);
    shown.vt = VT_UNKNOWN;
    shown.punkVal = image;
    EXCEPINFO exception{};
    ASSERT_EQ(S_OK, InvokeRaw(host.dispatch.Get(), composite::Image, DISPATCH_PROPERTYPUT, &shown, 1, nullptr,
                              &exception));
    VARIANT mode;
    VariantInit(&mode);
    mode.vt = VT_I2;
    mode.iVal = 1;
    ASSERT_EQ(S_OK, InvokeRaw(host.dispatch.Get(), composite::Mode, DISPATCH_PROPERTYPUT, &mode, 1, nullptr,
                              &exception));
    host.Down(20, 20);
    host.Move(80, 60);
    host.Up(80, 60);
}

void FreeTexts(EXCEPINFO& exception)
{
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    exception = EXCEPINFO{};
}
} // namespace

TEST(PixomerSharedRuntimeHost, TheMarkedAreasArrayIsFreedByTheHostAsVariantAndAsArray)
{
    HostedControl host(CLSID_JvxImageComposite, 200, 100);
    auto image = MakeCom<FakeImage>();
    MarkAnAreaOver(host, image.Get());
    EXCEPINFO exception{};

    // Twice: once cleared as a VARIANT, once taken apart and the array destroyed by itself.
    for (int round = 0; round < 2; ++round)
    {
        VARIANT marked;
        VariantInit(&marked);
        ASSERT_EQ(S_OK, InvokeRaw(host.dispatch.Get(), composite::AreaMarked, DISPATCH_PROPERTYGET, nullptr,
                                  0, &marked, &exception));
        ASSERT_EQ(VT_ARRAY | VT_I1, marked.vt);
        LONG upper = -1;
        ASSERT_EQ(S_OK, SafeArrayGetUBound(marked.parray, 1, &upper));
        EXPECT_EQ(47, upper);
        if (round == 0)
            EXPECT_EQ(S_OK, VariantClear(&marked));
        else
            EXPECT_EQ(S_OK, SafeArrayDestroy(marked.parray));
    }
}

TEST(PixomerSharedRuntimeHost, TheTextsOfAutomationErrorsAndPropertyPagesAreFreedByTheHost)
{
    HostedControl host(CLSID_JvxImageComposite, 200, 100);
    // Something that is no image, and a property that cannot be set: errors with a description.
    VARIANT collection;
    VariantInit(&collection);
    EXCEPINFO exception{};
    ASSERT_EQ(S_OK, InvokeRaw(host.dispatch.Get(), composite::SelectedImages, DISPATCH_PROPERTYGET, nullptr,
                              0, &collection, &exception));
    const struct
    {
        DISPID id;
        WORD flags;
    } failing[] = {{composite::AddBackground, DISPATCH_METHOD},
                   {composite::AreaMarked, DISPATCH_PROPERTYPUT}};
    for (const auto& call : failing)
    {
        VARIANT argument;
        VariantInit(&argument);
        ASSERT_EQ(S_OK, VariantCopy(&argument, &collection));
        EXPECT_EQ(DISP_E_EXCEPTION,
                  InvokeRaw(host.dispatch.Get(), call.id, call.flags, &argument, 1, nullptr, &exception));
        EXPECT_NE(nullptr, exception.bstrDescription) << call.id;
        EXPECT_NE(S_OK, exception.scode);
        FreeTexts(exception);
        EXPECT_EQ(S_OK, VariantClear(&argument));
    }
    EXPECT_EQ(S_OK, VariantClear(&collection));

    // The property page's caption and its control's text.
    auto page = Create(CLSID_JvxImageCompositePropPage).As<IPixomerPropertyPage>();
    ASSERT_TRUE(page);
    BSTR caption = nullptr;
    SIZE size{};
    ASSERT_EQ(S_OK, page->GetPageInfo(&caption, &size));
    EXPECT_GT(SysStringLen(caption), 0u);
    SysFreeString(caption);
    LONG controlId = 0;
    RECT rect{};
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, page->GetControl(0, &controlId, &rect, &text));
    EXPECT_NE(nullptr, text);
    SysFreeString(text);
}

TEST(PixomerSharedRuntimeHost, TheModuleFreesTheTextsOfTheHostsFailingEventHandler)
{
    HostedControl host(CLSID_JvxImageComposite, 200, 100);
    auto image = MakeCom<FakeImage>();
    auto failing = MakeCom<FailingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, host.control->Advise(failing.Get(), &cookie));
    // Marking fires its start, continue and end events: each handler fails with texts.
    MarkAnAreaOver(host, image.Get());
    EXPECT_GE(failing->calls, 3);
    EXPECT_EQ(S_OK, host.control->Unadvise(cookie));
}
} // namespace pixomer::test
