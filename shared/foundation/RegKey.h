// RegKey: one open key of the application's registry store, and the reading of text values
// with the checks the registry's text types need.
#pragma once

#include "platform/win/HResult.h"

#include <QString>

class RegistryStore;

/// Keys live in a RegistryStore (the per-user store of one application); there is no class
/// registry on this system, so keys outside a store are never found.
class RegKey
{
public:
    RegKey() = default;

    /// Closes the key held, then opens `subkey` of `store` ("General\Details"). ERROR_SUCCESS,
    /// or ERROR_FILE_NOT_FOUND when the key does not exist (nothing is held then).
    LONG Open(const RegistryStore& store, const QString& subkey);
    /// Closes the key held.
    void Close();
    bool IsOpen() const { return m_store != nullptr; }

    /// Reads the value `name` (empty: the default value) as text. Only REG_SZ and REG_EXPAND_SZ
    /// values of an even byte count are text; one terminating NUL is dropped. Another type or an
    /// odd size gives ERROR_INVALID_DATA; a missing value ERROR_FILE_NOT_FOUND; no open key
    /// ERROR_INVALID_HANDLE. `text` changes only on success.
    LONG QueryString(const QString& name, QString& text) const;

private:
    const RegistryStore* m_store = nullptr;
    std::u16string m_key;
};
