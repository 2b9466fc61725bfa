// RegistryProfile: the settings profile over the application's registry store.
#pragma once

#include "shared/settings/SettingsProfile.h"

// A forward declaration is enough for the reference below and keeps the platform header out of the
// files that include this one.
class RegistryStore;

// Keeps no values of its own: calls go straight to the store, so a change made there by others is
// visible at the next read.
class RegistryProfile : public SettingsProfile
{
public:
    /// The store stays the caller's and must outlive the profile.
    explicit RegistryProfile(RegistryStore& store) : m_store(store) {}

    int GetProfileInt(const QString& section, const QString& entry, int def) override;
    QString GetProfileString(const QString& section, const QString& entry, const QString& def) override;
    // Overwrites bytes even when it returns false.
    bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& bytes) override;
    bool WriteProfileInt(const QString& section, const QString& entry, int value) override;
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value) override;
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& bytes) override;
    // Also true when there was no such value.
    bool DeleteProfileValue(const QString& section, const QString& entry) override;

private:
    // Not owned; being a reference, it cannot be pointed at another store later.
    RegistryStore& m_store;
};
