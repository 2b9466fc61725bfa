// SubjectCaches: what the database back end has read of the open job's subjects (records, id
// list, folder links, labels, name keys, the ID index, height settings) and the statements
// built from the subject fields.
#pragma once

#include "plenwick/database/backend/IdList.h"
#include "plenwick/database/backend/LinkCache.h"
#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace sql
{
class PreparedStmt;
class Server;
} // namespace sql

/// A statement prepared directly on the server whose text is built from the detail fields. It
/// is prepared again when the text changes (the field list was saved since) or the connection
/// can no longer run it (a reconnect).
class HeldStatement
{
public:
    HeldStatement();
    ~HeldStatement();
    HeldStatement(HeldStatement&&) noexcept;
    HeldStatement& operator=(HeldStatement&&) noexcept;

    /// The statement of `text`, prepared with `paramCount` parameters when needed. A failed
    /// preparation raises the server's error and holds nothing.
    sql::PreparedStmt& Get(sql::Server& server, const QByteArray& text, int paramCount);
    bool IsHeld() const { return m_statement != nullptr; }
    void Reset();

private:
    QByteArray m_text;
    std::unique_ptr<sql::PreparedStmt> m_statement;
};

/// The order of the ID index: the ID text ignoring case, then the subject in ObjectID order,
/// so that subjects with equal texts come out in ObjectID order however they were entered.
struct IdIndexLess
{
    using is_transparent = void; // a text alone finds all its entries
    bool operator()(const std::pair<QString, ObjectID>& a, const QString& b) const
    {
        return a.first.compare(b, Qt::CaseInsensitive) < 0;
    }
    bool operator()(const QString& a, const std::pair<QString, ObjectID>& b) const
    {
        return a.compare(b.first, Qt::CaseInsensitive) < 0;
    }
    bool operator()(const std::pair<QString, ObjectID>& a, const std::pair<QString, ObjectID>& b) const
    {
        const int byText = a.first.compare(b.first, Qt::CaseInsensitive);
        if (byText != 0)
            return byText < 0;
        return ObjectIDLess()(a.second, b.second);
    }
};

struct SubjectCaches
{
    // ---- Records and the id list
    IdList ids;
    std::map<ObjectID, SubjectRecord, ObjectIDLess> records;
    HeldStatement loadStatement;                      // one subject's joined row
    HeldStatement pageStatement;                      // the joined rows of a page of subjects
    HeldStatement detailsStatement;                   // all column-stored values of one subject
    std::map<QString, HeldStatement> fieldStatements; // one column-stored value, by field key

    // ---- Folders and relationships; each entry complete for its key once read
    std::map<ObjectID, ObjectID, ObjectIDLess> homeFolders; // subject -> home folder (empty: none)
    LinkCache homeFolderMembers;      // folder (empty: no home folder) -> subjects at home there
    LinkCache subjectFolderSets;      // subject -> home folder and further folders
    LinkCache folderMembers;          // folder -> subjects at home there or further members
    LinkCache relationshipsBySubject; // subject -> folder with the relationship text
    LinkCache relationshipsByFolder;  // folder -> subject with the relationship text

    // ---- Labels (case-insensitive), name keys, the ID index and the height settings
    std::map<QString, std::set<ObjectID, ObjectIDLess>, CaseInsensitiveLess> labelSubjects;
    std::map<ObjectID, std::set<QString, CaseInsensitiveLess>, ObjectIDLess> subjectLabels;
    std::map<ObjectID, QString, ObjectIDLess> nameKeys;
    std::set<std::pair<QString, ObjectID>, IdIndexLess> idIndex;
    std::map<ObjectID, QString, ObjectIDLess> idOfSubject; // the entry of each indexed subject
    bool idIndexStale = true;
    HeightSettings heightSettings;
    bool heightSettingsStale = true;

    /// Empties everything and marks every list stale; drops the held statements.
    void Reset();
};
