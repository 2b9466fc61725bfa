// The subjects an export covers, the same over every back end.
#pragma once

#include "plenwick/document/DocumentTypes.h"

class CTheDocumentImpl;

/// The subjects of the included folders (the empty id: every subject of the job; a folder
/// that does not exist: none) and the included subjects that exist, without those of the
/// excluded folders and the excluded subjects, in id order; beside them those without images.
SubjectSelection CollectExportSubjectsOf(const CTheDocumentImpl& backEnd, const ObjectIDList& includedFolders,
                                         const ObjectIDList& excludedFolders,
                                         const ObjectIDList& includedSubjects,
                                         const ObjectIDList& excludedSubjects);
