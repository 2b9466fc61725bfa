// Background list: lookups, archive record and settings.
#include "plenwick/document/Backgrounds.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"

// Returns a reference into m_entries, not a copy, so do not keep it past a Remove or Read. An
// unknown id raises an error; ask Contains first where that can happen.
const Backgrounds::Entry& Backgrounds::Get(const ObjectID& id) const
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        doc_errors::ThrowInvalidArg("Backgrounds", __LINE__);
    return it->second;
}

// Adds the entry or replaces the one with this id, and marks the list as changed even if the new
// entry equals the old.
void Backgrounds::Set(const ObjectID& id, const Entry& entry)
{
    m_entries[id] = entry;
    changed = true;
}

void Backgrounds::Remove(const ObjectID& id)
{
    auto it = m_entries.find(id);
    // An unknown id is an error here, not a silent success, and leaves the changed flag alone.
    if (it == m_entries.end())
        doc_errors::ThrowInvalidArg("Backgrounds", __LINE__);
    m_entries.erase(it);
    changed = true;
}

bool Backgrounds::Contains(const ObjectID& id) const
{
    return m_entries.count(id) != 0;
}

// The iterator must come from this list. Only the end position can be detected; one left over from
// an erased entry cannot.
const Backgrounds::Entry& Backgrounds::EntryAt(Map::const_iterator it) const
{
    if (it == m_entries.end())
        doc_errors::ThrowHandle("Backgrounds", __LINE__);
    return it->second;
}

void Backgrounds::Entry::Read(Archive& ar, Entry& entry)
{
    doc_archive::ReadKnownSchema(ar, "Backgrounds", 70);
    Entry e;
    e.code = doc_archive::ReadString(ar);
    e.source = doc_archive::ReadString(ar);
    e.value = doc_archive::ReadInt32(ar);
    // The number must still be read although it is dropped, or the next entry would start at the
    // wrong byte.
    doc_archive::ReadInt32(ar); // reserved, written as 0
    entry = e;
}

void Backgrounds::Entry::Write(Archive& ar, const Entry& entry)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteString(ar, entry.code);
    doc_archive::WriteString(ar, entry.source);
    doc_archive::WriteInt32(ar, entry.value);
    doc_archive::WriteInt32(ar, 0);
}

void Backgrounds::Read(Archive& ar, Backgrounds& list)
{
    doc_archive::ReadKnownSchema(ar, "Backgrounds", 90);
    // Clearing follows the schema check, so a refused record leaves the list as it was. A record
    // that breaks off later leaves the entries read so far.
    list.m_entries.clear();
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
    {
        ObjectID id;
        ObjectID::Read(ar, id);
        Entry e;
        Entry::Read(ar, e);
        // If an id occurs twice in the record, the later entry replaces the earlier one.
        list.m_entries[id] = e;
        list.changed = true;
    }
}

void Backgrounds::Write(Archive& ar, const Backgrounds& list)
{
    doc_archive::WriteSchema(ar, 0x0100);
    // The count comes first because Read uses it to know how many pairs of id and entry follow.
    doc_archive::WriteInt32(ar, static_cast<int32_t>(list.m_entries.size()));
    for (const auto& [id, entry] : list.m_entries)
    {
        ObjectID::Write(ar, id);
        Entry::Write(ar, entry);
    }
}

// Loading, saving and other callers share this one object; until LoadBackgroundSettings runs it
// holds the initial values of its type.
BackgroundSettings& GetBackgroundSettings()
{
    static BackgroundSettings settings;
    return settings;
}

void LoadBackgroundSettings()
{
    const QString section = QStringLiteral("Backgrounds");
    BackgroundSettings& s = GetBackgroundSettings();
    s.path = doc_settings::GetString(section, QStringLiteral("Path"), QString());
    // Both switches are on when their key is missing. A nonzero number counts as on, so a stored 5
    // reads as true and is saved again as 1.
    s.reference = doc_settings::GetInt(section, QStringLiteral("Reference"), 1) != 0;
    s.keepPath = doc_settings::GetInt(section, QStringLiteral("KeepPath"), 1) != 0;
    s.fromField = doc_settings::GetString(section, QStringLiteral("FromField"), QString());
}

// Writes the shared object as it stands, so call LoadBackgroundSettings before the first save, or
// the stored values are replaced by initial ones.
void SaveBackgroundSettings()
{
    const QString section = QStringLiteral("Backgrounds");
    const BackgroundSettings& s = GetBackgroundSettings();
    doc_settings::SetString(section, QStringLiteral("Path"), s.path);
    doc_settings::SetInt(section, QStringLiteral("Reference"), s.reference ? 1 : 0);
    doc_settings::SetInt(section, QStringLiteral("KeepPath"), s.keepPath ? 1 : 0);
    doc_settings::SetString(section, QStringLiteral("FromField"), s.fromField);
}
