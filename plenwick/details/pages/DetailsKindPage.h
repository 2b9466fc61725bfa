// CDetailsKindPage and CDetailsNamedKindPage: the overrides by which a details page reads and
// writes its objects, made from the job document's functions of the page's kind of object
// (subjects, families or folders).
#pragma once

#include "plenwick/details/pages/DetailsNamedPage.h"
#include "plenwick/document/TheDocument.h"

/// The job document's functions that every details page reads and writes its objects through.
struct DetailsKindFunctions
{
    // The tables below fill these members by name, and designated initializers must follow the
    // order of declaration. A member added here must be added to each table at the same place; one
    // left out becomes a null pointer that compiles but must not be called.
    DetailsValues (CTheDocument::*getDetails)(const ObjectID&) const;
    void (CTheDocument::*setDetail)(const ObjectID&, const QString&, const VARIANT&);
    // Stores several values in one call; CommitCell uses it for a whole row.
    void (CTheDocument::*setDetails)(const ObjectID&, const DetailsValues&);
    QString (CTheDocument::*getKey)(const ObjectID&) const;
    // Its `primary` flag decides whether Duplicate carries the primary mark over to a copied
    // image.
    MatchSummary (CTheDocument::*getMatchSummary)(const ObjectID&) const;
    ObjectID (CTheDocument::*getPrimaryImage)(const ObjectID&) const;
    ObjectIDList (CTheDocument::*getImages)(const ObjectID&) const;
    void (CTheDocument::*deleteObject)(const ObjectID&);
    // The match row comes first and the object second. Both are ObjectIDs, so the compiler does
    // not notice a swap.
    void (CTheDocument::*matchImageTo)(const ObjectID& row, const ObjectID&);
    void (CTheDocument::*setKey)(const ObjectID&, const QString&);
    // Reads a single value, as the change of case does for its one field.
    Variant (CTheDocument::*getDetail)(const ObjectID&, const QString& key) const;
};

/// Those the pages of named objects (families and folders) use as well.
struct NamedKindFunctions
{
    QString (CTheDocument::*getName)(const ObjectID&) const;
    void (CTheDocument::*setName)(const ObjectID&, const QString&);
    TextSet (CTheDocument::*getTags)(const ObjectID&) const;
    void (CTheDocument::*setTags)(const ObjectID&, const TextSet&);
    // This and getMatched take a match row, not the id of a family or folder. The page asks this
    // one first and calls getMatched only when the answer is true.
    bool (CTheDocument::*isMatchedTo)(const ObjectID& row) const;
    ObjectID (CTheDocument::*getMatched)(const ObjectID& row) const;
    // Receives the text of a barcode details event for each selected object.
    void (CTheDocument::*setFieldText)(const ObjectID&, const QString&);
};

// Inline gives the table one identity in the whole program. The page templates take it by
// reference as an argument, so a separate table in each source file would make each file's page a
// different type.
inline constexpr DetailsKindFunctions kSubjectFunctions{
    .getDetails = &CTheDocument::GetSubjectDetails,
    .setDetail = &CTheDocument::SetSubjectDetail,
    .setDetails = &CTheDocument::SetSubjectDetails,
    .getKey = &CTheDocument::GetSubjectKey,
    .getMatchSummary = &CTheDocument::GetSubjectMatchSummary,
    .getPrimaryImage = &CTheDocument::GetSubjectPrimaryImage,
    .getImages = &CTheDocument::GetSubjectImages,
    .deleteObject = &CTheDocument::DeleteSubject,
    .matchImageTo = &CTheDocument::MatchImageToSubject,
    .setKey = &CTheDocument::SetSubjectKey,
    .getDetail = &CTheDocument::GetSubjectDetail,
};
// The three tables have the same signatures throughout, so a subject function entered here by
// mistake would compile and act on the wrong kind of object.
inline constexpr DetailsKindFunctions kFamilyFunctions{
    .getDetails = &CTheDocument::GetFamilyDetails,
    .setDetail = &CTheDocument::SetFamilyDetail,
    .setDetails = &CTheDocument::SetFamilyDetails,
    .getKey = &CTheDocument::GetFamilyKey,
    .getMatchSummary = &CTheDocument::GetFamilyMatchSummary,
    .getPrimaryImage = &CTheDocument::GetFamilyPrimaryImage,
    .getImages = &CTheDocument::GetFamilyImages,
    .deleteObject = &CTheDocument::DeleteFamily,
    .matchImageTo = &CTheDocument::MatchImageToFamily,
    .setKey = &CTheDocument::SetFamilyKey,
    .getDetail = &CTheDocument::GetFamilyDetail,
};
// Must be used together with kNamedFolderFunctions. Paired with the family names, a page would
// read details of one kind and names of the other, and the compiler would accept it.
inline constexpr DetailsKindFunctions kFolderFunctions{
    .getDetails = &CTheDocument::GetFolderDetails,
    .setDetail = &CTheDocument::SetFolderDetail,
    .setDetails = &CTheDocument::SetFolderDetails,
    .getKey = &CTheDocument::GetFolderKey,
    .getMatchSummary = &CTheDocument::GetFolderMatchSummary,
    .getPrimaryImage = &CTheDocument::GetFolderPrimaryImage,
    .getImages = &CTheDocument::GetFolderImages,
    .deleteObject = &CTheDocument::DeleteFolder,
    .matchImageTo = &CTheDocument::MatchImageToFolder,
    .setKey = &CTheDocument::SetFolderKey,
    .getDetail = &CTheDocument::GetFolderDetail,
};
// The counterpart of kFamilyFunctions for names, tags, matches and field text. Subjects have no
// such table, so they can use CDetailsKindPage but not CDetailsNamedKindPage.
inline constexpr NamedKindFunctions kNamedFamilyFunctions{
    .getName = &CTheDocument::GetFamilyName,
    .setName = &CTheDocument::SetFamilyName,
    .getTags = &CTheDocument::GetFamilyTags,
    .setTags = &CTheDocument::SetFamilyTags,
    .isMatchedTo = &CTheDocument::IsMatchedToFamily,
    .getMatched = &CTheDocument::GetMatchedFamily,
    .setFieldText = &CTheDocument::SetFamilyFieldText,
};
// Folder names are set through RenameFolder; the other entries follow the families' pattern.
inline constexpr NamedKindFunctions kNamedFolderFunctions{
    .getName = &CTheDocument::GetFolderName,
    .setName = &CTheDocument::RenameFolder,
    .getTags = &CTheDocument::GetFolderTags,
    .setTags = &CTheDocument::SetFolderTags,
    .isMatchedTo = &CTheDocument::IsMatchedToFolder,
    .getMatched = &CTheDocument::GetMatchedFolder,
    .setFieldText = &CTheDocument::SetFolderFieldText,
};

