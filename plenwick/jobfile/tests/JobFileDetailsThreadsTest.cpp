// Tests of the details load on worker threads: a job opens to the same state as with the load
// on the opening thread alone, with its repairs, and a damaged stream gives the same error and
// leaves the same state, whichever way the load would have gone.
#include "platform/com/SafeArray.h"
#include "plenwick/jobfile/JobFileDecodeThreads.h"
#include "plenwick/jobfile/tests/JobFileDetailsTestSupport.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/MyException.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
const QString kDetails = QStringLiteral("@Details");
const QStringList kSubjectList = {kDetails, QStringLiteral("@Subjects"), QStringLiteral("@List")};
const QStringList kSubjectFolders = {kDetails, QStringLiteral("@Folders"), QStringLiteral("@Links#Subjects")};
const QStringList kFolderParents = {kDetails, QStringLiteral("@Folders"), QStringLiteral("@Links")};
const QStringList kMemberLinks = {kDetails, QStringLiteral("@Families"), QStringLiteral("@Links#Subjects")};

/// A back end whose details load a test calls on its own and whose every table it reads.
class LoadedDocument : public DetailsDocument
{
public:
    using CTheDocumentZQB::LoadDetailsStorage;
    using CTheDocumentZQB::m_compositeLinks;
    using CTheDocumentZQB::m_families;
    using CTheDocumentZQB::m_familyFolderLinks;
    using CTheDocumentZQB::m_familyHomeLinks;
    using CTheDocumentZQB::m_familyMemberLinks;
    using CTheDocumentZQB::m_familyMembers;
    using CTheDocumentZQB::m_familySetLinks;
    using CTheDocumentZQB::m_familySets;
    using CTheDocumentZQB::m_fileDetails;
    using CTheDocumentZQB::m_fileTags;
    using CTheDocumentZQB::m_folderParentLinks;
    using CTheDocumentZQB::m_folders;
    using CTheDocumentZQB::m_repairedOnLoad;
    using CTheDocumentZQB::m_subjectFolderLinks;
    using CTheDocumentZQB::m_subjectHomeLinks;
    using CTheDocumentZQB::m_subjectRelationships;
    using CTheDocumentZQB::m_subjects;
    using DetailsDocument::DetailsDocument;
};

template <class Write> QByteArray Written(Write write)
{
    ArchiveMemory ar(4000);
    write(ar);
    return QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size());
}

// Everything the details load sets, each table in its stored form, and the lookups the lists
// index as they take their records.
using State = std::vector<std::pair<std::string, QByteArray>>;

State StateOf(LoadedDocument& job)
{
    QStringList lookups;
    for (const ObjectID& subject : job.m_subjects.GetIds())
    {
        const SubjectRecord& record = job.m_subjects.GetItem(subject);
        lookups << subject.Text() + QLatin1Char(' ') + record.gid + QLatin1Char(' ') +
                       job.m_subjects.FindByKey(record.key).Text() + QLatin1Char(' ') +
                       job.m_subjects.FindByGID(record.gid).Text() + QLatin1Char(' ') +
                       QString::number(job.m_subjects.FindByLabel(record.label).size());
    }
    for (const ObjectID& subject : job.m_subjects.GetMarked())
        lookups << QStringLiteral("marked ") + subject.Text();
    for (const ObjectID& family : job.m_families.GetIds())
        lookups << family.Text() + QLatin1Char(' ') +
                       job.m_families.FindByKey(job.m_families.GetRecord(family).key).Text();
    lookups << QStringLiteral("repaired %1 changed %2 %3 %4")
                   .arg(job.m_repairedOnLoad)
                   .arg(job.m_subjects.IsChanged())
                   .arg(job.m_folders.IsChanged())
                   .arg(job.m_families.IsChanged());
    return {
        {"subject fields", Written([&](Archive& ar) { job.GetDetailsSetup().subjectFields.Write(ar); })},
        {"file", Written([&](Archive& ar) { job.m_fileDetails.Write(ar); }) + job.m_fileTags.toUtf8()},
        {"folders", Written([&](Archive& ar) { job.m_folders.Write(ar); })},
        {"parents", Written([&](Archive& ar) { job.m_folderParentLinks.Write(ar); })},
        {"images' folders", Written([&](Archive& ar) { job.m_imageFolderLinks.Write(ar); })},
        {"folders' images", Written([&](Archive& ar) { job.m_folderImageLinks.Write(ar); })},
        {"subjects' folders", Written([&](Archive& ar) { job.m_subjectFolderLinks.Write(ar); })},
        {"subjects' homes", Written([&](Archive& ar) { job.m_subjectHomeLinks.Write(ar); })},
        {"relationships", Written([&](Archive& ar) { job.m_subjectRelationships.Write(ar); })},
        {"families' folders", Written([&](Archive& ar) { job.m_familyFolderLinks.Write(ar); })},
        {"families' homes", Written([&](Archive& ar) { job.m_familyHomeLinks.Write(ar); })},
        {"groups", Written([&](Archive& ar) { job.m_groupLinks.Write(ar); })},
        {"composites", Written([&](Archive& ar) { job.m_compositeLinks.Write(ar); })},
        {"subjects", Written([&](Archive& ar) { job.m_subjects.Write(ar); })},
        {"family sets", Written([&](Archive& ar) { job.m_familySets.Write(ar); })},
        {"families", Written([&](Archive& ar) { job.m_families.Write(ar); })},
        {"families' sets", Written([&](Archive& ar) { job.m_familySetLinks.Write(ar); })},
        {"members", Written([&](Archive& ar) { job.m_familyMemberLinks.Write(ar); })},
        {"member attributes", Written([&](Archive& ar) { job.m_familyMembers.Write(ar); })},
        {"match table", Written([&](Archive& ar) { job.m_matchTable.Write(ar); })},
        {"lookups", lookups.join(QLatin1Char('\n')).toUtf8()},
    };
}

