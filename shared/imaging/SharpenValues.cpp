// SharpenValues: Archive and registry forms.
#include "shared/imaging/SharpenValues.h"

#include "platform/win/RegistryStore.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"

// Moves the sharpening switch, kernel and strength to and from an archive and the registry.
// Archive values are taken as they stand, while a kernel from the registry is forced to 3, 5 or 7.
// Reading an archive fills locals before assigning, so a short stream leaves the object as it was.
void SharpenValues::Read(Archive& ar)
{
    BYTE marker = 0;
    ar.ReadValue(marker);
    if (marker != 42)
        throw Archive::BadSchema(__FILE__, __LINE__);
    ReadKnownSchema(ar, __FILE__, __LINE__);
    BYTE isOn = 0;
    int16_t k = 0, s = 0;
    ar.ReadValue(isOn);
    ar.ReadValue(k);
    ar.ReadValue(s);
    on = isOn != 0;
    kernel = k;
    strength = s;
}

// The order and widths must match Read: one byte for the switch, then two 16-bit values.
void SharpenValues::Write(Archive& ar) const
{
    ar.WriteValue(BYTE{42});
    ar.WriteSchema(0x0100);
    ar.WriteValue(BYTE{on ? BYTE{1} : BYTE{0}});
    ar.WriteValue(kernel);
    ar.WriteValue(strength);
}

// Loading and saving by owner both build the section name here, which keeps them on the same key.
QString SharpenValuesSection(const QString& ownerSection)
{
    return QStringLiteral("Sharpen\\") + ownerSection;
}

namespace
{
std::u16string Wide(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
} // namespace

void SharpenValues::Load(RegistryStore& profile, const QString& section)
{
    const std::u16string key = Wide(section);
    on = profile.GetProfileInt(key, u"On", 0) != 0;
    const int k = static_cast<int>(profile.GetProfileInt(key, u"Kernel", 3));
    // Tested as an int before narrowing: 65541 would become 5 in 16 bits and pass, but here it
    // gives 3.
    kernel = static_cast<int16_t>(k == 3 || k == 5 || k == 7 ? k : 3);
    // A missing value gives 50, not the member's initial 100, so loading from an empty section
    // changes a new object.
    strength = static_cast<int16_t>(profile.GetProfileInt(key, u"Strength", 50));
}

void SharpenValues::Save(RegistryStore& profile, const QString& section) const
{
    const std::u16string key = Wide(section);
    profile.WriteProfileInt(key, u"On", on ? 1 : 0);
    profile.WriteProfileInt(key, u"Kernel", kernel);
    profile.WriteProfileInt(key, u"Strength", strength);
}

void LoadSharpenValues(RegistryStore& profile, const QString& ownerSection, SharpenValues& values)
{
    values.Load(profile, SharpenValuesSection(ownerSection));
}

void SaveSharpenValues(RegistryStore& profile, const QString& ownerSection, const SharpenValues& values)
{
    values.Save(profile, SharpenValuesSection(ownerSection));
}
