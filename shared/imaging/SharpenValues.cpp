// SharpenValues: Archive and registry forms.
#include "shared/imaging/SharpenValues.h"

#include "shared/foundation/Archive.h"

void SharpenValues::Read(Archive& ar)
{
    BYTE marker = 0;
    ar.ReadValue(marker);
    if (marker != 42)
        throw Archive::BadSchema(__FILE__, __LINE__);
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema(__FILE__, __LINE__);
    BYTE isOn = 0;
    int16_t k = 0, s = 0;
    ar.ReadValue(isOn);
    ar.ReadValue(k);
    ar.ReadValue(s);
    on = isOn != 0;
    kernel = k;
    strength = s;
}

void SharpenValues::Write(Archive& ar) const
{
    ar.WriteValue(BYTE{42});
    ar.WriteSchema(0x0100);
    ar.WriteValue(BYTE{on ? BYTE{1} : BYTE{0}});
    ar.WriteValue(kernel);
    ar.WriteValue(strength);
}

QString SharpenValuesSection(const QString& ownerSection)
{
    return QStringLiteral("Sharpen\\") + ownerSection;
}
