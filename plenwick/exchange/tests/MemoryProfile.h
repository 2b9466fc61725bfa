// A settings profile in memory for the tests: values by section and entry.
#pragma once

#include "shared/settings/SettingsProfile.h"

#include <QVariant>

#include <map>
#include <utility>

class MemoryProfile : public SettingsProfile
{
public:
    // A value stored under another type counts as absent: an entry written as a string gives the
    // default here, even if its text is a number.
    int GetProfileInt(const QString& s, const QString& e, int def) override
    {
        const auto it = values.find({s, e});
        return it != values.end() && it->second.type() == QVariant::Int ? it->second.toInt() : def;
    }
    QString GetProfileString(const QString& s, const QString& e, const QString& def) override
    {
        const auto it = values.find({s, e});
        return it != values.end() && it->second.type() == QVariant::String ? it->second.toString() : def;
    }
    // Binary values are not kept. Reading clears the caller's bytes and returns false, and writing
    // is refused, so callers take their path for a missing value.
    bool GetProfileBinary(const QString&, const QString&, QByteArray& bytes) override
    {
        bytes.clear();
        return false;
    }
    bool WriteProfileInt(const QString& s, const QString& e, int value) override
    {
        values[{s, e}] = value;
        return true;
    }
    bool WriteProfileString(const QString& s, const QString& e, const QString& value) override
    {
        values[{s, e}] = value;
        return true;
    }
    bool WriteProfileBinary(const QString&, const QString&, const QByteArray&) override { return false; }
    bool DeleteProfileValue(const QString& s, const QString& e) override
    {
        // Deleting an entry that doesn't exist succeeds as well.
        values.erase({s, e});
        return true;
    }
    // Looks at presence only, whatever the type, so a test can tell a written entry from a
    // returned default.
    bool Has(const QString& s, const QString& e) const { return values.count({s, e}) > 0; }

    // Section and entry names are matched with regard to case, as QString compares them.
    std::map<std::pair<QString, QString>, QVariant> values;
};
