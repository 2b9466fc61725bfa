/*
 * Describes the module's types as one table built in memory and answers searches over it by name,
 * GUID or dispatch id. Build fills the table, and ModuleTypeLibrary runs it once, on the first
 * call, and hands out that same constant object from then on. The Find and FindMember functions
 * walk its vectors from the front and return pointers into them, so a result lives as long as the
 * table does. IdsOfNames works on one TypeEntry and turns a member name and its argument names
 * into ids through FindMember and the member's parameter list. A name or id that Build does not
 * list therefore cannot be resolved here.
 */
#include "pixomer/TypeLibrary.h"

#include "pixomer/PixomerHost.h"

#include <algorithm>

namespace pixomer
{
namespace
{
// Folds ASCII A to Z and compares other characters by exact code unit, so the result does not
// depend on a locale. The size check must come first: std::equal gets no end for b and would read
// past it if b were the shorter.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Taken from the interface's own declaration, so that the table and a QueryInterface for the same
// type cannot disagree.
constexpr GUID IID_IImageCollection = IImageCollection::iid;
constexpr GUID DIID_DJvxImageComposite = DJvxImageComposite::iid;
// The ids of the two text interfaces differ in one digit of the first field: ITextImageCtrl ends
// in AC, ITextImageCtrl2 in AB. The extended interface has the lower value, so the two are easily
// swapped.
constexpr GUID IID_ITextImageCtrl{
    0xD63BD7AC, 0x7512, 0x11D1, {0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC}};
constexpr GUID IID_ITextImageCtrl2{
    0xD63BD7AB, 0x7512, 0x11D1, {0x91, 0xF1, 0x00, 0x4F, 0x49, 0x00, 0xCE, 0xEC}};
constexpr GUID LIBID_StdOle{0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Fills each entry as a local and copies them all into lib.types at the end. Fields left out of an
// initializer keep the defaults of TypeEntry, so a missing guid is all zero and a missing help
// text is empty.
TypeLibrary Build()
{
    using enum MemberKind;
    TypeLibrary lib;
    lib.name = u"Pixomer";
    lib.libid = LIBID_Pixomer;
    lib.majorVersion = 1;
    lib.minorVersion = 0;
    lib.lcid = 0x409;
    lib.flags = LIBFLAG_FCONTROL;
    lib.helpString = u"jvxImageControl ActiveX Control module";
    lib.helpFile = u"jvxImageControl.hlp";
    lib.importedLibrary = LIBID_StdOle;
    lib.importedFile = u"stdole2.tlb";
    lib.importedMajor = 2;
    lib.importedMinor = 0;

    // The local shares its name with the namespace composite. That works because a name before ::
    // is looked up among namespaces and types, so composite::Image below still means the constant.
    TypeEntry composite{.name = u"_DJvxImageComposite",
                        .kind = TypeKind::DispatchInterface,
                        .guid = DIID_DJvxImageComposite,
                        .flags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE,
                        .help = u"Dispatch interface for JvxImageComposite Control",
                        .base = u"IDispatch"};
    // A row gives name, dispatch id, kind, type and parameters, in the order of TypeMember's
    // fields. The order of the parameters matters too, since IdsOfNames reports an argument by its
    // position.
    composite.members = {
        {u"ShowAreaMarked", composite::ShowAreaMarked, Property, VT_I1, {}},
        {u"ShowSelection", composite::ShowSelection, Property, VT_I1, {}},
        {u"Image", composite::Image, Property, VT_UNKNOWN, {}},
        {u"AreaMarked", composite::AreaMarked, ReadOnlyProperty, VT_VARIANT, {}},
        {u"Mode", composite::Mode, Property, VT_I2, {}},
        {u"SelectedImages", composite::SelectedImages, ReadOnlyProperty, VT_DISPATCH, {}},
        {u"RemoveBackgrounds", composite::RemoveBackgrounds, Method, VT_EMPTY, {}},
        {u"AddBackground", composite::AddBackground, Method, VT_EMPTY, {{u"Image", VT_UNKNOWN}}},
        {u"RemoveForegrounds", composite::RemoveForegrounds, Method, VT_EMPTY, {}},
        {u"AddForeground", composite::AddForeground, Method, VT_EMPTY, {{u"Image", VT_UNKNOWN}}},
        {u"ResetAreaMarked", composite::ResetAreaMarked, Method, VT_EMPTY, {}},
    };
    TypeEntry compositeEvents{.name = u"_DJvxImageCompositeEvents",
                              .kind = TypeKind::DispatchInterface,
                              .guid = DIID_DJvxImageCompositeEvents,
                              .flags = TYPEFLAG_FDISPATCHABLE,
                              .help = u"Event interface for JvxImageComposite Control",
                              .base = u"IDispatch"};
    // AdjustFrame takes its frame as a VARIANT by reference (0x4000 | 12 = 0x400C), so a handler
    // can write a changed frame back, while context is passed by value.
    compositeEvents.members = {
        {u"Click", composite::Click, Method, VT_EMPTY, {}},
        {u"DblClick", composite::DblClick, Method, VT_EMPTY, {}},
        {u"StartAreaMark", composite::StartAreaMark, Method, VT_EMPTY, {}},
        {u"ContinueAreaMark", composite::ContinueAreaMark, Method, VT_EMPTY, {}},
        {u"EndAreaMark", composite::EndAreaMark, Method, VT_EMPTY, {}},
        {u"SelectChange", composite::SelectChange, Method, VT_EMPTY, {}},
        {u"AdjustFrame",
         composite::AdjustFrame,
         Method,
         VT_EMPTY,
         {{u"frame", VARTYPE(VT_BYREF | VT_VARIANT)}, {u"context", VT_I2}}},
    };
    // A coclass refers to its interfaces by GUID, not by pointer. The two values must equal the
    // guid of the entries above for TypeLibrary::Find to lead from the class to its members.
    TypeEntry compositeClass{.name = u"JvxImageComposite",
                             .kind = TypeKind::CoClass,
                             .guid = CLSID_JvxImageComposite,
                             .flags = TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                             .help = u"JvxImageComposite Control",
                             .defaultInterface = DIID_DJvxImageComposite,
                             .defaultSource = DIID_DJvxImageCompositeEvents};
    TypeEntry collection{.name = u"IImageCollection",
                         .kind = TypeKind::DualInterface,
                         .guid = IID_IImageCollection,
                         .flags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                         .base = u"IDispatch"};
    // The trailing true marks _NewEnum as restricted, the one member in the library that is.
    collection.members = {
        {u"_NewEnum", collection::NewEnum, ReadOnlyProperty, VT_UNKNOWN, {}, true},
        {u"Item", collection::Item, ReadOnlyProperty, VT_UNKNOWN, {{u"Index", VT_VARIANT}}},
        {u"Count", collection::Count, ReadOnlyProperty, VT_I4, {}},
    };
    // No defaultSource is given, so it stays GUID_NULL: the collection raises no events.
    TypeEntry collectionClass{.name = u"ImageCollection",
                              .kind = TypeKind::CoClass,
                              .guid = CLSID_ImageCollection,
                              .flags = TYPEFLAG_FCANCREATE,
                              .defaultInterface = IID_IImageCollection};
    // The enumerations carry no guid, which is why the search by GUID leaves them out.
    TypeEntry selStyle{.name = u"SelStyle", .kind = TypeKind::Enumeration};
    selStyle.constants = {{u"ssInvisible", 0}, {u"ssInvertedRect", 1}, {u"ssInvertedBorder", 2}};
    TypeEntry scrollBars{.name = u"ScrollBars", .kind = TypeKind::Enumeration};
    scrollBars.constants = {{u"sbNone", 0}, {u"sbHorizontal", 1}, {u"sbVertical", 2}, {u"sbBoth", 3}};
    TypeEntry textEvents{.name = u"ITextImageCtrlEvents",
                         .kind = TypeKind::DispatchInterface,
                         .guid = DIID_ITextImageCtrlEvents,
                         .flags = TYPEFLAG_FDISPATCHABLE,
                         .help = u"Event interface for TextImage Control",
                         .base = u"IDispatch"};
    // Error, KeyUp and DblClick are given by number: -608, -604 and -601 are the standard dispatch
    // ids of these stock events. The arguments with VT_BYREF (Description, CancelDisplay, KeyCode,
    // KeyAscii) are the ones a handler can change for the caller.
    textEvents.members = {
        {u"Error",
         -608,
         Method,
         VT_EMPTY,
         {{u"Number", VT_I2},
          {u"Description", VARTYPE(VT_BYREF | VT_BSTR)},
          {u"Scode", VT_ERROR},
          {u"Source", VT_BSTR},
          {u"HelpFile", VT_BSTR},
          {u"HelpContext", VT_I4},
          {u"CancelDisplay", VARTYPE(VT_BYREF | VT_BOOL)}}},
        {u"MouseUp",
         text::MouseUp,
         Method,
         VT_EMPTY,
         {{u"Button", VT_I2}, {u"Shift", VT_I2}, {u"x", VT_I4}, {u"y", VT_I4}}},
        {u"MouseMove",
         text::MouseMove,
         Method,
         VT_EMPTY,
         {{u"Button", VT_I2}, {u"Shift", VT_I2}, {u"x", VT_I4}, {u"y", VT_I4}}},
        {u"MouseDown",
         text::MouseDown,
         Method,
         VT_EMPTY,
         {{u"Button", VT_I2}, {u"Shift", VT_I2}, {u"x", VT_I4}, {u"y", VT_I4}}},
        {u"KeyUp", -604, Method, VT_EMPTY, {{u"KeyCode", VARTYPE(VT_BYREF | VT_I2)}, {u"Shift", VT_I2}}},
        {u"KeyPress", text::KeyPress, Method, VT_EMPTY, {{u"KeyAscii", VARTYPE(VT_BYREF | VT_I2)}}},
        {u"KeyDown",
         text::KeyDown,
         Method,
         VT_EMPTY,
         {{u"KeyCode", VARTYPE(VT_BYREF | VT_I2)}, {u"Shift", VT_I2}}},
        {u"DblClick", -601, Method, VT_EMPTY, {}},
        {u"Click", text::Click, Method, VT_EMPTY, {}},
        {u"SelChange",
         text::SelChange,
         Method,
         VT_EMPTY,
         {{u"Caret", VT_I4}, {u"SelStart", VT_I4}, {u"SelEnd", VT_I4}}},
    };
    // Copied into both text interfaces below, so a row added or changed here shows up in both.
    const std::vector<TypeMember> textMembers = {
        {u"AboutBox", text::AboutBox, Method, VT_EMPTY, {}},
        {u"Appearance", text::Appearance, Property, VT_I2, {}},
        {u"Enabled", text::Enabled, Property, VT_BOOL, {}},
        {u"BorderStyle", text::BorderStyle, Property, VT_I2, {}},
        {u"BackColor", text::BackColor, Property, VT_I4, {}},
        {u"TextImage", text::TextImage, Property, VT_DISPATCH, {}},
        {u"Caret", text::Caret, Property, VT_I4, {}},
        {u"SelStart", text::SelStart, Property, VT_I4, {}},
        {u"SelEnd", text::SelEnd, Property, VT_I4, {}},
        {u"SelStyle", text::SelStyle, Property, VT_I4, {}},
    };
    TypeEntry text{.name = u"ITextImageCtrl",
                   .kind = TypeKind::DualInterface,
                   .guid = IID_ITextImageCtrl,
                   .flags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                   .base = u"IDispatch"};
    text.members = textMembers;
    // The base is recorded as a name, and FindMember does not follow it. The inherited members
    // must therefore be repeated in this entry, or a lookup of Caret on ITextImageCtrl2 would find
    // nothing.
    TypeEntry text2{.name = u"ITextImageCtrl2",
                    .kind = TypeKind::DualInterface,
                    .guid = IID_ITextImageCtrl2,
                    .flags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                    .base = u"ITextImageCtrl"};
    text2.members = textMembers;
    text2.members.push_back({u"ScrollBars", text::ScrollBars, Property, VT_I4, {}});
    text2.members.push_back({u"DisableNoScroll", text::DisableNoScroll, Property, VT_BOOL, {}});
    // The default interface is the first one, so ScrollBars and DisableNoScroll are not found
    // through it; a caller that wants them has to look in the ITextImageCtrl2 entry.
    TypeEntry textClass{.name = u"TextImageCtrl",
                        .kind = TypeKind::CoClass,
                        .guid = CLSID_TextImageCtrl,
                        .flags = TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                        .help = u"TextImage Control",
                        .defaultInterface = IID_ITextImageCtrl,
                        .defaultSource = DIID_ITextImageCtrlEvents};
    // The list copies the entries, so a change to one of the locals after this point would not
    // reach the library.
    lib.types = {composite,  compositeEvents, compositeClass, collection, collectionClass, selStyle,
                 scrollBars, textEvents,      text,           text2,      textClass};
    return lib;
}
} // namespace

// Returns the first match in table order, or null. The pointer refers into members and dies with
// any change to that vector.
const TypeMember* TypeEntry::FindMember(std::u16string_view wanted) const
{
    for (const TypeMember& m : members)
        if (SameName(m.name, wanted))
            return &m;
    return nullptr;
}

const TypeMember* TypeEntry::FindMember(DISPID id) const
{
    for (const TypeMember& m : members)
        if (m.id == id)
            return &m;
    return nullptr;
}

const TypeEntry* TypeLibrary::Find(const GUID& guid) const
{
    // Enumerations have an all-zero guid, so without the kind test a search for GUID_NULL, such as
    // a coclass's absent defaultSource, would return SelStyle.
    for (const TypeEntry& t : types)
        if (t.guid == guid && t.kind != TypeKind::Enumeration)
            return &t;
    return nullptr;
}

// Unlike the search by GUID, this one finds enumerations as well.
const TypeEntry* TypeLibrary::Find(std::u16string_view wanted) const
{
    for (const TypeEntry& t : types)
        if (SameName(t.name, wanted))
            return &t;
    return nullptr;
}

const TypeLibrary& ModuleTypeLibrary()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const TypeLibrary library = Build();
    return library;
}

// Writes all count ids even when it fails, so a caller can see which names were unknown. For
// AdjustFrame, the names "AdjustFrame", "frame", "CONTEXT" give the member's id, 0 and 1.
HRESULT IdsOfNames(const TypeEntry& type, LPOLESTR* names, UINT count, DISPID* ids)
{
    // ids must be valid even for a count of 0, whereas names may be null then.
    if (!ids || (count && !names))
        return E_POINTER;
    if (count == 0)
        return S_OK;
    HRESULT hr = S_OK;
    // A null first name is treated as an unknown name, not as a bad pointer.
    const TypeMember* member = names[0] ? type.FindMember(std::u16string_view(names[0])) : nullptr;
    ids[0] = member ? member->id : DISPID_UNKNOWN;
    if (!member)
        hr = DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < count; ++i)
    {
        ids[i] = DISPID_UNKNOWN;
        // Argument names have meaning only within a member. If the first name was unknown, the
        // rest are unknown too, whatever they say.
        if (!member || !names[i])
        {
            hr = DISP_E_UNKNOWNNAME;
            continue;
        }
        // The id of an argument is its zero-based place in the declaration. Position 0 is a valid
        // answer, so failure is told by DISPID_UNKNOWN, which is -1.
        for (size_t p = 0; p < member->params.size(); ++p)
            if (SameName(member->params[p].name, names[i]))
                ids[i] = DISPID(p);
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}
} // namespace pixomer