/// A details page on `Base` (a CDetailsGridPage) whose objects' details, keys, match summaries,
/// primary images and images, deletion, matching and single details are the document's through
/// `Kind`.
template <class Base, const DetailsKindFunctions& Kind> class CDetailsKindPage : public Base
{
protected:
    // `this->` is needed because Base is a template parameter, so its members are not found by
    // plain lookup. The parentheses are needed because a call binds tighter than `.*`. The
    // function is chosen by Kind at compile time, while the grid page reaches this override
    // through a virtual call.
    DetailsValues ObjectDetails(const ObjectID& id) override
    {
        return (this->Document().*Kind.getDetails)(id);
    }
    // Writes one field and leaves the choice of value to the caller; CommitCell may pass an empty
    // one for a cleared cell.
    void SetObjectDetail(const ObjectID& id, const QString& key, const VARIANT& value) override
    {
        (this->Document().*Kind.setDetail)(id, key, value);
    }
    void SetObjectDetails(const ObjectID& id, const DetailsValues& values) override
    {
        (this->Document().*Kind.setDetails)(id, values);
    }
    // An empty result marks an object that SetUniqueKeys will give a key.
    QString ObjectKey(const ObjectID& id) override { return (this->Document().*Kind.getKey)(id); }
    MatchSummary ObjectMatchSummary(const ObjectID& id) override
    {
        return (this->Document().*Kind.getMatchSummary)(id);
    }
    // Duplicate relies on this image only when the match summary's `primary` flag is set.
    ObjectID ObjectPrimaryImage(const ObjectID& id) override
    {
        return (this->Document().*Kind.getPrimaryImage)(id);
    }
    // The list is returned by value, so DeleteSelectedWithImages can delete images while it walks
    // through it.
    ObjectIDList ObjectImages(const ObjectID& id) override { return (this->Document().*Kind.getImages)(id); }
    // Passes on the object alone; DeleteSelectedWithImages has dealt with its images before
    // calling this.
    void DeleteObject(const ObjectID& id) override { (this->Document().*Kind.deleteObject)(id); }
    // The arguments keep the table's order, match row first and object second.
    void MatchImageToKind(const ObjectID& row, const ObjectID& id) override
    {
        (this->Document().*Kind.matchImageTo)(row, id);
    }
    void SetObjectKey(const ObjectID& id, const QString& key) override
    {
        (this->Document().*Kind.setKey)(id, key);
    }
    // Returns the value as a Variant; a caller that wants text converts it with VariantToText.
    Variant ObjectDetail(const ObjectID& id, const QString& key) override
    {
        return (this->Document().*Kind.getDetail)(id, key);
    }
};

/// A page of named objects whose names, tags, matches and field texts are the document's through
/// `Named` as well.
template <const DetailsKindFunctions& Kind, const NamedKindFunctions& Named>
class CDetailsNamedKindPage : public CDetailsKindPage<CDetailsNamedPage, Kind>
{
protected:
    // The page reads the name back through this after storing one, so the cell shows what the
    // document holds.
    QString ObjectName(const ObjectID& id) override { return (this->Document().*Named.getName)(id); }
    void SetObjectName(const ObjectID& id, const QString& name) override
    {
        (this->Document().*Named.setName)(id, name);
    }
    TextSet ObjectTags(const ObjectID& id) override { return (this->Document().*Named.getTags)(id); }
    // Takes the complete set of tags parsed from the cell, not a single added tag.
    void SetObjectTags(const ObjectID& id, const TextSet& tags) override
    {
        (this->Document().*Named.setTags)(id, tags);
    }
    bool IsMatchedToKind(const ObjectID& row) override { return (this->Document().*Named.isMatchedTo)(row); }
    // Called only for a row that IsMatchedToKind has confirmed; the result is looked up in the
    // grid with RowOf.
    ObjectID MatchedOfKind(const ObjectID& row) override { return (this->Document().*Named.getMatched)(row); }
    void SetObjectFieldText(const ObjectID& id, const QString& text) override
    {
        (this->Document().*Named.setFieldText)(id, text);
    }
};