// What a load ends with: the state, and the failure's kind and text (which names its source).
struct Outcome
{
    State state;
    std::string error;
    int threaded = 0; // loads that completed on the workers
    int subjects = 0;
};

class DetailsThreadsTest : public DetailsJobTest
{
protected:
    ~DetailsThreadsTest() override { jobfile_threads::SetDecodeSettings(m_settings); }

    // A job of `count` subjects in nine classes of a school, with values of several types,
    // keys, flags and marks, further folders, relationships, families with sets, members and
    // attributes, and links of images, groups and composites; saved and closed.
    void SaveBigJob(int count, const std::function<void(int, DetailsValues&)>& more = {})
    {
        const ObjectID school = doc->AddFolder(ObjectID(), QStringLiteral("School"), {});
        ObjectIDList classes;
        for (int i = 1; i <= 9; ++i)
        {
            DetailsValues values;
            values.SetValue(QStringLiteral("TEACHER"),
                            Variant(QStringLiteral("Teacher %1").arg(i).toStdU16String()));
            classes.append(doc->AddFolder(school, QStringLiteral("Class %1").arg(i), values));
        }
        const ObjectID set = doc->AddFamilySet(QStringLiteral("2026"));
        ObjectIDList families;
        for (int i = 0; i < 40; ++i)
            families.append(doc->AddFamily(i % 3 ? set : ObjectID(), classes[i % 9],
                                           QStringLiteral("Family %1").arg(i), {}));
        for (int i = 0; i < count; ++i)
        {
            SubjectRecord record;
            record.id = ObjectID(QStringLiteral("%1").arg(100000 + i * 7));
            record.label = i % 13 ? QStringLiteral("S%1").arg(i) : QStringLiteral("Zo\u00eb %1").arg(i);
            record.key = i % 4 ? QStringLiteral("K%1").arg(i) : QString();
            record.flag = i % 11 == 0;
            record.marked = i % 17 == 0;
            record.details.SetValue(QStringLiteral("FIRST"),
                                    Variant(QStringLiteral("First %1").arg(i).toStdU16String()));
            record.details.SetValue(QStringLiteral("GRADE"), Variant(LONG(i % 12)));
            if (i % 5 == 0)
                record.details.SetValue(QStringLiteral("BORN"), Variant::FromDate(40000.0 + i));
            if (more)
                more(i, record.details);
            const ObjectID subject = doc->InsertSubject(record, classes[i % 9]);
            if (i % 3 == 0)
                doc->AddSubjectFolder(subject, school);
            if (i % 5 == 0)
                doc->AddSubjectRelationship(subject, classes[(i + 1) % 9]);
            doc->AddFamilyMember(families[i % 40], subject);
            if (i % 6 == 0)
                doc->SetFamilyMember(families[i % 40], subject,
                                     FamilyMember{QString::number(i), i % 12 == 0});
        }
        for (int i = 0; i < 20; ++i)
            doc->AddFamilyFolder(families[i], school);
        doc->m_imageFolderLinks.Link(ObjectID("IMG1"), classes[0]);
        doc->m_folderImageLinks.Link(classes[0], ObjectID("IMG1"));
        doc->m_groupLinks.Link(ObjectID("GRP1"), classes[1]);
        doc->m_compositeLinks.Link(ObjectID("CMP1"), school);
        images = {QStringLiteral("IMG1")};
        ASSERT_TRUE(doc->Save());
        ASSERT_TRUE(doc->Close());
    }

