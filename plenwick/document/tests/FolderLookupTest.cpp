// Tests of the lookups both back ends share: subjects of a folder by relationship or label,
// families of a folder by label.
#include "TestDocumentImpl.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace
{
// Subjects s1-s4: s1 is related to folder f as "Sister", s2 to f as "brother"; labels: s2 and
// s3 "Ann" (s3 at home in f), s4 "Bob" at home in g. Families: e1 "Ann" at home in f, e2 "Ann"
// in g.
class LookupBackEnd : public TestDocumentImpl
{
public:
    LookupBackEnd() : TestDocumentImpl(nullptr) {}

    ObjectIDList GetFolderRelatedSubjects(const ObjectID& folder) const override
    {
        return folder == ObjectID("f") ? ObjectIDList{"s1", "s2"} : ObjectIDList{};
    }
    QString GetSubjectRelationship(const ObjectID& subject, const ObjectID&) const override
    {
        return subject == ObjectID("s1") ? QStringLiteral("Sister") : QStringLiteral("brother");
    }
    ObjectIDList FindSubjectsByLabel(const QString& label) const override
    {
        if (label.compare(QLatin1String("ann"), Qt::CaseInsensitive) == 0)
            return {"s2", "s3"};
        if (label.compare(QLatin1String("bob"), Qt::CaseInsensitive) == 0)
            return {"s4"};
        return {};
    }
    ObjectID GetSubjectHomeFolder(const ObjectID& subject) const override
    {
        return subject == ObjectID("s3") ? ObjectID("f") : ObjectID("g");
    }
    ObjectIDList FindFamiliesByLabel(const QString& label) const override
    {
        return label == QLatin1String("Ann") ? ObjectIDList{"e1", "e2"} : ObjectIDList{};
    }
    ObjectID GetFamilyFolder(const ObjectID& family) const override
    {
        return family == ObjectID("e1") ? ObjectID("f") : ObjectID("g");
    }
};
} // namespace

TEST(FolderLookup, SubjectsByRelationshipFallBackToTheLabel)
{
    const LookupBackEnd backEnd;
    const std::vector<std::pair<std::pair<const char*, const char*>, ObjectIDList>> cases = {
        {{"f", "SISTER"}, {"s1"}},                         // a relationship text decides
        {{"f", "ann"}, {"s3"}},                            // no text matches: the label at home in the folder
        {{"f", "Bob"}, {"s4"}},                            // none at home there: every subject with the label
        {{"f", "nobody"}, {}},     {{"g", "brother"}, {}}, // a relationship counts only in its own folder
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(backEnd.FindFolderSubjectsByRelationship(query.first, query.second), expected)
            << query.first << " " << query.second;
}

TEST(FolderLookup, FamiliesByLabelPreferTheFolder)
{
    const LookupBackEnd backEnd;
    EXPECT_EQ(backEnd.FindFolderFamiliesByLabel("f", "Ann"), ObjectIDList{"e1"});
    EXPECT_EQ(backEnd.FindFolderFamiliesByLabel("h", "Ann"), (ObjectIDList{"e1", "e2"}));
}
