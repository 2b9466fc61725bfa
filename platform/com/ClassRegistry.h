// Object creation by class id: a process-wide registry of the classes the program's libraries
// provide (the imaging engine registers its classes here), CoCreateInstance over it, and
// IClassFactory for class objects.
#pragma once

#include "platform/com/Unknown.h"

#include <functional>

// Class contexts (documented values); every registered class is in-process, so any context that
// includes CLSCTX_INPROC_SERVER or CLSCTX_INPROC_HANDLER finds it.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

struct IClassFactory : IUnknown
{
    PW_INTERFACE(IUnknown, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
    /// A new object answering `riid`; CLASS_E_NOAGGREGATION for a non-null `outer`.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IClassFactory = IClassFactory::iid;

/// Makes a new object of a class and gives its `riid` interface in `*object` (with one
/// reference), or fails with its HRESULT (E_NOINTERFACE when the object lacks `riid`) and leaves
/// `*object` null.
using CreateInstanceFunction = std::function<HRESULT(REFIID riid, void** object)>;

/// Registers `create` as the way to make objects of `clsid` until CoRevokeClassObject(`*cookie`).
/// A class registered twice is made by the later registration until it is revoked.
/// E_INVALIDARG for an empty function or a null cookie.
HRESULT CoRegisterClassObject(REFCLSID clsid, CreateInstanceFunction create, DWORD* cookie);
/// Registers a class object's CreateInstance (the registry keeps a reference to it).
HRESULT CoRegisterClassObject(REFCLSID clsid, IClassFactory* factory, DWORD* cookie);
/// Removes a registration; E_INVALIDARG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD cookie);

/// A new object of `clsid` for `riid`: REGDB_E_CLASSNOTREG when the class is not registered or
/// `context` has no in-process part, CLASS_E_NOAGGREGATION for a non-null `outer`, E_POINTER for
/// a null `object`; otherwise what the class's creation gives. `*object` is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
/// Puts a running object into its running state: every object is in-process and already runs,
/// so S_OK for any object, E_INVALIDARG for null.
HRESULT OleRun(IUnknown* object);
