// The settings profile that the import and export modules read and write.
#include "plenwick/exchange/ExchangeProfile.h"

#include "platform/win/RegistryStore.h"
#include "shared/settings/RegistryProfile.h"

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
    static RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
    return profile;
}

void SetExchangeProfile(SettingsProfile* profile)
{
    Override() = profile;
}
