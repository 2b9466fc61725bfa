// LutList: an ordered list of named LUTs, registered while it lives so that every list can be
// emptied at exit; with its Archive and registry forms.
#pragma once

#include "shared/imaging/LutRef.h"

#include <QString>

#include <vector>

class Archive;
class RegistryStore;

class LutList
{
public:
    LutList();
    LutList(const LutList& other);
    LutList& operator=(const LutList& other);
    ~LutList();

    std::vector<LutRef> luts;
};

/// Empties every live list (releasing all LUT objects); called once before the program ends.
void ClearAllLutLists();

/// A copy of the first LUT whose key equals `key`, else an empty LutRef.
LutRef FindLutByKey(const LutList& list, const QString& key);

/// Checks the schema (high byte 1, else Archive::BadSchema), empties the list, reads the count
/// (short: Archive::EndOfFile) and the records; a record that cannot be read is skipped and
/// reading goes on from where the stream stands. Reading stops at the end of the stream, so a
/// corrupt count cannot make it loop or allocate.
void ReadLutList(Archive& ar, LutList& list);
/// Writes schema 0x0100, the count and every record.
void WriteLutList(Archive& ar, const LutList& list);

/// Reads the REG_BINARY value `entry` of section "LUTs"; a missing or empty value leaves the
/// list as it was; archive errors are swallowed (a bad schema leaves the list, a short count
/// empties it, bad records are skipped).
void LoadLutList(RegistryStore& profile, const QString& entry, LutList& list);
/// Stores the list as the REG_BINARY value `entry` of section "LUTs" (whatever could be
/// written if writing failed).
void SaveLutList(RegistryStore& profile, const QString& entry, const LutList& list);
