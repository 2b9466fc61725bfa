// The matches operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

bool CTheDocumentSQL::IsMatchTableLocked() const
{
    NotYetInDatabase("IsMatchTableLocked");
}

void CTheDocumentSQL::LockMatchTable(bool)
{
    NotYetInDatabase("LockMatchTable");
}

MatchRowList CTheDocumentSQL::GetMatchRows() const
{
    NotYetInDatabase("GetMatchRows");
}

void CTheDocumentSQL::UnmatchImageNumber(int)
{
    NotYetInDatabase("UnmatchImageNumber");
}

void CTheDocumentSQL::MatchImageNumberToFolder(int, const ObjectID&)
{
    NotYetInDatabase("MatchImageNumberToFolder");
}

void CTheDocumentSQL::MatchImageNumberToSubject(int, const ObjectID&)
{
    NotYetInDatabase("MatchImageNumberToSubject");
}

void CTheDocumentSQL::MatchImageNumberToFamily(int, const ObjectID&)
{
    NotYetInDatabase("MatchImageNumberToFamily");
}

void CTheDocumentSQL::MatchImageNumberToMisc(int, const QString&)
{
    NotYetInDatabase("MatchImageNumberToMisc");
}

bool CTheDocumentSQL::MatchRowHasImage(const ObjectID&) const
{
    NotYetInDatabase("MatchRowHasImage");
}

bool CTheDocumentSQL::IsMatched(const ObjectID&) const
{
    NotYetInDatabase("IsMatched");
}

bool CTheDocumentSQL::IsMatchedToFolder(const ObjectID&) const
{
    NotYetInDatabase("IsMatchedToFolder");
}

bool CTheDocumentSQL::IsMatchedToSubject(const ObjectID&) const
{
    NotYetInDatabase("IsMatchedToSubject");
}

bool CTheDocumentSQL::IsMatchedToFamily(const ObjectID&) const
{
    NotYetInDatabase("IsMatchedToFamily");
}

bool CTheDocumentSQL::IsMatchedToMisc(const ObjectID&) const
{
    NotYetInDatabase("IsMatchedToMisc");
}

bool CTheDocumentSQL::IsMatchLocked(const ObjectID&) const
{
    NotYetInDatabase("IsMatchLocked");
}

bool CTheDocumentSQL::IsMatchPrimary(const ObjectID&) const
{
    NotYetInDatabase("IsMatchPrimary");
}

int CTheDocumentSQL::GetMatchImageNumber(const ObjectID&) const
{
    NotYetInDatabase("GetMatchImageNumber");
}

ObjectID CTheDocumentSQL::GetMatchImage(const ObjectID&) const
{
    NotYetInDatabase("GetMatchImage");
}

ObjectID CTheDocumentSQL::GetMatchedFolder(const ObjectID&) const
{
    NotYetInDatabase("GetMatchedFolder");
}

ObjectID CTheDocumentSQL::GetMatchedSubject(const ObjectID&) const
{
    NotYetInDatabase("GetMatchedSubject");
}

ObjectID CTheDocumentSQL::GetMatchedFamily(const ObjectID&) const
{
    NotYetInDatabase("GetMatchedFamily");
}

void CTheDocumentSQL::SetMatchMiscText(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetMatchMiscText");
}

QString CTheDocumentSQL::GetMatchMiscText(const ObjectID&) const
{
    NotYetInDatabase("GetMatchMiscText");
}

void CTheDocumentSQL::MatchImageToFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("MatchImageToFolder");
}

void CTheDocumentSQL::MatchImageToSubject(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("MatchImageToSubject");
}

void CTheDocumentSQL::MatchImageToFamily(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("MatchImageToFamily");
}

void CTheDocumentSQL::MatchImageToMisc(const ObjectID&, const QString&)
{
    NotYetInDatabase("MatchImageToMisc");
}

void CTheDocumentSQL::ClearMatchImage(const ObjectID&)
{
    NotYetInDatabase("ClearMatchImage");
}

void CTheDocumentSQL::Unmatch(const ObjectID&)
{
    NotYetInDatabase("Unmatch");
}

void CTheDocumentSQL::UnmatchAll()
{
    NotYetInDatabase("UnmatchAll");
}

void CTheDocumentSQL::SetMatchLocked(const ObjectID&, bool)
{
    NotYetInDatabase("SetMatchLocked");
}

void CTheDocumentSQL::SetMatchPrimary(const ObjectID&, bool)
{
    NotYetInDatabase("SetMatchPrimary");
}

void CTheDocumentSQL::RemoveAllBlankMatches()
{
    NotYetInDatabase("RemoveAllBlankMatches");
}

bool CTheDocumentSQL::RemoveBlankMatch(const ObjectID&)
{
    NotYetInDatabase("RemoveBlankMatch");
}

bool CTheDocumentSQL::CanMoveMatchesLeft(const ObjectID&) const
{
    NotYetInDatabase("CanMoveMatchesLeft");
}

bool CTheDocumentSQL::CanSlideMatchesLeft(const ObjectID&) const
{
    NotYetInDatabase("CanSlideMatchesLeft");
}

bool CTheDocumentSQL::CanMoveMatchesRight(const ObjectID&) const
{
    NotYetInDatabase("CanMoveMatchesRight");
}

bool CTheDocumentSQL::CanSlideMatchesRight(const ObjectID&) const
{
    NotYetInDatabase("CanSlideMatchesRight");
}

void CTheDocumentSQL::MoveMatchesLeft(const ObjectID&)
{
    NotYetInDatabase("MoveMatchesLeft");
}

void CTheDocumentSQL::SlideMatchesLeft(const ObjectID&)
{
    NotYetInDatabase("SlideMatchesLeft");
}

void CTheDocumentSQL::MoveMatchesRight(const ObjectID&)
{
    NotYetInDatabase("MoveMatchesRight");
}

void CTheDocumentSQL::SlideMatchesRight(const ObjectID&)
{
    NotYetInDatabase("SlideMatchesRight");
}

bool CTheDocumentSQL::IsImageInMatchTable(const ObjectID&) const
{
    NotYetInDatabase("IsImageInMatchTable");
}

ObjectID CTheDocumentSQL::GetImageMatchRow(const ObjectID&) const
{
    NotYetInDatabase("GetImageMatchRow");
}

bool CTheDocumentSQL::HasSubjectMatches(const ObjectID&) const
{
    NotYetInDatabase("HasSubjectMatches");
}

ObjectIDList CTheDocumentSQL::GetSubjectMatches(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectMatches");
}

bool CTheDocumentSQL::HasFamilyMatches(const ObjectID&) const
{
    NotYetInDatabase("HasFamilyMatches");
}

ObjectIDList CTheDocumentSQL::GetFamilyMatches(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyMatches");
}

bool CTheDocumentSQL::HasFolderMatches(const ObjectID&) const
{
    NotYetInDatabase("HasFolderMatches");
}

ObjectIDList CTheDocumentSQL::GetFolderMatches(const ObjectID&) const
{
    NotYetInDatabase("GetFolderMatches");
}
