// The queries that every back end answers the same way from its other operations.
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
/// The subject's families of one family set (the empty id: those without a set), ordered by
/// name, then id.
ObjectIDList SubjectFamiliesInSetOf(const CTheDocumentImpl& backEnd, const ObjectID& subject,
                                    const ObjectID& set);
