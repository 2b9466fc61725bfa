// The module as a host meets it: its exports, its class objects, objects made by them, members
// reached by DISPID, and the unload check following objects and locks.
#include "pixomer/tests/ModuleHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace pixomer::test
{
namespace
{
std::string Shell(const std::string& command)
{
    // Collects standard output only and drops the exit status. A command that cannot be started
    // gives an empty string, just like one that prints nothing, so callers have to judge by the
    // text.
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

LONG CountOf(IDispatch* collection)
{
    // The parameter has the same name as the namespace, but a name in front of :: is looked up
    // among namespaces and types only, so collection::Count still finds the constant. The pointer
    // is borrowed and not released here.
    InvokeResult count = GetProperty(collection, collection::Count);
    EXPECT_EQ(S_OK, count.hr);
    return count.value.lVal;
}
} // namespace

TEST(PixomerModule, ExportsExactlyTheFourEntryPointsAndNoToolkitWindowLibrary)
{
    const std::string path = Module::Get().Path();
    std::set<std::string> names;
    const std::string symbols = Shell("nm -D --defined-only '" + path + "'");
    // Empty output means that nm did not run or could not read the file. Stopping here keeps that
    // apart from a module with wrong exports.
    ASSERT_FALSE(symbols.empty());
    size_t start = 0;
    while (start < symbols.size())
    {
        size_t end = symbols.find('\n', start);
        std::string line = symbols.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A last line without a newline moves start to the end of the text, which finishes the
        // loop.
        start = end == std::string::npos ? symbols.size() : end + 1;
        // The name follows the last space, so a line such as "0000000000001139 T
        // DllGetClassObject" yields DllGetClassObject.
        if (size_t space = line.rfind(' '); space != std::string::npos)
            names.insert(line.substr(space + 1));
    }
    // The set is compared whole, so an extra export fails as well as a missing one. The additional
    // parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                     "DllUnregisterServer"}),
              names);
    // The dynamic section names the libraries the module needs at load time, so a toolkit library
    // that is linked but hardly used is still found.
    const std::string needed = Shell("readelf -d '" + path + "'");
    EXPECT_NE(std::string::npos, needed.find("libQt5Gui"));
    EXPECT_EQ(std::string::npos, needed.find("Widgets"));
    EXPECT_EQ(std::string::npos, needed.find("libwx"));
    // Strings, arrays, VARIANTs and error objects come from the COM runtime its hosts link.
    EXPECT_NE(std::string::npos, needed.find("[libpwcom.so]"));
    const std::string taken = Shell("nm -D --undefined-only -C '" + path + "'");
    // With -C the C++ names are printed with their parameter lists, so the open bracket ends the
    // match at the full function name. SafeArrayCreate has none and therefore also accepts longer
    // names that begin with it.
    for (const char* function : {"SysAllocStringLen(", "SysFreeString(", "VariantClear(", "SafeArrayCreate",
                                 "SafeArrayDestroy(", "CoRegisterClassObject("})
        EXPECT_NE(std::string::npos, taken.find(function)) << function;
}

TEST(PixomerModule, GivesClassObjectsForItsFourClassesOnly)
{
    const struct
    {
        CLSID clsid;
        // CLSID_ImageCollection is a declared id, yet it must be refused just like the made-up one
        // in the last row; these tests get their collections from the SelectedImages property.
        HRESULT expected;
    } cases[] = {
        {CLSID_JvxImageComposite, S_OK},
        {CLSID_JvxImageCompositePropPage, S_OK},
        {CLSID_TextImageCtrl, S_OK},
        {CLSID_TextImagePropPage, S_OK},
        {CLSID_ImageCollection, CLASS_E_CLASSNOTAVAILABLE},
        {CLSID{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}}, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const auto& c : cases)
    {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(c.expected, Module::Get().GetClassObject(c.clsid, IClassFactory::iid,
                                                           factory.ReleaseAndGetVoidAddress()));
        // The pointer starts null in each pass, so this also catches a refusal that still writes
        // an object.
        EXPECT_EQ(c.expected == S_OK, factory != nullptr);
    }
}

TEST(PixomerModule, ObjectsAnswerTheirInterfacesAndRefuseAggregation)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, Module::Get().GetClassObject(CLSID_JvxImageComposite, IClassFactory::iid,
                                                 factory.ReleaseAndGetVoidAddress()));
    ComPtr<IUnknown> object;
    ComPtr<IUnknown> outer = Create(CLSID_TextImagePropPage);
    // Aggregation is requested with IUnknown, the interface COM requires for it, so the refusal
    // can only be about the outer object and not about the interface asked for.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              factory->CreateInstance(outer.Get(), IUnknown::iid, object.ReleaseAndGetVoidAddress()));
    ComPtr<DJvxImageComposite> primary;
    ASSERT_EQ(S_OK,
              factory->CreateInstance(nullptr, DJvxImageComposite::iid, primary.ReleaseAndGetVoidAddress()));
    EXPECT_TRUE(primary.As<IPixomerControl>());
    EXPECT_TRUE(primary.As<IOleCommandTarget>());
    // The IDispatch given by a query must be the one the primary interface derives from, so calls
    // through either pointer reach the same implementation.
    EXPECT_EQ(primary.As<IDispatch>().Get(), static_cast<IDispatch*>(primary.Get()));
    CLSID clsid{};
    primary.As<IPixomerControl>()->GetClassID(&clsid);
    EXPECT_EQ(CLSID_JvxImageComposite, clsid);
    DWORD status = 0;
    primary.As<IPixomerControl>()->GetMiscStatus(&status);
    // The status is a set of flags compared whole: 131473 is 0x20191, and one flag more or less
    // fails.
    EXPECT_EQ(131473u, status);

    ComPtr<IUnknown> text = Create(CLSID_TextImageCtrl);
    text.As<IPixomerControl>()->GetClassID(&clsid);
    EXPECT_EQ(CLSID_TextImageCtrl, clsid);
    ComPtr<IUnknown> page = Create(CLSID_TextImagePropPage);
    page.As<IPixomerPropertyPage>()->GetClassID(&clsid);
    EXPECT_EQ(CLSID_TextImagePropPage, clsid);
}

