// Mask list: lookups, archive record and settings.
#include "plenwick/document/Masks.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"

namespace
{
// The refusals name this module and the lines the program has always reported.
constexpr const char* kModule = "Masks";
} // namespace

void Masks::Set(const ObjectID& id, const Entry& entry)
{
    m_entries[id] = entry;
}

// The reference points into the map: it holds until the entry is removed or the list is cleared or
// read again, and a later Set of the same id changes what it shows.
const Masks::Entry& Masks::Get(const ObjectID& id) const
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        doc_errors::ThrowInvalidArg(kModule, 97);
    return it->second;
}

void Masks::Remove(const ObjectID& id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        doc_errors::ThrowInvalidArg(kModule, 105);
    m_entries.erase(it);
}

// Only this list's end is caught; the iterator must belong to this list and its entry must not
// have been erased.
const Masks::Entry& Masks::EntryAt(Map::const_iterator it) const
{
    if (it == m_entries.end())
        doc_errors::ThrowHandle(kModule, 52);
    return it->second;
}

void Masks::Read(Archive& ar)
{
    // Checked before the clear, so a refused list schema leaves the old entries in place. A
    // failure further on does not: if the third of three records breaks off, the first two stay in
    // the list.
    doc_archive::ReadKnownSchema(ar, kModule, 162);
    m_entries.clear();
    const int32_t count = doc_archive::ReadInt32(ar);
    // A count of zero or less reads no records and leaves the list empty.
    for (int32_t i = 0; i < count; ++i)
    {
        ObjectID id;
        ObjectID::Read(ar, id);
        // The entry has a schema word of its own, after the one that belongs to the id.
        doc_archive::ReadKnownSchema(ar, kModule, 134);
        Entry entry;
        entry.code = doc_archive::ReadString(ar);
        entry.source = doc_archive::ReadString(ar);
        entry.value = doc_archive::ReadInt32(ar);
        // The value is dropped, but the read has to stay: it moves the archive on to the next
        // record's id.
        doc_archive::ReadInt32(ar); // reserved, written as 0
        m_entries[id] = entry;
    }
}

void Masks::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(m_entries.size()));
    // Records go out in the map's id order, not in the order they were set.
    for (const auto& [id, entry] : m_entries)
    {
        ObjectID::Write(ar, id);
        Entry::Write(ar, entry);
    }
}

MaskSettings& GetMaskSettings()
{
    // One object for the whole program, made on the first call with the struct's defaults; changes
    // made through the reference are what SaveMaskSettings stores.
    static MaskSettings settings;
    return settings;
}

void LoadMaskSettings()
{
    const QString section = QStringLiteral("Masks");
    MaskSettings& s = GetMaskSettings();
    s.path = doc_settings::GetString(section, QStringLiteral("Path"), QString());
    // Any non-zero number counts as true, and the default of 1 agrees with the struct's initial
    // value.
    s.reference = doc_settings::GetInt(section, QStringLiteral("Reference"), 1) != 0;
    s.keepPath = doc_settings::GetInt(section, QStringLiteral("KeepPath"), 1) != 0;
    s.fromField = doc_settings::GetString(section, QStringLiteral("FromField"), QString());
}

// Section and key names must stay the same as in LoadMaskSettings, or saved values are not found
// again.
void SaveMaskSettings()
{
    const QString section = QStringLiteral("Masks");
    const MaskSettings& s = GetMaskSettings();
    doc_settings::SetString(section, QStringLiteral("Path"), s.path);
    doc_settings::SetInt(section, QStringLiteral("Reference"), s.reference ? 1 : 0);
    doc_settings::SetInt(section, QStringLiteral("KeepPath"), s.keepPath ? 1 : 0);
    doc_settings::SetString(section, QStringLiteral("FromField"), s.fromField);
}
