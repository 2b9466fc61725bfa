// The composite control's editing commands, its collection as a host reads it, its property
// page and its (empty) persistence.
#include "pixomer/tests/CompositeFixture.h"

#include "platform/engine/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pixomer::test
{
namespace
{
/// A text record with room for `room` characters and a guard after them.
struct TextRecord
{
    // The bytes are filled with 0xAB, so a character nobody wrote reads as 0xABAB. The four extra
    // characters behind the room serve as the guard.
    explicit TextRecord(ULONG room, DWORD kind)
        : bytes(sizeof(OLECMDTEXT) + (room + 4) * sizeof(OLECHAR), 0xAB)
    {
        Record().cmdtextf = kind;
        // A value that no expected text has as its length, so a call that forgets to set cwActual
        // is noticed.
        Record().cwActual = 99;
        Record().cwBuf = room;
    }
    OLECMDTEXT& Record() { return *reinterpret_cast<OLECMDTEXT*>(bytes.data()); }
    // Trusts cwActual for the length, so it is meaningful after QueryStatus has filled the record.
    std::u16string Text() { return std::u16string(Record().rgwz, Record().cwActual); }
    OLECHAR At(ULONG i) { return Record().rgwz[i]; }
    std::vector<uint8_t> bytes;
};

// Asks for one command without a text record. In the flags returned, 1 means supported and 2
// enabled, so 3 is a command that can be carried out now.
DWORD Status(IOleCommandTarget* target, ULONG id)
{
    OLECMD command{id, 0};
    EXPECT_EQ(S_OK, target->QueryStatus(nullptr, 1, &command, nullptr));
    return command.cmdf;
}
} // namespace

TEST(PixomerCompositeCommands, QueryStatusFollowsTheSelection)
{
    CompositeFixture f;
    auto target = f.host.control.As<IOleCommandTarget>();
    const ULONG ids[] = {OLECMDID_CUT,  OLECMDID_COPY,      OLECMDID_PASTE, OLECMDID_UNDO,
                         OLECMDID_REDO, OLECMDID_SELECTALL, OLECMDID_DELETE};
    // With nothing selected, the seven known commands are supported but not enabled.
    for (ULONG id : ids)
        EXPECT_EQ(1u, Status(target.Get(), id)) << id;
    // An id the control does not know gets no flags, yet the call itself still succeeds.
    EXPECT_EQ(0u, Status(target.Get(), 14));
    f.host.Click(230, 200);
    // The Shift click extends the selection to a second element. That enables Delete, while Cut
    // stays merely supported.
    f.host.Click(20, 200, MK_SHIFT);
    EXPECT_EQ(3u, Status(target.Get(), OLECMDID_DELETE));
    EXPECT_EQ(1u, Status(target.Get(), OLECMDID_CUT));
    // This click selects the whole image, for which Delete is not enabled.
    f.host.Click(300, 120);
    EXPECT_EQ(1u, Status(target.Get(), OLECMDID_DELETE));
    // The control's commands belong to the standard group, passed as null. Any other group is
    // refused, even with an id that would be known.
    const GUID group{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    OLECMD command{OLECMDID_DELETE, 0};
    EXPECT_EQ(OLECMDERR_E_UNKNOWNGROUP, target->QueryStatus(&group, 1, &command, nullptr));
    EXPECT_EQ(OLECMDERR_E_UNKNOWNGROUP, target->Exec(&group, OLECMDID_DELETE, 0, nullptr, nullptr));
}

// Checks which command supplies the text, which of the two kinds is given, and how it is
// shortened. In the cases here a text that does not fit is cut to two characters less than the
// room: 10 leaves the 8 of "Copy sel", 5 leaves "Pas", and 1 leaves nothing.
TEST(PixomerCompositeCommands, TheTextGoesToTheFirstKnownCommandAndStaysInItsBuffer)
{
    CompositeFixture f;
    auto target = f.host.control.As<IOleCommandTarget>();
    // Id 40 is unknown and is passed over, so Undo supplies the text. Kind 7 is neither name nor
    // status and gives an empty text with length 0.
    const struct
    {
        std::vector<ULONG> ids;
        DWORD kind;
        ULONG room;
        std::u16string expected;
    } cases[] = {
        {{OLECMDID_PASTE, OLECMDID_DELETE}, OLECMDTEXTF_NAME, 64, u"Paste"},
        {{40, OLECMDID_UNDO}, OLECMDTEXTF_NAME, 64, u"Undo"},
        {{OLECMDID_COPY}, OLECMDTEXTF_STATUS, 64, u"Copy selected image(s) to the clipboard"},
        {{OLECMDID_COPY}, OLECMDTEXTF_STATUS, 10, u"Copy sel"},
        {{OLECMDID_CUT}, 7, 64, u""},
        // A buffer just as long as the text: cut, so the terminating zero stays inside.
        {{OLECMDID_PASTE}, OLECMDTEXTF_NAME, 5, u"Pas"},
        {{OLECMDID_PASTE}, OLECMDTEXTF_NAME, 1, u""},
        {{OLECMDID_PASTE}, OLECMDTEXTF_NAME, 0, u""},
    };
    for (const auto& c : cases)
    {
        // Narrowing character by character is enough because the expected texts are plain ASCII.
        SCOPED_TRACE(std::string(c.expected.begin(), c.expected.end()));
        std::vector<OLECMD> commands;
        for (ULONG id : c.ids)
            commands.push_back({id, 0});
        TextRecord text(c.room, c.kind);
        ASSERT_EQ(S_OK,
                  target->QueryStatus(nullptr, ULONG(commands.size()), commands.data(), &text.Record()));
        EXPECT_EQ(c.expected, text.Text());
        EXPECT_EQ(c.expected.size(), text.Record().cwActual);
        // With no room there is no place even for the terminating zero, so it is not looked for.
        if (c.room > 0)
        {
            EXPECT_EQ(0, text.At(ULONG(c.expected.size())));
        }
        for (ULONG i = c.room; i < c.room + 4; ++i)
            EXPECT_EQ(OLECHAR(0xABAB), text.At(i)) << "written past the buffer at " << i;
    }
}

TEST(PixomerCompositeCommands, DeleteRemovesTheSelectedElementsAndNeverTheWholeImage)
{
    CompositeFixture f;
    auto target = f.host.control.As<IOleCommandTarget>();
    f.host.Click(230, 200);
    f.host.Click(20, 200, MK_SHIFT);
    ASSERT_EQ(2, f.SelectedCount());
    // Cut, Paste and the unknown id 77 all report success and change nothing, so the three
    // elements must still be there afterwards.
    for (ULONG id : {OLECMDID_CUT, OLECMDID_PASTE, ULONG(77)})
        EXPECT_EQ(S_OK, target->Exec(nullptr, id, 0, nullptr, nullptr));
    LONG count = 0;
    f.layout->GetCount(&count);
    EXPECT_EQ(3, count);
    EXPECT_EQ(S_OK, target->Exec(nullptr, OLECMDID_DELETE, 0, nullptr, nullptr));
    f.layout->GetCount(&count);
    // An assertion that ends the test, because the next line reads the element at index 0.
    ASSERT_EQ(1, count);
    // The two clicks selected the other elements, so y is the one left, and the deletion has
    // emptied the selection.
    EXPECT_EQ(f.y.Get(), f.Identity(0));
    EXPECT_EQ(0, f.SelectedCount());

    // The whole image selected: Delete ends at once and leaves it selected.
    f.host.Click(300, 120);
    ASSERT_EQ(1, f.SelectedCount());
    EXPECT_EQ(S_OK, target->Exec(nullptr, OLECMDID_DELETE, 0, nullptr, nullptr));
    EXPECT_EQ(f.layout.As<IUnknown>().Get(), f.Selected(0));
    f.layout->GetCount(&count);
    EXPECT_EQ(1, count);
}

TEST(PixomerCompositeCommands, TheCollectionGivesItsItemsByIndexOnly)
{
    CompositeFixture f;
    f.host.Click(230, 200);
    f.host.Click(20, 200, MK_SHIFT);
    InvokeResult selection = f.Get(composite::SelectedImages);
    // Borrowed from selection, which has to stay in scope while c is used.
    IDispatch* c = selection.value.pdispVal;
    // Indexes start at 0, so with two items 0 and 1 are valid while -1 and 2 are out of range. A
    // string is converted to a number first: "1" works, and "x" fails as a type mismatch.
    const struct
    {
        Variant index;
        HRESULT scode;
    } cases[] = {{Variant(LONG(0)), S_OK},
                 {Variant(u"1"), S_OK},
                 {Variant(LONG(-1)), E_INVALIDARG},
                 {Variant(LONG(2)), E_INVALIDARG},
                 {Variant(u"x"), DISP_E_TYPEMISMATCH}};
    for (const auto& k : cases)
    {
        InvokeResult item = Invoke(c, collection::Item, DISPATCH_PROPERTYGET, {k.index});
        // Through Invoke a failing property returns DISP_E_EXCEPTION, and its own error code
        // arrives in the exception record.
        EXPECT_EQ(k.scode == S_OK ? S_OK : DISP_E_EXCEPTION, item.hr);
        EXPECT_EQ(k.scode, item.scode);
    }
    // Item 1 is x; the check at the end of the test shows z as item 0.
    InvokeResult second = Invoke(c, collection::Item, DISPATCH_PROPERTYGET, {Variant(u"1")});
    ComPtr<IUnknown> element;
    ComPtr<IUnknown>(second.value.punkVal)
        .As<IImageParseItem>()
        ->GetElement(element.ReleaseAndGetAddressOf());
    EXPECT_EQ(f.x.Get(), element.As<IUnknown>().Get());
    // The chain leads to the layout's item, above which there is none.
    ComPtr<IImageParseItem> parent;
    ComPtr<IUnknown>(second.value.punkVal)
        .As<IImageParseItem>()
        ->GetParentItem(parent.ReleaseAndGetAddressOf());
    ASSERT_TRUE(parent);
    ComPtr<IImageParseItem> top;
    // The end of the chain is reported by S_FALSE, which is not a failure code.
    EXPECT_EQ(S_FALSE, parent->GetParentItem(top.ReleaseAndGetAddressOf()));

    // Enumeration is refused on both routes, but the error shows up differently: in scode through
    // Invoke, and as the direct return value through the dual interface.
    InvokeResult items = Invoke(c, collection::NewEnum, DISPATCH_PROPERTYGET);
    EXPECT_EQ(E_NOTIMPL, items.scode);
    ComPtr<IImageCollection> dual = ComPtr<IDispatch>(c).As<IImageCollection>();
    ASSERT_TRUE(dual);
    IUnknown* enumerator = nullptr;
    EXPECT_EQ(E_NOTIMPL, dual->get__NewEnum(&enumerator));
    LONG count = 0;
    EXPECT_EQ(S_OK, dual->get_Count(&count));
    EXPECT_EQ(2, count);
    // Count is a read-only property, so setting it is refused with the error for that case.
    EXPECT_EQ(CTL_E_SETNOTSUPPORTED, PutProperty(c, collection::Count, Variant(LONG(3))).scode);

    // A resize rebuilds the view: the same elements stay selected, with an event.
    f.host.sink.Clear();
    f.host.control->SetExtent(300, 300);
    EXPECT_EQ(std::vector<DISPID>{composite::SelectChange}, f.host.sink.Ids());
    EXPECT_EQ(2, f.SelectedCount());
    EXPECT_EQ(f.z.Get(), f.Selected(0));
}

// Takes a control through Load where a new one would get InitNew, and shows that selecting and
// reading the collection work after that route too.
TEST(PixomerCompositeCommands, AControlLoadedFromSavedStateHasItsCollection)
{
    auto saved = MakeCom<jvxImage::MemoryStream>();
    {
        // The inner scope ends the saving control before the loading one is created, so the stream
        // is all that passes between them.
        HostedControl host(CLSID_JvxImageComposite, 400, 400);
        host.control->Save(saved.Get(), TRUE);
    }
    // The control saves an empty property set.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), saved->bytes);
    // Saving left the position at the end of the bytes; Load has to read from the start.
    saved->pos = 0;
    TestSite site(400, 400);
    ComPtr<IPixomerControl> control = Create(CLSID_JvxImageComposite).As<IPixomerControl>();
    control->SetClientSite(&site);
    ASSERT_EQ(S_OK, control->Load(saved.Get()));
    control->SetExtent(400, 400);
    auto dispatch = control.As<IDispatch>();
    // The element is centred at (50, 25) in a layout of 100 by 50 mm. The middle of the layout
    // falls on the middle of the 400 by 400 control, so the click at (200, 200) hits it.
    auto layout = MakeLayout(100, 50, {{GreyElement(0x50), {kUnitMillimetre, 50, 25, 20, 20, 0}}});
    ASSERT_EQ(S_OK, PutProperty(dispatch.Get(), composite::Image, Variant(layout.As<IUnknown>().Get())).hr);
    LRESULT result = 0;
    // Press and release at the same point make a click, which selects the element without dragging
    // it.
    EXPECT_EQ(S_OK, control->OnWindowMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(200, 200), &result));
    EXPECT_EQ(S_OK, control->OnWindowMessage(WM_LBUTTONUP, 0, MakePointParam(200, 200), &result));
    InvokeResult selection = GetProperty(dispatch.Get(), composite::SelectedImages);
    EXPECT_EQ(1, GetProperty(selection.value.pdispVal, collection::Count).value.lVal);
    control->Close(0);
    control->SetClientSite(nullptr);
}

TEST(PixomerCompositeCommands, ThePropertyPageIsThePlaceholder)
{
    HostedControl host(CLSID_JvxImageComposite, 100, 100);
    // Goes in as the room in the array and comes back as the number of pages, here 1.
    ULONG count = 4;
    CLSID pages[4] = {};
    ASSERT_EQ(S_OK, host.control->GetPages(&count, pages));
    ASSERT_EQ(1u, count);
    EXPECT_EQ(CLSID_JvxImageCompositePropPage, pages[0]);
    auto page = Create(pages[0]).As<IPixomerPropertyPage>();
    ASSERT_TRUE(page);
    BSTR caption = nullptr;
    SIZE size{};
    ASSERT_EQ(S_OK, page->GetPageInfo(&caption, &size));
    EXPECT_EQ(std::u16string(u"General"), std::u16string(caption));
    EXPECT_EQ(250, size.cx);
    EXPECT_EQ(62, size.cy);
    // The strings returned by the page belong to the caller, who frees them.
    SysFreeString(caption);
    LONG controls = 0, id = 0;
    page->GetControlCount(&controls);
    ASSERT_EQ(1, controls);
    RECT rect{};
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, page->GetControl(0, &id, &rect, &text));
    // -1 is the usual id of a static text, which nothing needs to address.
    EXPECT_EQ(-1, id);
    EXPECT_EQ((RECT{7, 25, 236, 41}), rect);
    EXPECT_EQ(
        std::u16string(
            u"TODO: Place controls to manipulate properties of JvxImageComposite Control on this dialog."),
        std::u16string(text));
    SysFreeString(text);
    IUnknown* objects[] = {host.control.Get()};
    EXPECT_EQ(S_OK, page->SetObjects(1, objects));
    // S_FALSE means unchanged: handing over the control does not make the page dirty, and Apply
    // succeeds with nothing to write.
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    EXPECT_EQ(S_OK, page->Apply());
}
} // namespace pixomer::test
