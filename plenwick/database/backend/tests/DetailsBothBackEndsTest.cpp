// One scripted sequence of folder, family and detail operations through the job facade on a job
// file and on a database job: after every step both facades give the same answers.
#include "DetailsTestSupport.h"

#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>

namespace
{
// The facade of one back end, with the ids it gave to the objects the script made, by name. The
// first letter of a name is its kind (F folder, T family set, M family, S subject): ids of
// different kinds may be equal.
struct Side
{
    // Not owned: it points at a facade that lives in the test body or in the fixture.
    CTheDocument* doc = nullptr;
    std::map<QString, ObjectID> ids;  // "F0", "M1", ... -> id
    std::map<QString, QString> names; // kind letter + id -> "F0", ...

    // A name the script has not given yet, or a misspelt one, yields the empty id without an
    // error. The script uses that same id for "no parent" and "no set", so a step has to name its
    // objects before a later line refers to them.
    ObjectID operator[](const QString& name) const
    {
        const auto found = ids.find(name);
        return found == ids.end() ? ObjectID() : found->second;
    }
    // Fills both maps together, so an id handed to the script can be turned back into its name. If
    // F1 and M1 both have id 7, the kind letter keeps them apart as "F7" and "M7".
    void Name(const QString& name, const ObjectID& id)
    {
        ids[name] = id;
        names[name.left(1) + id.Text()] = name;
    }
    // The empty id becomes "-", a known id its script name. An id the script never named comes out
    // as "?" and the id, so an unexpected object shows up in the snapshot instead of being
    // dropped.
    QString NameOf(char kind, const ObjectID& id) const
    {
        if (id.IsEmpty())
            return QStringLiteral("-");
        const auto found = names.find(QLatin1Char(kind) + id.Text());
        return found == names.end() ? QStringLiteral("?") + id.Text() : found->second;
    }
    // A list as the script's names; `sorted` for lists whose order follows the ids themselves.
    QString List(char kind, const ObjectIDList& list, bool sorted = true) const
    {
        QStringList texts;
        for (const ObjectID& id : list)
            texts << NameOf(kind, id);
        // Sorting the names removes the influence of the id order. With `sorted` false the order
        // the back end answered in stays, and so becomes part of the comparison.
        if (sorted)
            texts.sort();
        return texts.join(QLatin1Char(','));
    }
    // The script speaks of fields by name and asks each side for its own key, since the two jobs
    // need not give one field the same key.
    QString FieldKey(const DetailsFields& fields, const char* name) const
    {
        return fields.GetFieldByName(QString::fromLatin1(name)).key;
    }
};

// An unset value gives "-", so it can be told from an empty text. Other values are compared as
// text, which leaves the variant's type out of the comparison.
QString ValueText(const VARIANT& value)
{
    return value.vt == VT_EMPTY ? QStringLiteral("-") : QString::fromStdU16String(Variant(value).ToText());
}

// Follows the order of the definitions and prints names, not keys, so a field that is missing or
// out of place shows as a difference too. Folder F1 gives "Teacher=Mrs O'Hara;Room=12", a folder
// without values "Teacher=-;Room=-".
QString Values(const DetailsFields& fields, const DetailsValues& values)
{
    QStringList texts;
    for (int i = 0; i < fields.GetCount(); ++i)
        texts << fields.GetAt(i).name + QLatin1Char('=') + ValueText(values.GetValue(fields.GetAt(i).key));
    return texts.join(QLatin1Char(';'));
}

QString Tags(const TextSet& tags)
{
    return QStringList(tags.begin(), tags.end()).join(QLatin1Char(','));
}

// Everything the script's objects answer, in the script's names.
QStringList Snapshot(const Side& side)
{
    CTheDocument& doc = *side.doc;
    // Each side is read through its own definitions, so the setups are compared along with the
    // values.
    const DetailsSetup& setup = doc.GetDetailsSetup();
    QStringList lines;
    lines << QStringLiteral("job: ") + Values(setup.fileFields, doc.GetFileDetails()) +
                 QStringLiteral(" tags ") + Tags(doc.GetFileTags());
    lines << QStringLiteral("folders: ") + side.List('F', doc.GetFolders()) + QStringLiteral(" roots ") +
                 side.List('F', doc.GetRootFolders());
    for (const ObjectID& folder : doc.GetFolders())
    {
        lines << side.NameOf('F', folder) + QStringLiteral(": ") + doc.GetFolderName(folder) +
                     QStringLiteral(" in ") + side.NameOf('F', doc.GetParentFolder(folder)) +
                     QStringLiteral(" children ") + side.List('F', doc.GetChildFolders(folder)) +
                     QStringLiteral(" tags ") + Tags(doc.GetFolderTags(folder)) + QStringLiteral(" online ") +
                     QString::number(doc.GetFolderExcludeOnline(folder)) + QStringLiteral(" values ") +
                     Values(setup.folderFields, doc.GetFolderDetails(folder)) + QStringLiteral(" families ") +
                     side.List('M', doc.GetFolderFamilies(folder)) + QStringLiteral(" subjects ") +
                     side.List('S', doc.GetHomeFolderSubjects(folder));
    }
    // No folder has this key until the "folder changes" step gives it to F1.
    lines << QStringLiteral("by key: ") + side.NameOf('F', doc.FindFolderByKey(QStringLiteral("KEY4A234")));
    // The empty set id asks for the families that belong to no set.
    lines << QStringLiteral("sets: ") + side.List('T', doc.GetFamilySets()) + QStringLiteral(" none ") +
                 side.List('M', doc.GetFamilySetFamilies(ObjectID())) + QStringLiteral(" homeless ") +
                 side.List('M', doc.GetFamiliesWithoutFolder());
    for (const ObjectID& set : doc.GetFamilySets())
        lines << side.NameOf('T', set) + QStringLiteral(": ") + doc.GetFamilySetName(set) +
                     QStringLiteral(" families ") + side.List('M', doc.GetFamilySetFamilies(set));
    lines << QStringLiteral("families: ") + side.List('M', doc.GetFamilies());
    for (const ObjectID& family : doc.GetFamilies())
    {
        QString line = side.NameOf('M', family) + QStringLiteral(": ") + doc.GetFamilyName(family) +
                       QStringLiteral(" label ") + doc.GetFamilyLabel(family) + QStringLiteral(" set ") +
                       side.NameOf('T', doc.GetFamilyFamilySet(family)) + QStringLiteral(" home ") +
                       side.NameOf('F', doc.GetFamilyFolder(family)) + QStringLiteral(" links ") +
                       side.List('F', doc.GetFamilyFolders(family)) + QStringLiteral(" tags ") +
                       Tags(doc.GetFamilyTags(family)) + QStringLiteral(" values ") +
                       Values(setup.familyFields, doc.GetFamilyDetails(family)) + QStringLiteral(" in");
        QStringList in; // in the script's names: the ids' order differs between the back ends
        // Asks for each pair of family and folder separately, as a second view of the links that
        // GetFamilyFolders lists above.
        for (const ObjectID& folder : doc.GetFolders())
            if (doc.IsFamilyInFolder(family, folder))
                in << side.NameOf('F', folder);
        in.sort();
        QStringList members;
        for (const ObjectID& subject : doc.GetFamilyMembers(family))
        {
            const FamilyMember member = doc.GetFamilyMember(family, subject);
            // A member reads as subject, sort order and, if responsible, "/R": after the "members"
            // step M0 has "S0/1" and "S1/2/R".
            members << side.NameOf('S', subject) + QLatin1Char('/') + member.sortOrder +
                           (member.responsible ? QStringLiteral("/R") : QString());
        }
        members.sort();
        line += QLatin1Char(' ') + in.join(QLatin1Char(' ')) + QStringLiteral(" members ") +
                members.join(QLatin1Char(' '));
        lines << line;
    }
    // Before the "sets and subjects" step these names resolve to the empty id, so the first two
    // snapshots compare the answers for an empty subject. S2 never joins a family. The list
    // without a set is left unsorted, so here the back ends have to agree on the order as well.
    for (const char* subject : {"S0", "S1", "S2"})
        lines << QString::fromLatin1(subject) + QStringLiteral(" families ") +
                     side.List('M', doc.GetSubjectFamilies(side[QString::fromLatin1(subject)])) +
                     QStringLiteral(" without set ") +
                     side.List('M',
                               doc.GetSubjectFamiliesInSet(side[QString::fromLatin1(subject)], ObjectID()),
                               false) +
                     QStringLiteral(" first ") +
                     side.NameOf('M', doc.GetSubjectFamily(side[QString::fromLatin1(subject)]));
    // The script sets the label "Jones", so looking for capitals makes the back ends agree on how
    // letter case is treated.
    lines << QStringLiteral("label jones: ") +
                 side.List('M', doc.FindFamiliesByLabel(QStringLiteral("JONES")));
    // M0 gets the code "AB1" and later M1 gets "ab1". The lookup therefore compares both the
    // treatment of case and the answer when two families match.
    lines << QStringLiteral("id ab1: ") + side.List('M', doc.FindFamiliesByID(QStringLiteral("ab1")));
    lines.sort(); // the objects' own lines come in the order of their ids, which differ
    return lines;
}

// Adds nothing to the shared fixture; it gives the test a suite name of its own.
class DetailsBothBackEndsTest : public DetailsDatabaseTest
{
};

// Builds two jobs with equal field definitions, then runs each step on both and compares the
// snapshots. The steps depend on one another through the names they record, so their order
// matters. The last part puts a new back end under the database facade to show that the answers
// come from stored rows and not from state kept in memory.
TEST_F(DetailsBothBackEndsTest, AScriptedSequenceGivesTheSameAnswers)
{
    // The database job: its fields as Fields rows (one column field of each kind).
    AddColumn("FolderDetails", QStringLiteral("Teacher"));
    AddColumn("JobDetails", QStringLiteral("School name"));
    auto database = std::make_shared<CTheDocumentSQL>(counting, owner.get());
    owner->SetBackEnd(database);
    // The id has to be in `jobId` before Job() is used for the scope below, so the field rows can
    // be inserted only after the job is open.
    jobId = OpenNewTestJob(*database, *connection, QStringLiteral("both"));
    const QByteArray job = "NULL,NULL,NULL," + Job();
    // Set 1 holds the job's fields, 2 the folders' and 5 the families', matching the three lists
    // given to the job file below. A scope of four NULLs makes a definition for all jobs; the
    // others belong to this job alone.
    InsertField("NULL,NULL,NULL,NULL", 1, 1, QStringLiteral("School name"));
    InsertField(job, 1, 2, QStringLiteral("Year"), DetailFieldInteger);
    InsertField("NULL,NULL,NULL,NULL", 2, 1, QStringLiteral("Teacher"));
    InsertField(job, 2, 2, QStringLiteral("Room"), DetailFieldInteger);
    InsertField(job, 5, 1, QStringLiteral("Code"), DetailFieldText, DetailSpecialUnique);

    // The job file: the same fields.
    QTemporaryDir dir;
    // The options outlive this test, so the old path is kept and put back at the end.
    const QString oldFilesPath = GetOptions().filesPath;
    GetOptions().filesPath = dir.path() + QStringLiteral("/");
    CTheDocument fileFacade(BackEndNone);
    auto file = std::make_shared<CTheDocumentZQB>(&fileFacade);
    fileFacade.SetBackEnd(file);
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    ASSERT_TRUE(file->NewFile(dir.path() + QStringLiteral("/both.zqb"), 0, properties, false));
    // Builds a definition list from names and types with empty keys. "Code" alone gets the unique
    // marker, like its row in the database.
    const auto fields = [](std::initializer_list<std::pair<const char*, int>> list)
    {
        DetailsFields made;
        for (const auto& [name, type] : list)
            made.Add(MakeField(2, QString(), QString::fromLatin1(name), type,
                               QLatin1String(name) == QLatin1String("Code") ? DetailSpecialUnique : 0));
        return made;
    };
    // The order has to match the Sequence numbers of the database rows, because Values prints the
    // fields in definition order.
    fileFacade.SetFileFields(fields({{"School name", DetailFieldText}, {"Year", DetailFieldInteger}}));
    fileFacade.SetFolderFields(fields({{"Teacher", DetailFieldText}, {"Room", DetailFieldInteger}}));
    fileFacade.SetFamilyFields(fields({{"Code", DetailFieldText}}));

    // Index 0 is the job file and 1 the database job; the comparisons below rely on this.
    Side sides[2];
    sides[0].doc = &fileFacade;
    sides[1].doc = owner.get();
    auto text = [](const char* value) { return Variant(QString::fromUtf8(value).toStdU16String()); };
    // Each step receives a Side and reaches objects only through its names, so the same code
    // drives both back ends although their ids differ.
    const std::vector<std::pair<const char*, std::function<void(Side&)>>> steps = {
        {"folders",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             DetailsValues values;
             // The apostrophe is deliberate, as in "4B'", "it's" and "O'Neil" below: pasted
             // unquoted into an SQL text it would end the string early.
             values.SetValue(s.FieldKey(d.GetDetailsSetup().folderFields, "Teacher"), text("Mrs O'Hara"));
             values.SetValue(s.FieldKey(d.GetDetailsSetup().folderFields, "Room"), Variant(LONG(12)));
             s.Name(QStringLiteral("F0"), d.AddFolder(ObjectID(), QStringLiteral("School"), DetailsValues()));
             s.Name(QStringLiteral("F1"), d.AddFolder(s["F0"], QStringLiteral("4A"), values));
             s.Name(QStringLiteral("F2"), d.AddFolder(s["F0"], QStringLiteral("4B"), DetailsValues()));
             s.Name(QStringLiteral("F3"), d.AddFolder(s["F1"], QStringLiteral("Group"), DetailsValues()));
         }},
        {"folder changes",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             d.RenameFolder(s["F2"], QStringLiteral("4B'"));
             // F3 leaves F1 for F2, and F2 then becomes a root and takes F3 along. The tree
             // afterwards is F0 with F1, and F2 with F3.
             d.MoveFolder(s["F3"], s["F2"]);
             d.MoveFolder(s["F2"], ObjectID());
             // Repeats the move on purpose: F2 is already a root, and moving it to where it stands
             // has to leave both sides alike.
             d.MoveFolder(s["F2"], ObjectID());
             d.SetFolderTags(s["F1"], {QStringLiteral("x"), QStringLiteral("it's")});
             d.SetFolderDetail(s["F2"], s.FieldKey(d.GetDetailsSetup().folderFields, "Teacher"),
                               text("Mr Lee"));
             // Appears in the snapshot as the decimal 18.
             d.SetFolderExcludeOnline(s["F1"], 0x12);
             d.SetFolderKey(s["F1"], QStringLiteral("KEY4A234"));
         }},
        {"sets and subjects",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             s.Name(QStringLiteral("T0"), d.AddFamilySet(QStringLiteral("2026")));
             s.Name(QStringLiteral("T1"), d.AddFamilySet(QStringLiteral("Spare")));
             for (const char* subject : {"S0", "S1", "S2"})
                 s.Name(QString::fromLatin1(subject), d.AddSubject(s["F1"], QString(), DetailsValues()));
         }},
        {"families",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             DetailsValues values;
             values.SetValue(s.FieldKey(d.GetDetailsSetup().familyFields, "Code"), text("AB1"));
             // The three families cover different starting points: M0 has a set and a folder, M1
             // has neither, and M2 has a folder but no set.
             s.Name(QStringLiteral("M0"), d.AddFamily(s["T0"], s["F1"], QStringLiteral("Smith"), values));
             s.Name(QStringLiteral("M1"),
                    d.AddFamily(ObjectID(), ObjectID(), QStringLiteral("Jones"), DetailsValues()));
             s.Name(QStringLiteral("M2"),
                    d.AddFamily(ObjectID(), s["F2"], QStringLiteral("Adams"), DetailsValues()));
         }},
        {"members",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             d.AddFamilyMember(s["M0"], s["S0"]);
             d.AddFamilyMember(s["M0"], s["S1"]);
             // S1 now belongs to several families, which gives GetSubjectFamily a choice to make;
             // both back ends must choose the same one.
             d.AddFamilyMember(s["M1"], s["S1"]);
             d.AddFamilyMember(s["M2"], s["S1"]);
             d.SetFamilyMember(s["M0"], s["S1"], {QStringLiteral("2"), true});
             d.SetFamilyMember(s["M0"], s["S0"], {QStringLiteral("1"), true});
             // The sort order stays "1" and only the flag changes, which checks that
             // responsibility can be taken away again.
             d.SetFamilyMember(s["M0"], s["S0"], {QStringLiteral("1"), false});
             d.RemoveFamilyMember(s["M2"], s["S1"]);
         }},
        {"family changes",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             d.SetFamilyLabel(s["M1"], QStringLiteral("Jones"));
             // M1 and M0 trade places: T0 ends up with M1 alone, while M0 joins M2 among the
             // families without a set.
             d.MoveFamilyToSet(s["M1"], s["T0"]);
             d.MoveFamilyToSet(s["M0"], ObjectID());
             d.AddFamilyFolder(s["M2"], s["F1"]);
             // F2 was the folder M2 was created in. The new link to F1 exists by now, and the
             // snapshot compares which home folder remains.
             d.RemoveFamilyFolder(s["M2"], s["F2"]);
             d.SetFamilyFolder(s["M1"], s["F0"]);
             d.SetFamilyTags(s["M0"], {QStringLiteral("t"), QStringLiteral("O'Neil")});
             // Differs from M0's "AB1" only in case, in a field marked unique.
             d.SetFamilyDetail(s["M1"], s.FieldKey(d.GetDetailsSetup().familyFields, "Code"), text("ab1"));
             d.SetFamilyName(s["M2"], QStringLiteral("Adams-Baker"));
         }},
        {"job values",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             d.SetFileDetail(s.FieldKey(d.GetDetailsSetup().fileFields, "School name"), text("St Mary's"));
             d.SetFileDetail(s.FieldKey(d.GetDetailsSetup().fileFields, "Year"), Variant(LONG(2026)));
             d.SetFileTags({QStringLiteral("spring"), QStringLiteral("'quoted'")});
         }},
        {"deletions",
         [&](Side& s)
         {
             CTheDocument& d = *s.doc;
             // F2 still has the child F3, so this also compares what becomes of a subfolder. The
             // names of deleted objects stay in the maps; a list that still held F2 would show it
             // by name.
             d.DeleteFolder(s["F2"]);
             d.DeleteFamily(s["M2"]);
             d.DeleteFamilySet(s["T1"]);
         }},
    };
    for (const auto& [what, step] : steps)
    {
        // Both sides finish the step before either is read.
        for (Side& side : sides)
            step(side);
        const QStringList fileAnswers = Snapshot(sides[0]);
        const QStringList databaseAnswers = Snapshot(sides[1]);
        // A mismatch is reported with the step's name and the run goes on, so the first failure
        // printed shows where the answers parted.
        EXPECT_EQ(fileAnswers, databaseAnswers) << what;
    }
    // A new back end on the database job reads the same.
    auto reopened = std::make_shared<CTheDocumentSQL>(counting, owner.get());
    // sides[1] still points at the same facade; only the back end below it is replaced.
    owner->SetBackEnd(reopened);
    ASSERT_TRUE(
        reopened->OpenJob(jobId, CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));
    // The names recorded in the first session are used again, so the reopened job also has to
    // answer with the same ids; a changed one would print as "?".
    EXPECT_EQ(Snapshot(sides[0]), Snapshot(sides[1]));

    owner->ReleaseBackEnd();
    // Closed while the temporary folder still exists; `dir` removes the folder when the test body
    // ends.
    file->Close();
    fileFacade.ReleaseBackEnd();
    GetOptions().filesPath = oldFilesPath;
}
} // namespace
