// The job's list of masks, its archive record and the program-wide "Masks" settings.
#pragma once

#include "plenwick/document/Backgrounds.h"
#include "plenwick/document/ObjectID.h"

#include <QString>

#include <map>

class Archive;

/// Masks by id (ObjectID order), each with its code, source and value. An entry has the
/// layout of a background entry and is written by the same writer.
class Masks
{
public:
    using Entry = Backgrounds::Entry;
    using Map = std::map<ObjectID, Entry, ObjectIDLess>;

    /// Inserts or replaces.
    void Set(const ObjectID& id, const Entry& entry);
    /// A missing id throws CMyException E_INVALIDARG.
    const Entry& Get(const ObjectID& id) const;
    /// A missing id throws CMyException E_INVALIDARG.
    void Remove(const ObjectID& id);
    bool Contains(const ObjectID& id) const { return m_entries.count(id) != 0; }
    void Clear() { m_entries.clear(); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }

    Map::const_iterator begin() const { return m_entries.begin(); }
    Map::const_iterator end() const { return m_entries.end(); }
    /// The entry at an iterator; the end iterator throws CMyException E_HANDLE.
    const Entry& EntryAt(Map::const_iterator it) const;

    /// Empties the list, then reads the record; a later duplicate id replaces an earlier one.
    /// A bad schema throws Archive::BadSchema, a short record Archive::EndOfFile.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    Map m_entries;
};

/// Settings of the images mode's mask commands, section "Masks".
struct MaskSettings
{
    QString path;
    bool reference = true;
    bool keepPath = true;
    QString fromField;
};
MaskSettings& GetMaskSettings();
void LoadMaskSettings();
void SaveMaskSettings();
