// Registry copies of default field lists and tag sets: one binary value of the program's
// profile holding exactly the list's or the set's archive record.
#pragma once

#include <QString>

class DetailsFields;
class DetailsTags;

/// Reads the record into `fields`; false when the value is missing or empty, or when reading
/// fails (`fields` is then unchanged).
bool LoadDetailsFieldsSetting(const QString& section, const QString& entry, DetailsFields& fields);
bool LoadDetailsTagsSetting(const QString& section, const QString& entry, DetailsTags& tags);
/// Writes the record as the value; false, with the stored value kept, when writing the record
/// failed.
bool SaveDetailsFieldsSetting(const QString& section, const QString& entry, const DetailsFields& fields);
bool SaveDetailsTagsSetting(const QString& section, const QString& entry, const DetailsTags& tags);
