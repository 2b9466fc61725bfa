// All detail-field definitions and tag sets of a job, and the program-wide default setup.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsTags.h"

class QWidget;

/// Five field lists (file, folders, subjects, families, images) and four tag sets (folders,
/// subjects, families, images). Copies share the lists and copy the tag sets.
struct DetailsSetup
{
    DetailsFields fileFields;
    DetailsFields folderFields;
    DetailsFields subjectFields;
    DetailsFields familyFields;
    DetailsFields imageFields;
    DetailsTags folderTags;
    DetailsTags subjectTags;
    DetailsTags familyTags;
    DetailsTags imageTags;
};

/// The program-wide default setup, loaded from the settings on first use; a load that fails
/// is tried again on the next call.
DetailsSetup& GetDefaultDetailsSetup();
/// Fills a setup from section "General\Details". A missing or unreadable "Items" entry gives
/// the seven built-in subject fields; other entries that fail leave their part as it was.
void LoadDefaultDetailsSetup(DetailsSetup& setup);
/// Writes the setup to "General\Details". An entry whose record cannot be written whole is
/// not stored, so the value read back is never a partial record.
void SaveDefaultDetailsSetup(const DetailsSetup& setup);
/// Copies a setup into the default setup and saves it.
void SetDefaultDetailsSetup(const DetailsSetup& setup);
/// The seven built-in subject fields, each with a new key.
DetailsFields BuiltInSubjectFields();
/// Sets a text to a new 22-character key.
void AssignNewKey(QString& text);
