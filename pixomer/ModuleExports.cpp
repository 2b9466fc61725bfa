// The four exports of libpixomer.so, with C linkage; the linker's version script
// (pixomer.map) keeps every other symbol inside the module.
#include "pixomer/Module.h"

extern "C"
{
    __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
    {
        return pixomer::ModuleCanUnloadNow();
    }
    __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                     void** object)
    {
        return pixomer::ModuleGetClassObject(clsid, riid, object);
    }
    __attribute__((visibility("default"))) HRESULT DllRegisterServer()
    {
        return pixomer::ModuleRegisterServer();
    }
    __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
    {
        return pixomer::ModuleUnregisterServer();
    }
}
