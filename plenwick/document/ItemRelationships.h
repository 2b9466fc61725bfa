// ItemRelationships: subjects related to folders, each relationship with a text.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QString>

#include <map>
#include <optional>

class Archive;

/// Both directions are kept together: (folder -> subject -> text) exists exactly when
/// (subject -> folder) does; a subject has at most one relationship text per folder.
class ItemRelationships
{
public:
    /// Adds a missing relationship with the text (none given: empty). An existing one takes the
    /// text when one is given and stays as it is when none is.
    void Set(const ObjectID& subject, const ObjectID& folder,
             const std::optional<QString>& text = std::nullopt);
    bool HasRelationship(const ObjectID& subject, const ObjectID& folder) const;
    /// Throws CMyException E_INVALIDARG naming "ItemRelationships" when there is no such
    /// relationship.
    QString GetRelationship(const ObjectID& subject, const ObjectID& folder) const;
    /// Nothing when absent.
    void Remove(const ObjectID& subject, const ObjectID& folder);
    /// The subjects related to the folder, in ObjectID order.
    ObjectIDList GetFolderSubjects(const ObjectID& folder) const;
    /// The folders the subject is related to, in the order they were related.
    ObjectIDList GetSubjectFolders(const ObjectID& subject) const;
    /// Every folder with a relationship, in ObjectID order.
    ObjectIDList GetFolders() const;
    /// Every subject with a relationship, in ObjectID order, each once.
    ObjectIDList GetSubjects() const;
    bool IsEmpty() const { return m_bySubject.empty(); }
    void RemoveFolder(const ObjectID& folder);
    void RemoveSubject(const ObjectID& subject);
    void Clear();

    /// Reads the record: an unknown schema throws Archive::BadSchema and changes nothing; else
    /// the relationships are emptied and each pair read is set, so a short record
    /// (Archive::EndOfFile) keeps the pairs read before it.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    using SubjectTexts = std::map<ObjectID, QString, ObjectIDLess>;
    std::map<ObjectID, SubjectTexts, ObjectIDLess> m_byFolder;
    std::multimap<ObjectID, ObjectID, ObjectIDLess> m_bySubject;
};
