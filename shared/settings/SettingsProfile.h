// SettingsProfile: the application's registry profile as the settings read and write it
// (values under Software\Corvane\<application>\<section>).
#pragma once

#include <QByteArray>
#include <QString>

/// Missing values give the caller's default; write failures return false and are otherwise
/// silent, as the profile functions of the platform are.
class SettingsProfile
{
public:
    virtual ~SettingsProfile() = default;

    /// The integer value; `def` when missing or not an integer.
    virtual int GetProfileInt(const QString& section, const QString& entry, int def) = 0;
    /// The string value; `def` when missing or not a string.
    virtual QString GetProfileString(const QString& section, const QString& entry, const QString& def) = 0;
    /// The binary value; false (and `bytes` emptied) when missing or not binary.
    virtual bool GetProfileBinary(const QString& section, const QString& entry, QByteArray& bytes) = 0;

    virtual bool WriteProfileInt(const QString& section, const QString& entry, int value) = 0;
    virtual bool WriteProfileString(const QString& section, const QString& entry, const QString& value) = 0;
    virtual bool WriteProfileBinary(const QString& section, const QString& entry,
                                    const QByteArray& bytes) = 0;
    /// Removes the value; true when it is gone (also when it was not there).
    virtual bool DeleteProfileValue(const QString& section, const QString& entry) = 0;
};
