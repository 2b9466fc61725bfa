// The settings profile that the import and export modules read and write.
#include "plenwick/exchange/ExchangeProfile.h"

#include "platform/win/RegistryStore.h"
#include "shared/settings/RegistryProfile.h"

#include <memory>

namespace
{
SettingsProfile*& Override()
{
    static SettingsProfile* profile = nullptr;
    return profile;
}
} // namespace

SettingsProfile& ExchangeProfile()
{
    if (Override())
        return *Override();
    // The application's store of the present settings folder (a test may move it).
    RegistryStore& store = RegistryStore::ForApplication(u"Plenwick");
    static std::unique_ptr<RegistryProfile> profile;
    static RegistryStore* bound = nullptr;
    if (!profile || bound != &store)
    {
        profile = std::make_unique<RegistryProfile>(store);
        bound = &store;
    }
    return *profile;
}

void SetExchangeProfile(SettingsProfile* profile)
{
    Override() = profile;
}
