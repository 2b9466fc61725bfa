// The module's type library (its resource TYPELIB 1): the library's identity and its eleven
// types with their members, dispatch ids and types, from which the controls' and the
// collection's GetIDsOfNames answer and the registration writes the library's entries.
#pragma once

#include "platform/com/Dispatch.h"

#include <string>
#include <vector>

namespace pixomer
{
enum class TypeKind
{
    DispatchInterface,
    DualInterface,
    CoClass,
    Enumeration,
};

enum class MemberKind
{
    Property,         ///< read and write
    ReadOnlyProperty, ///< get only
    Method,
};

// Type flags with their documented values.
constexpr DWORD TYPEFLAG_FCANCREATE = 0x2;
constexpr DWORD TYPEFLAG_FHIDDEN = 0x10;
constexpr DWORD TYPEFLAG_FCONTROL = 0x20;
constexpr DWORD TYPEFLAG_FDUAL = 0x40;
constexpr DWORD TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr DWORD TYPEFLAG_FDISPATCHABLE = 0x1000;
constexpr DWORD LIBFLAG_FCONTROL = 0x2;

struct TypeParam
{
    std::u16string name;
    VARTYPE type = VT_EMPTY;
};

struct TypeMember
{
    std::u16string name;
    DISPID id = 0;
    MemberKind kind = MemberKind::Method;
    /// The declared type (of a property, or a method's result; VT_EMPTY: none).
    VARTYPE type = VT_EMPTY;
    std::vector<TypeParam> params;
    bool restricted = false;
};

struct TypeEntry
{
    std::u16string name;
    TypeKind kind = TypeKind::DispatchInterface;
    GUID guid{};
    DWORD flags = 0;
    std::u16string help;
    /// Interfaces: the base's name ("IDispatch" ...).
    std::u16string base;
    std::vector<TypeMember> members;
    /// Coclasses: the default interface and the default source interface (GUID_NULL: none).
    GUID defaultInterface{};
    GUID defaultSource{};
    /// Enumerations.
    std::vector<std::pair<std::u16string, LONG>> constants;

    /// The member of a name (case-insensitive), or null.
    const TypeMember* FindMember(std::u16string_view name) const;
    const TypeMember* FindMember(DISPID id) const;
};

struct TypeLibrary
{
    std::u16string name;
    GUID libid{};
    WORD majorVersion = 0;
    WORD minorVersion = 0;
    LCID lcid = 0;
    DWORD flags = 0;
    std::u16string helpString;
    std::u16string helpFile;
    GUID importedLibrary{};
    std::u16string importedFile;
    WORD importedMajor = 0;
    WORD importedMinor = 0;
    std::vector<TypeEntry> types;

    const TypeEntry* Find(const GUID& guid) const;
    const TypeEntry* Find(std::u16string_view name) const;
};

/// The type library stored in the module.
const TypeLibrary& ModuleTypeLibrary();

/// GetIDsOfNames over a type's members: the member's id first, then each argument name's
/// position; DISP_E_UNKNOWNNAME (unknown ids DISPID_UNKNOWN) when a name is not found.
HRESULT IdsOfNames(const TypeEntry& type, LPOLESTR* names, UINT count, DISPID* ids);
} // namespace pixomer