    // Loads the details of the file with `workers` threads (0: on the opening thread alone)
    // into a back end that was never opened, as the open loads them.
    Outcome Load(int workers)
    {
        jobfile_threads::SetDecodeSettings({workers, 1});
        Outcome outcome;
        ComPtr<IStorage> root;
        // The back end opens what lies below the root for writing; nothing is committed.
        EXPECT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr,
                                 STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr, 0,
                                 root.ReleaseAndGetAddressOf()),
                  S_OK);
        LoadedDocument job(nullptr);
        job.images = images;
        const int before = jobfile_threads::ThreadedLoads();
        try
        {
            const ObjectIDPool ids;
            job.LoadDetailsStorage(root.Get());
        }
        catch (const Archive::Exception& e)
        {
            outcome.error = std::string(typeid(e).name()) + " " + e.what();
        }
        catch (const CMyException& e)
        {
            outcome.error = "CMyException " + std::to_string(e.Error()) + " " + std::string(e.Message());
        }
        outcome.threaded = jobfile_threads::ThreadedLoads() - before;
        outcome.subjects = job.m_subjects.GetCount();
        outcome.state = StateOf(job);
        return outcome;
    }

    // The load on threads against the load on the opening thread alone.
    void ExpectSameLoad(bool threaded)
    {
        const Outcome plain = Load(0);
        EXPECT_EQ(plain.threaded, 0);
        for (const int workers : {1, 3})
        {
            SCOPED_TRACE(workers);
            const Outcome outcome = Load(workers);
            EXPECT_EQ(outcome.threaded, threaded ? 1 : 0);
            EXPECT_EQ(outcome.error, plain.error);
            ASSERT_EQ(outcome.state.size(), plain.state.size());
            for (size_t i = 0; i < plain.state.size(); ++i)
                EXPECT_EQ(outcome.state[i].second, plain.state[i].second) << plain.state[i].first;
        }
    }

    jobfile_threads::DecodeSettings m_settings = jobfile_threads::GetDecodeSettings();
};

// The offset of the record of subject `i` of SaveBigJob in the subjects list: its schema word,
// before the id record (schema, length, text).
int RecordOffset(const QByteArray& list, int i)
{
    const QByteArray id = QByteArray::number(100000 + i * 7);
    const int at = list.indexOf(QByteArray("\x00\x01", 2) + char(id.size()) + id);
    return at < 2 ? -1 : at - 2;
}
} // namespace

// A job large enough for the threads opens to the state the plain load gives: every list with
// all its fields and indexes, every link table, the match table, the changed flags.
TEST_F(DetailsThreadsTest, LoadOnThreadsGivesThePlainLoadsState)
{
    ASSERT_NO_FATAL_FAILURE(SaveBigJob(700));
    ExpectSameLoad(true);
    const Outcome outcome = Load(3);
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_EQ(outcome.subjects, 700);

    // Opened the ordinary way, the job holds its subjects and is not modified.
    jobfile_threads::SetDecodeSettings({2, 1});
    Reopen();
    EXPECT_EQ(doc->GetSubjects().size(), 700);
    EXPECT_FALSE(doc->IsModified());
}

// A value whose length only the full reader knows (an array) ends the cutting into runs: the records
// after it go in one run, and the state is the same.
TEST_F(DetailsThreadsTest, RecordTheSkimCannotMeasureKeepsTheRestInOneRun)
{
    ASSERT_NO_FATAL_FAILURE(SaveBigJob(700,
                                       [](int i, DetailsValues& values)
                                       {
                                           if (i != 300)
                                               return;
                                           Variant array;
                                           array.vt = VT_ARRAY | VT_I4;
                                           array.parray = SafeArrayCreateVector(VT_I4, 0, 2);
                                           values.SetValue(QStringLiteral("ARRAY"), array);
                                       }));
    ExpectSameLoad(true);
}

