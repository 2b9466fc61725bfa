// The module's registration in the class registry file that stands in for the system registry:
// one file per user ("Classes.conf" in the user's settings folder, or in the folder the
// environment names), kept private (mode 0600 in a 0700 folder) because hosts load the module
// it names. The type library's entries, a control class's entries (the standard form of an
// ActiveX control) and a property page's entries are written and removed here.
#pragma once

#include "platform/win/RegistryStore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace pixomer
{
struct TypeLibrary;

/// The folder of the class registry file.
std::filesystem::path ClassRegistryFolder();

/// Opens the class registry file for a change. Refused (null, with the reason logged) when the
/// folder or the file exists but belongs to another user, may be written by others or is no plain
/// folder or file, so that no one else can choose the code a host loads.
std::unique_ptr<RegistryStore> OpenClassRegistry();

/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::u16string GuidText(const GUID& guid);

/// Writes the type library's entries (TypeLib and its interfaces) for the module file.
bool RegisterTypeLibrary(RegistryStore& store, const TypeLibrary& library,
                         const std::filesystem::path& module);
/// Removes the entries of the type library of that id and version (locale 0).
bool UnregisterTypeLibrary(RegistryStore& store, const GUID& libid, WORD major, WORD minor);

/// What a control class registers.
struct ControlClassEntry
{
    CLSID clsid;
    const char16_t* progId;
    UINT userTypeNameId;
    UINT toolboxBitmapId;
    DWORD miscStatus;
    GUID libid;
    WORD major;
    WORD minor;
};
/// Registers (or removes, with its ProgID) a control class; false when the file cannot be
/// written or the module path is not absolute.
bool RegisterControlClass(RegistryStore& store, const ControlClassEntry& entry,
                          const std::filesystem::path& module, bool reg);
/// Registers (or removes) a property page class: its class id, user type name and server path.
bool RegisterPropertyPageClass(RegistryStore& store, const CLSID& clsid, UINT userTypeNameId,
                               const std::filesystem::path& module, bool reg);

/// The module's string table.
std::u16string LoadModuleString(UINT id);
} // namespace pixomer