TEST(PixomerModule, CompositePropertiesByDispid)
{
    HostedControl host(CLSID_JvxImageComposite, 400, 400);
    IDispatch* d = host.dispatch.Get();
    InvokeResult r = GetProperty(d, composite::ShowAreaMarked);
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ(VT_BOOL, r.value.vt);
    EXPECT_EQ(VARIANT_TRUE, r.value.boolVal);
    EXPECT_EQ(VARIANT_TRUE, GetProperty(d, composite::ShowSelection).value.boolVal);
    EXPECT_EQ(0, GetProperty(d, composite::Mode).value.iVal);
    EXPECT_EQ(VT_EMPTY, GetProperty(d, composite::AreaMarked).value.vt);
    // With no image set, reading the property is an error and not a null result. HasImage in the
    // image control tests relies on this.
    r = GetProperty(d, composite::Image);
    EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
    EXPECT_EQ(E_POINTER, r.scode);
    r = GetProperty(d, composite::SelectedImages);
    ASSERT_EQ(VT_DISPATCH, r.value.vt);
    // An empty selection is still an object, with a count of 0. The variant r owns it, so the
    // pointer is good only until r is assigned again.
    EXPECT_EQ(0, CountOf(r.value.pdispVal));

    // Mode takes 0 and 1 only; other values are ignored without error.
    const struct
    {
        SHORT put;
        SHORT expected;
    } modes[] = {{1, 1}, {1, 1}, {2, 1}, {-1, 1}, {0, 0}};
    // The rows build on each other: 1 is set, 2 and -1 leave it at 1, and the final 0 shows that
    // the mode can still change after the ignored values.
    for (const auto& m : modes)
    {
        EXPECT_EQ(S_OK, PutProperty(d, composite::Mode, Variant(m.put)).hr);
        EXPECT_EQ(m.expected, GetProperty(d, composite::Mode).value.iVal);
    }
    EXPECT_EQ(S_OK, PutProperty(d, composite::ShowSelection, Variant(false)).hr);
    EXPECT_EQ(VARIANT_FALSE, GetProperty(d, composite::ShowSelection).value.boolVal);
    for (DISPID readOnly : {composite::AreaMarked, composite::SelectedImages})
    {
        // The member exists but cannot be written, so the refusal arrives as an exception with its
        // own scode. An unknown DISPID, as 99 below, fails directly with DISP_E_MEMBERNOTFOUND.
        r = PutProperty(d, readOnly, Variant(LONG(1)));
        EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
        EXPECT_EQ(CTL_E_SETNOTSUPPORTED, r.scode);
    }
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, GetProperty(d, 99).hr);
}

