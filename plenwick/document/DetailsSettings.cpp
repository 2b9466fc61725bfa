/*
 * Moves field lists and tag sets between their objects and binary values in the settings. The
 * public functions only fix the type; the templates Load and Save do the work for both, needing a
 * copyable T with Read and Write on an archive. The bytes pass through an ArchiveMemory each way.
 * An exception from T's Read or Write is logged and becomes false, while one from the settings
 * calls themselves reaches the caller.
 */
#include "plenwick/document/DetailsSettings.h"

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsTags.h"
#include "plenwick/document/DocumentLogInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"
#include "shared/foundation/ArchiveMemory.h"

#include <exception>

namespace
{
template <class T> bool Load(const QString& section, const QString& entry, T& target)
{
    QByteArray bytes = doc_settings::GetBinary(section, entry);
    // Nothing stored is an ordinary outcome, so it returns false without a log entry.
    if (bytes.isEmpty())
        return false;
    try
    {
        // Read into a copy so that a record that fails part-way changes nothing.
        T read = target;
        ArchiveMemory ar(bytes.data(), bytes.size());
        // For tags the copy also carries part 4, which no record holds, through to the target.
        read.Read(ar);
        target = read;
        return true;
    }
    catch (...)
    {
        LogSwallowedException(DocumentLog(), "a details setting was not read");
        return false;
    }
}

template <class T> bool Save(const QString& section, const QString& entry, const T& source)
{
    ArchiveMemory ar(4000);
    try
    {
        source.Write(ar);
    }
    catch (...)
    {
        // A partial record would replace a good one and read back as a broken one.
        LogSwallowedException(DocumentLog(), "a details setting was not written");
        return false;
    }
    doc_settings::SetBinary(section, entry, QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size()));
    return true;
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
