// RegistryProfile: QString sections and entries over the registry store's UTF-16 keys.
#include "shared/settings/RegistryProfile.h"

#include "platform/win/HResult.h"
#include "platform/win/RegistryStore.h"

namespace
{
// The length is passed along, so a zero character inside the string does not cut it short.
std::u16string Wide(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
QString Narrow(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<int>(s.size()));
}
} // namespace

int RegistryProfile::GetProfileInt(const QString& section, const QString& entry, int def)
{
    // The cast makes the result signed again, so a negative number such as -3 keeps its sign.
    return static_cast<int>(m_store.GetProfileInt(Wide(section), Wide(entry), def));
}

QString RegistryProfile::GetProfileString(const QString& section, const QString& entry, const QString& def)
{
    return Narrow(m_store.GetProfileString(Wide(section), Wide(entry), Wide(def)));
}

// Replaces bytes whatever the outcome, so a caller that wants to keep its old content must look at
// the result first. The QByteArray makes its own copy, since data ends with this call.
bool RegistryProfile::GetProfileBinary(const QString& section, const QString& entry, QByteArray& bytes)
{
    std::vector<BYTE> data;
    const bool ok = m_store.GetProfileBinary(Wide(section), Wide(entry), data);
    bytes = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
    return ok;
}

bool RegistryProfile::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return m_store.WriteProfileInt(Wide(section), Wide(entry), value);
}

bool RegistryProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return m_store.WriteProfileString(Wide(section), Wide(entry), Wide(value));
}

bool RegistryProfile::WriteProfileBinary(const QString& section, const QString& entry,
                                         const QByteArray& bytes)
{
    // The size goes along with the pointer, so zero bytes inside the data are stored like others.
    return m_store.WriteProfileBinary(Wide(section), Wide(entry), bytes.constData(),
                                      static_cast<size_t>(bytes.size()));
}

// Succeeds when the value is gone afterwards, whether it was deleted now or never existed; any
// other error code gives false. Callers can therefore delete twice without a special case.
bool RegistryProfile::DeleteProfileValue(const QString& section, const QString& entry)
{
    const LONG result = m_store.DeleteValue(Wide(section), Wide(entry));
    return result == static_cast<LONG>(ERROR_SUCCESS) || result == static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}
