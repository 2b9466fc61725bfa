// SharpenValues: whether and how strongly a bitmap is sharpened, with its Archive and
// registry forms.
#pragma once

#include <QString>

#include <cstdint>

class Archive;
class RegistryStore;

class SharpenValues
{
public:
    bool on = false;
    int16_t kernel = 3;     // kernel size: 3, 5 or 7
    int16_t strength = 100; // strength handed to the engine

    /// Reads the marker 42, schema (high byte 1), on, kernel and strength, taken as they are.
    /// Throws Archive::BadSchema for another marker or schema, Archive::EndOfFile when short.
    void Read(Archive& ar);
    /// Writes marker 42, schema 0x0100, on (0 or 1), kernel, strength.
    void Write(Archive& ar) const;

    /// Reads "On" (default 0), "Kernel" (default 3; not 3, 5 or 7 becomes 3) and "Strength"
    /// (default 50) of the profile section.
    void Load(RegistryStore& profile, const QString& section);
    /// Writes the three integers to the profile section.
    void Save(RegistryStore& profile, const QString& section) const;

    friend bool operator==(const SharpenValues&, const SharpenValues&) = default;
};

/// "Sharpen" + "\" + the owner's section.
QString SharpenValuesSection(const QString& ownerSection);
/// SharpenValues::Load of the owner's sharpen section.
void LoadSharpenValues(RegistryStore& profile, const QString& ownerSection, SharpenValues& values);
/// SharpenValues::Save to the owner's sharpen section.
void SaveSharpenValues(RegistryStore& profile, const QString& ownerSection, const SharpenValues& values);
