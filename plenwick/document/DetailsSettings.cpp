#include "plenwick/document/DetailsSettings.h"

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsTags.h"
#include "plenwick/document/DocumentSettingsInternal.h"
#include "shared/foundation/ArchiveMemory.h"

#include <exception>

namespace
{
template <class T> bool Load(const QString& section, const QString& entry, T& target)
{
    QByteArray bytes = doc_settings::GetBinary(section, entry);
    if (bytes.isEmpty())
        return false;
    try
    {
        ArchiveMemory ar(bytes.data(), bytes.size());
        target.Read(ar);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

template <class T> bool Save(const QString& section, const QString& entry, const T& source)
{
    ArchiveMemory ar(4000);
    bool written = true;
    try
    {
        source.Write(ar);
    }
    catch (...)
    {
        written = false;
    }
    doc_settings::SetBinary(section, entry, QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size()));
    return written;
}
} // namespace

bool LoadDetailsFieldsSetting(const QString& section, const QString& entry, DetailsFields& fields)
{
    return Load(section, entry, fields);
}

bool LoadDetailsTagsSetting(const QString& section, const QString& entry, DetailsTags& tags)
{
    return Load(section, entry, tags);
}

bool SaveDetailsFieldsSetting(const QString& section, const QString& entry, const DetailsFields& fields)
{
    return Save(section, entry, fields);
}

bool SaveDetailsTagsSetting(const QString& section, const QString& entry, const DetailsTags& tags)
{
    return Save(section, entry, tags);
}