// Damage in the subjects list or in a link table, in the first, a middle or the last run of
// records: the same error with the same source, the same state left, and the load went the
// plain way.
TEST_F(DetailsThreadsTest, DamagedStreamGivesThePlainLoadsErrorAndState)
{
    ASSERT_NO_FATAL_FAILURE(SaveBigJob(700));
    const QByteArray saved = FileBytes(path);
    const QByteArray list = ReadStreamAt(path, kSubjectList);
    const QByteArray links = ReadStreamAt(path, kSubjectFolders);
    const QByteArray members = ReadStreamAt(path, kMemberLinks);
    ASSERT_FALSE(list.isEmpty());
    ASSERT_FALSE(links.isEmpty());
    const auto patched = [](QByteArray bytes, int at, const QByteArray& with)
    {
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    const QByteArray newerSchema("\x00\x04", 2);
    struct Case
    {
        const char* what;
        QStringList stream;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"list cut in the first run", kSubjectList, list.left(RecordOffset(list, 100) + 9)},
        {"list cut in the last run", kSubjectList, list.left(list.size() - 3)},
        {"newer record schema in a middle run", kSubjectList,
         patched(list, RecordOffset(list, 300), newerSchema)},
        {"newer record schema in the last run", kSubjectList,
         patched(list, RecordOffset(list, 699), newerSchema)},
        {"bad value type in a middle run", kSubjectList,
         patched(list,
                 list.indexOf(QByteArray("F\x00i\x00r\x00s\x00t\x00 \x00"
                                         "4\x00"
                                         "0\x00"
                                         "0\x00",
                                         18)) -
                     6,
                 QByteArray("\x7F\x00", 2))},
        {"more subjects counted than stored", kSubjectList,
         patched(list, 4, QByteArray("\xF0\x02\x00\x00", 4))},
        {"repeated subject id", kSubjectList,
         patched(list, RecordOffset(list, 400) + 4, list.mid(RecordOffset(list, 399) + 4, 7))},
        {"link table cut short", kSubjectFolders, links.left(links.size() / 2)},
        {"link table of a newer schema", kSubjectFolders, patched(links, 2, newerSchema)},
        {"stream version of a newer schema", kSubjectFolders, patched(links, 0, newerSchema)},
        {"member links cut short", kMemberLinks, members.left(members.size() - 5)},
        {"parent links empty", kFolderParents, QByteArray()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QFile restore(path);
        ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
        restore.write(saved);
        restore.close();
        RewriteStreamAt(path, c.stream, c.bytes);
        const Outcome plain = Load(0);
        EXPECT_FALSE(plain.error.empty());
        ExpectSameLoad(false);
    }
}

// Links to subjects, families and folders that are gone: the load on threads makes the plain
// load's repairs and opens the job modified.
TEST_F(DetailsThreadsTest, RepairsOnThreadsAreThePlainLoadsRepairs)
{
    ASSERT_NO_FATAL_FAILURE(SaveBigJob(700));
    ObjectLinksManyMany folders;
    folders.Link(ObjectID("100000"), ObjectID("NOFOLDER"));
    folders.Link(ObjectID("GONE"), ObjectID("100000"));
    RewriteStreamAt(path, kSubjectFolders, StreamBytes([&](Archive& ar) { folders.Write(ar); }));
    ObjectLinksManyMany members;
    members.Link(ObjectID("GONE"), ObjectID("NOFAMILY"));
    members.Link(ObjectID("100007"), ObjectID("NOFAMILY"));
    RewriteStreamAt(path, kMemberLinks, StreamBytes([&](Archive& ar) { members.Write(ar); }));
    ExpectSameLoad(true);
    EXPECT_NE(Load(2).state.back().second.indexOf("repaired 1"), -1);

    jobfile_threads::SetDecodeSettings({2, 1});
    Reopen();
    EXPECT_TRUE(doc->IsModified());
}

// Below the fewest subjects the settings ask for, or without a worker, the load stays on the
// opening thread.
TEST_F(DetailsThreadsTest, SmallJobsAndNoWorkersLoadOnTheOpeningThread)
{
    ASSERT_NO_FATAL_FAILURE(SaveBigJob(300));
    struct Case
    {
        jobfile_threads::DecodeSettings settings;
        int threaded;
    };
    for (const Case& c : std::vector<Case>{{{2, 301}, 0}, {{0, 1}, 0}, {{2, 300}, 1}})
    {
        SCOPED_TRACE(c.settings.minSubjects);
        jobfile_threads::SetDecodeSettings(c.settings);
        const int before = jobfile_threads::ThreadedLoads();
        Reopen();
        EXPECT_EQ(jobfile_threads::ThreadedLoads() - before, c.threaded);
        EXPECT_EQ(doc->GetSubjects().size(), 300);
    }
}
