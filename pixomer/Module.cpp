/*
 * Hands out the module's class objects and registers or removes its classes. A static table ties
 * each class id to a function that makes an object and to one that handles its registration;
 * lookup, registration and unregistration all walk that table. A client gets a factory from
 * ModuleGetClassObject, and the factory's CreateInstance starts the engine before it makes the
 * object. Factories are static, so holding one does not touch the module's lock; LockServer does.
 */
#include "pixomer/Module.h"

#include "pixomer/CompositeCtrl.h"
#include "pixomer/PixomerLogInternal.h"
#include "pixomer/PropertyPages.h"
#include "pixomer/Registration.h"
#include "pixomer/TextImageCtrl.h"
#include "pixomer/TypeLibrary.h"
#include "platform/com/ClassRegistry.h"
#include "platform/engine/Engine.h"

#include <mutex>

namespace pixomer
{
namespace
{
using CreateFunction = ComPtr<IUnknown> (*)();
using RegisterFunction = bool (*)(RegistryStore& store, const std::filesystem::path& module, bool reg);

/// The module's engine classes, registered before the first object is made.
void StartEngine()
{
    // Concurrent first calls wait here until one of them has finished registering. If that one
    // throws, the flag stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] { jvxImage::RegisterEngineClasses(); });
}

/// A class object: static, never deleted; it makes new objects of its class on request.
class CClassFactory final : public IClassFactory
{
public:
    // Being constexpr, it lets g_factories be initialised without running code at load time, so
    // the table is ready before dynamic initialisers run.
    constexpr CClassFactory(const CLSID& clsid, CreateFunction create, RegisterFunction reg)
        : m_clsid(clsid), m_create(create), m_register(reg)
    {
    }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (riid != IUnknown::iid && riid != IClassFactory::iid)
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        // No AddRef is needed before returning: the object is static and its reference counts are
        // fixed values.
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return Guarded(
            [&]
            {
                StartEngine();
                // This pointer keeps the object alive during the query. If riid is not supported,
                // a property page's count falls from 1 back to 0 on return and the page deletes
                // itself.
                ComPtr<IUnknown> created = m_create();
                return created->QueryInterface(riid, object);
            });
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            CPixomerModule::Instance().Lock();
        else
            CPixomerModule::Instance().Unlock();
        return S_OK;
    }
    const CLSID& ClassId() const { return m_clsid; }
    bool Register(RegistryStore& store, const std::filesystem::path& module, bool reg) const
    {
        return m_register(store, module, reg);
    }

private:
    CLSID m_clsid;
    CreateFunction m_create;
    RegisterFunction m_register;
};

// The same entry serves both directions, with reg true to register and false to unregister, so the
// two cannot drift apart.
bool RegisterComposite(RegistryStore& store, const std::filesystem::path& module, bool reg)
{
    return RegisterControlClass(store,
                                ControlClassEntry{CLSID_JvxImageComposite, u"Corvane.ImageCompositeCtl", 1,
                                                  200, 0x20191, LIBID_Pixomer, 1, 0},
                                module, reg);
}

bool RegisterCompositePage(RegistryStore& store, const std::filesystem::path& module, bool reg)
{
    return RegisterPropertyPageClass(store, CLSID_JvxImageCompositePropPage, 2, module, reg);
}

bool RegisterTextImage(RegistryStore& store, const std::filesystem::path& module, bool reg)
{
    return RegisterControlClass(store,
                                ControlClassEntry{CLSID_TextImageCtrl, u"Corvane.TextImageCtrl2", 3, 201,
                                                  0x20191, LIBID_Pixomer, 1, 0},
                                module, reg);
}

bool RegisterTextImagePage(RegistryStore& store, const std::filesystem::path& module, bool reg)
{
    return RegisterPropertyPageClass(store, CLSID_TextImagePropPage, 4, module, reg);
}

// Registration and unregistration take the entries in this order and stop at the first failure.
CClassFactory g_factories[] = {
    {CLSID_JvxImageComposite, &CJvxImageCompositeCtrl::Create, &RegisterComposite},
    {CLSID_JvxImageCompositePropPage, &CreateCompositePropPage, &RegisterCompositePage},
    {CLSID_TextImageCtrl, &CJvxTextImageCtrl::Create, &RegisterTextImage},
    {CLSID_TextImagePropPage, &CreateTextImagePropPage, &RegisterTextImagePage},
};
} // namespace

// S_FALSE is also a success code, so a caller has to compare with S_OK instead of testing for
// failure.
HRESULT ModuleCanUnloadNow()
{
    return CPixomerModule::Instance().CanUnload() ? S_OK : S_FALSE;
}

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (CClassFactory& factory : g_factories)
        if (factory.ClassId() == clsid)
            return factory.QueryInterface(riid, object);
    // Reached for an id without a table entry, such as CLSID_ImageCollection. A known class asked
    // for a wrong interface returns E_NOINTERFACE from its factory instead.
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ModuleRegisterServer()
{
    return Guarded(
        []
        {
            const std::filesystem::path module = CPixomerModule::ModulePath();
            std::unique_ptr<RegistryStore> store = OpenClassRegistry();
            // A store that cannot be opened gives the same error code as a type library that
            // cannot be registered.
            if (!store || !RegisterTypeLibrary(*store, ModuleTypeLibrary(), module))
                return SELFREG_E_TYPELIB;
            // A failure ends the loop without undoing the type library or the classes already
            // registered.
            for (const CClassFactory& factory : g_factories)
                if (!factory.Register(*store, module, true))
                    return SELFREG_E_CLASS;
            return S_OK;
        });
}

HRESULT ModuleUnregisterServer()
{
    return Guarded(
        []
        {
            // The library is removed by id and version, not by path; the path below only fills the
            // parameter that the class functions share with registration.
            const TypeLibrary& library = ModuleTypeLibrary();
            std::unique_ptr<RegistryStore> store = OpenClassRegistry();
            if (!store ||
                !UnregisterTypeLibrary(*store, library.libid, library.majorVersion, library.minorVersion))
                return SELFREG_E_TYPELIB;
            const std::filesystem::path module = CPixomerModule::ModulePath();
            for (const CClassFactory& factory : g_factories)
                if (!factory.Register(*store, module, false))
                    return SELFREG_E_CLASS;
            return S_OK;
        });
}
} // namespace pixomer
