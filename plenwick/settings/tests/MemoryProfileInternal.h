// MemoryProfile: a typed in-memory profile for the tests, recording every value it holds.
#pragma once

#include "shared/settings/SettingsProfile.h"

#include <QVariant>

#include <map>
#include <utility>

// Values keep the type they were written with, and a getter answers only for its own type. A test
// can thus tell a password stored as text from one stored as bytes.
class MemoryProfile : public SettingsProfile
{
public:
    using Key = std::pair<QString, QString>;

    // A value of another type counts as missing: the string "5" gives def, not 5.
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
    bool GetProfileBinary(const QString& s, const QString& e, QByteArray& bytes) override
    {
        const auto it = values.find({s, e});
        // Cleared before the lookup, so a failed read leaves no earlier content behind.
        bytes.clear();
        if (it == values.end() || it->second.type() != QVariant::ByteArray)
            return false;
        bytes = it->second.toByteArray();
        return true;
    }
    bool WriteProfileInt(const QString& s, const QString& e, int v) override { return Put(s, e, v); }
    bool WriteProfileString(const QString& s, const QString& e, const QString& v) override
    {
        return Put(s, e, v);
    }
    bool WriteProfileBinary(const QString& s, const QString& e, const QByteArray& v) override
    {
        return Put(s, e, v);
    }
    // Deleting a missing value also succeeds.
    bool DeleteProfileValue(const QString& s, const QString& e) override
    {
        values.erase({s, e});
        return true;
    }

    // True for a value of whatever type, even an empty one.
    bool Has(const QString& s, const QString& e) const { return values.count({s, e}) != 0; }
    // A missing value gives an invalid QVariant, which differs from a stored 0 or empty string.
    QVariant Get(const QString& s, const QString& e) const
    {
        const auto it = values.find({s, e});
        return it == values.end() ? QVariant() : it->second;
    }

    // Keyed by section and entry together.
    std::map<Key, QVariant> values;

private:
    // Replaces both value and type, so bytes written over a string leave no string to read.
    bool Put(const QString& s, const QString& e, const QVariant& v)
    {
        values[{s, e}] = v;
        return true;
    }
};
