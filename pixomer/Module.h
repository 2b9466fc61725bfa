// The module's four entry points, behind the exports of libpixomer.so (ModuleExports.cpp): the
// class objects of the two controls and their property pages, the unload check and the
// self-registration that registers the type library and then calls each class's own.
#pragma once

#include "platform/win/HResult.h"
#include "platform/win/Types.h"

namespace pixomer
{
HRESULT ModuleCanUnloadNow();
HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT ModuleRegisterServer();
HRESULT ModuleUnregisterServer();
} // namespace pixomer