TEST(PixomerModule, NamesGiveTheTypeLibrarysDispids)
{
    HostedControl host(CLSID_JvxImageComposite, 100, 100);
    // The lower-case spelling checks that names are matched without regard to case. The strings
    // are not const because LPOLESTR points to writable characters.
    std::u16string member = u"addbackground", argument = u"Image";
    LPOLESTR names[] = {member.data(), argument.data()};
    DISPID ids[2] = {};
    EXPECT_EQ(S_OK, host.dispatch->GetIDsOfNames(GUID_NULL, names, 2, 0, ids));
    EXPECT_EQ(composite::AddBackground, ids[0]);
    // Names after the first are parameters of that member, numbered from 0. "Image" is therefore 0
    // here, its place in the argument list, and not 3, the DISPID of the property with that name.
    EXPECT_EQ(0, ids[1]);
    const struct
    {
        std::u16string name;
        // Written as plain numbers and not through the composite constants, so a changed constant
        // cannot change the expectation with it.
        DISPID id;
    } cases[] = {{u"ShowAreaMarked", 1},
                 {u"ShowSelection", 2},
                 {u"Image", 3},
                 {u"AreaMarked", 4},
                 {u"Mode", 5},
                 {u"SelectedImages", 6},
                 {u"RemoveBackgrounds", 7},
                 {u"RemoveForegrounds", 9},
                 {u"AddForeground", 10},
                 {u"ResetAreaMarked", 11}};
    for (const auto& c : cases)
    {
        std::u16string name = c.name;
        LPOLESTR one[] = {name.data()};
        DISPID id = 0;
        EXPECT_EQ(S_OK, host.dispatch->GetIDsOfNames(GUID_NULL, one, 1, 0, &id));
        EXPECT_EQ(c.id, id);
    }
    std::u16string unknown = u"Nothing";
    LPOLESTR bad[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, host.dispatch->GetIDsOfNames(GUID_NULL, bad, 1, 0, &id));
    // The id was 0 before the call, so this proves that the failed lookup writes the result as
    // well.
    EXPECT_EQ(DISPID_UNKNOWN, id);
}

TEST(PixomerModule, CanUnloadNowFollowsObjectsAndLocks)
{
    Module& module = Module::Get();
    // The module is shared by the whole test process, so an object leaked by an earlier test makes
    // this fail before the real checks start.
    ASSERT_EQ(S_OK, module.CanUnloadNow());
    ComPtr<IUnknown> control = Create(CLSID_JvxImageComposite);
    EXPECT_EQ(S_FALSE, module.CanUnloadNow());
    // Drops the last reference, which must destroy the control and its hold on the module at once.
    control = nullptr;
    EXPECT_EQ(S_OK, module.CanUnloadNow());

    ComPtr<IClassFactory> factory;
    module.GetClassObject(CLSID_TextImageCtrl, IClassFactory::iid, factory.ReleaseAndGetVoidAddress());
    factory->LockServer(TRUE);
    EXPECT_EQ(S_FALSE, module.CanUnloadNow());
    factory->LockServer(FALSE);
    // The factory is still referenced here, so a class object alone does not keep the module
    // loaded; only the lock did.
    EXPECT_EQ(S_OK, module.CanUnloadNow());

    // A collection keeps the module locked after its control is gone.
    control = Create(CLSID_JvxImageComposite);
    InvokeResult selection = GetProperty(control.As<IDispatch>().Get(), composite::SelectedImages);
    control = nullptr;
    EXPECT_EQ(S_FALSE, module.CanUnloadNow());
    // The collection must also stay usable without its control, not merely keep the module in
    // memory.
    EXPECT_EQ(0, CountOf(selection.value.pdispVal));
    // Clearing the variant releases the last reference to the collection, and the module becomes
    // free to unload.
    selection.value.Clear();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}
} // namespace pixomer::test
