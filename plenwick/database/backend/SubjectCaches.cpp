// SubjectCaches: the reset of the subject caches and the statements held over the fields.
#include "plenwick/database/backend/SubjectCaches.h"

#include "plenwick/database/SqlServer.h"

// These members are defined here because the header only forward-declares sql::PreparedStmt, and
// unique_ptr needs the full type to delete it.
HeldStatement::HeldStatement() = default;
HeldStatement::~HeldStatement() = default;
HeldStatement::HeldStatement(HeldStatement&&) noexcept = default;
HeldStatement& HeldStatement::operator=(HeldStatement&&) noexcept = default;

// The reference stays good only until a Reset or a later Get that has to prepare again.
sql::PreparedStmt& HeldStatement::Get(sql::Server& server, const QByteArray& text, int paramCount)
{
    if (m_statement && (m_text != text || !server.IsValid(m_statement.get())))
        Reset();
    if (!m_statement)
    {
        m_statement = server.Prepare(text, paramCount);
        // Set only after Prepare has succeeded, so the text always belongs to the held statement.
        m_text = text;
    }
    return *m_statement;
}

void HeldStatement::Reset()
{
    m_statement.reset();
    m_text.clear();
}

void SubjectCaches::Reset()
{
    ids.Reset();
    records.clear();
    loadStatement.Reset();
    pageStatement.Reset();
    detailsStatement.Reset();
    fieldStatements.clear();
    homeFolders.clear();
    homeFolderMembers.Clear();
    subjectFolderSets.Clear();
    folderMembers.Clear();
    relationshipsBySubject.Clear();
    relationshipsByFolder.Clear();
    labelSubjects.clear();
    subjectLabels.clear();
    heightSettings = HeightSettings();
    heightSettingsStale = true;
    nameKeys.clear();
    idIndex.clear();
    idOfSubject.clear();
    // The flag tells an emptied index from one that was built and found no IDs;
    // heightSettingsStale does the same for the default settings.
    idIndexStale = true;
}
