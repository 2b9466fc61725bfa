// The job-file list of background pictures and the "Backgrounds" settings.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QString>

#include <cstdint>
#include <map>

class Archive;

/// Backgrounds by id (ObjectID order), each with its code, source name and value.
class Backgrounds
{
public:
    struct Entry
    {
        QString code;
        QString source;
        int32_t value = 0;

        bool operator==(const Entry& o) const
        {
            return code == o.code && source == o.source && value == o.value;
        }
        /// Reads one entry record; a schema other than major 1 throws Archive::BadSchema.
        static void Read(Archive& ar, Entry& entry);
        static void Write(Archive& ar, const Entry& entry);
    };
    using Map = std::map<ObjectID, Entry, ObjectIDLess>;

    bool changed = false;

    /// A missing id throws CMyException E_INVALIDARG.
    const Entry& Get(const ObjectID& id) const;
    void Set(const ObjectID& id, const Entry& entry);
    /// A missing id throws CMyException E_INVALIDARG and leaves the changed flag alone.
    void Remove(const ObjectID& id);
    bool Contains(const ObjectID& id) const;
    void Clear() { m_entries.clear(); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }

    Map::const_iterator begin() const { return m_entries.begin(); }
    Map::const_iterator end() const { return m_entries.end(); }
    /// The entry at an iterator; the end iterator throws CMyException E_HANDLE.
    const Entry& EntryAt(Map::const_iterator it) const;

    /// Empties the map, then reads; an id met twice keeps the last entry.
    static void Read(Archive& ar, Backgrounds& list);
    static void Write(Archive& ar, const Backgrounds& list);

private:
    Map m_entries;
};

/// Settings of the images mode's background commands, section "Backgrounds".
struct BackgroundSettings
{
    QString path;
    bool reference = true;
    bool keepPath = true;
    QString fromField;
};
BackgroundSettings& GetBackgroundSettings();
void LoadBackgroundSettings();
void SaveBackgroundSettings();
