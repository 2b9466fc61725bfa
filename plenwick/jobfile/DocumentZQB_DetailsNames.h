// The names of the storages and streams of the job file's "@Details" storage, and the source
// that its refusals name.
#pragma once

#include <QString>

namespace details_names
{
// The plain load and the save use constants of their own with these same texts, so a text changed
// only here would make the threaded load look for other streams than the save writes.
inline const QString kDetails = QStringLiteral("@Details");
inline const QString kAttributes = QStringLiteral("@Attributes");
// A stream directly in "@Details", not in "@Folders", yet both loads read it only when the
// "@Folders" storage exists.
inline const QString kFile = QStringLiteral("@File");
inline const QString kFolders = QStringLiteral("@Folders");
inline const QString kSubjects = QStringLiteral("@Subjects");
inline const QString kFamilies = QStringLiteral("@Families");
inline const QString kMatch = QStringLiteral("@Match");
// Used in three storages: folders, subjects and families each keep their records under this name.
inline const QString kList = QStringLiteral("@List");
// Never decoded on load; bytes here or in "@List_2" without a "@List" make the plain load refuse
// the job.
inline const QString kListCopy = QStringLiteral("@List_copy");
inline const QString kList2 = QStringLiteral("@List_2");
inline const QString kSets = QStringLiteral("@Sets");
inline const QString kTable = QStringLiteral("@Table");
inline const QString kFolderParents = QStringLiteral("@Links");
inline const QString kImagesFolder = QStringLiteral("@Links#ImagesFolder");
inline const QString kFolderImage = QStringLiteral("@Links#FolderImage");
inline const QString kSubjectFolders = QStringLiteral("@Links#Subjects");
inline const QString kSubjectsHome = QStringLiteral("@Links#SubjectsHome");
inline const QString kRelationships = QStringLiteral("@Links#SubjectsRelationships");
inline const QString kFamilyFolders = QStringLiteral("@Links#Families");
inline const QString kFamiliesHome = QStringLiteral("@Links#FamiliesHome");
inline const QString kGroups = QStringLiteral("@Links#Groups");
inline const QString kComposites = QStringLiteral("@Links#Composites");
inline const QString kFamilySets = QStringLiteral("@Links#Folders");
// Same text as kSubjectFolders; the two stay apart because this one is opened in "@Families", the
// other in "@Folders".
inline const QString kFamilyMembers = QStringLiteral("@Links#Subjects");
inline const QString kMemberAttributes = QStringLiteral("@Subjects#Atts");

inline constexpr const char* kDetailsSourceName = "DocumentDetailsZQB";
} // namespace details_names
