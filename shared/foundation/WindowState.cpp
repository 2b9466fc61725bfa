// Load and save of the main window's state in the application's profile.
#include "shared/foundation/WindowState.h"

#include "platform/win/RegistryStore.h"

#include <vector>

namespace
{
// Moves the main window's placement bytes and last mode between a WindowState and one section of
// the profile, which Load and Save must both name alike.
const std::u16string kSection = u"Window State";
} // namespace

void WindowState::Load(const RegistryStore& profile)
{
    std::vector<BYTE> bytes;
    found = profile.GetProfileBinary(kSection, u"MainPlacement", bytes) && !bytes.empty();
    placement = found
                    ? QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()))
                    : QByteArray();
    // Passing the current `lastMode` as default keeps it when nothing is stored.
    lastMode = static_cast<int>(profile.GetProfileInt(kSection, u"LastMode", lastMode));
}

void WindowState::Save(RegistryStore& profile) const
{
    profile.WriteProfileBinary(kSection, u"MainPlacement", placement.constData(),
                               static_cast<size_t>(placement.size()));
    // Skipping 0 leaves an earlier stored mode in place, so a later Load can still return it.
    if (lastMode != 0)
        profile.WriteProfileInt(kSection, u"LastMode", lastMode);
}
