// Registry keys over the application's store.
#include "shared/foundation/RegKey.h"

#include "platform/win/RegistryStore.h"

#include <vector>

// Holds a key as the store's address and the key's name, and looks a value up in the store at each
// read. The store must therefore outlive the open key. Open drops the old key before testing the
// new one, and QueryString works only after an Open that succeeded.
LONG RegKey::Open(const RegistryStore& store, const QString& subkey)
{
    Close();
    std::u16string key = subkey.toStdU16String();
    if (!store.KeyExists(key))
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    m_store = &store;
    m_key = std::move(key);
    return static_cast<LONG>(ERROR_SUCCESS);
}

void RegKey::Close()
{
    m_store = nullptr;
    m_key.clear();
}

LONG RegKey::QueryString(const QString& name, QString& text) const
{
    if (!m_store)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    LONG result = m_store->QueryValue(m_key, name.toStdU16String(), type, data);
    if (result != static_cast<LONG>(ERROR_SUCCESS))
        return result;
    // Empty data passes this test and gives an empty text.
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || data.size() % 2 != 0)
        return static_cast<LONG>(ERROR_INVALID_DATA);
    std::u16string units(data.size() / 2, u'\0');
    // The low byte comes first whatever the machine's byte order: 41 00 is "A".
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (!units.empty() && units.back() == u'\0')
        units.pop_back();
    text = QString::fromStdU16String(units);
    return static_cast<LONG>(ERROR_SUCCESS);
}
