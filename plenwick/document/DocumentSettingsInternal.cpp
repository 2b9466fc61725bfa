// Program settings for the document layer: the sections of the program's registry store.
#include "plenwick/document/DocumentSettingsInternal.h"

#include "platform/win/RegistryStore.h"

#include <memory>
#include <vector>

namespace
{
// Passes the document layer's settings calls on to a registry store, converting Qt texts to UTF-16
// on the way in and back on the way out. Which store is used hangs on one shared pointer: while
// SetStoreFolder has filled it, reads and writes go to that private store, otherwise to the
// program's own.
std::unique_ptr<RegistryStore>& PrivateStore()
{
    static std::unique_ptr<RegistryStore> store;
    return store;
}

// The choice is made anew on each call, so a switch by SetStoreFolder counts from the next read or
// write. A reference to the private store dies with the next switch: use it at once, never keep
// it.
RegistryStore& Store()
{
    if (PrivateStore())
        return *PrivateStore();
    return RegistryStore::ForApplication(u"Plenwick");
}

std::u16string Wide(const QString& text)
{
    return text.toStdU16String();
}
} // namespace

void doc_settings::SetStoreFolder(const QString& folder)
{
    if (folder.isEmpty())
        PrivateStore().reset();
    else
        PrivateStore() = std::make_unique<RegistryStore>(u"Plenwick", folder.toStdString());
}

QByteArray doc_settings::GetBinary(const QString& section, const QString& entry)
{
    std::vector<BYTE> data;
    if (!Store().GetProfileBinary(Wide(section), Wide(entry), data))
        return {};
    // The bytes are copied into the array, as the vector ends with this call.
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
}

void doc_settings::SetBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    Store().WriteProfileBinary(Wide(section), Wide(entry), value.constData(),
                               static_cast<size_t>(value.size()));
}

QString doc_settings::GetString(const QString& section, const QString& entry, const QString& fallback)
{
    return QString::fromStdU16String(Store().GetProfileString(Wide(section), Wide(entry), Wide(fallback)));
}

void doc_settings::SetString(const QString& section, const QString& entry, const QString& value)
{
    Store().WriteProfileString(Wide(section), Wide(entry), Wide(value));
}

int doc_settings::GetInt(const QString& section, const QString& entry, int fallback)
{
    return static_cast<int>(Store().GetProfileInt(Wide(section), Wide(entry), fallback));
}

void doc_settings::SetInt(const QString& section, const QString& entry, int value)
{
    Store().WriteProfileInt(Wide(section), Wide(entry), value);
}
