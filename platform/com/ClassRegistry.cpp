// The process's class registry.
#include "platform/com/ClassRegistry.h"

#include <mutex>
#include <vector>

namespace
{
// Makes objects by class id from one mutex-guarded list that the whole process shares.
// Registration appends a creation function under a fresh cookie, revocation removes the entry with
// that cookie, and CoCreateInstance picks the newest entry for the class and calls its function.
// Creation functions run and are released with the mutex free, because they are foreign code that
// may call back into the registry.
struct Registration
{
    CLSID clsid;
    CreateInstanceFunction create;
    DWORD cookie;
};

struct Registry
{
    std::mutex mutex;
    std::vector<Registration> classes;
    DWORD nextCookie = 1;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}
} // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, CreateInstanceFunction create, DWORD* cookie)
{
    if (!create || !cookie)
        return E_INVALIDARG;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    *cookie = registry.nextCookie++;
    registry.classes.push_back({clsid, std::move(create), *cookie});
    return S_OK;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IClassFactory* factory, DWORD* cookie)
{
    if (!factory)
        return E_INVALIDARG;
    // The lambda copies this pointer, so the factory stays referenced until the registration is
    // revoked and the last copy of the function is gone.
    ComPtr<IClassFactory> held(factory);
    return CoRegisterClassObject(
        clsid, [held](REFIID riid, void** object) { return held->CreateInstance(nullptr, riid, object); },
        cookie);
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    Registry& registry = TheRegistry();
    // Locals are destroyed in reverse order, so declaring this before the lock makes the mutex
    // unlock first.
    CreateInstanceFunction removed; // released outside the lock
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.classes.begin(); it != registry.classes.end(); ++it)
        if (it->cookie == cookie)
        {
            removed = std::move(it->create);
            registry.classes.erase(it);
            return S_OK;
        }
    return E_INVALIDARG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)))
        return REGDB_E_CLASSNOTREG;
    CreateInstanceFunction create;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // Searching from the back lets a later registration hide an earlier one, which is found
        // again once the later is revoked.
        for (auto it = registry.classes.rbegin(); it != registry.classes.rend(); ++it)
            if (it->clsid == clsid)
            {
                // A copy, so a revocation on another thread cannot destroy the function while it
                // runs below.
                create = it->create;
                break;
            }
    }
    if (!create)
        return REGDB_E_CLASSNOTREG;
    return create(riid, object);
}

HRESULT OleRun(IUnknown* object)
{
    return object ? S_OK : E_INVALIDARG;
}
