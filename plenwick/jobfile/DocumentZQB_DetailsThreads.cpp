// CTheDocumentZQB: the load of the "@Details" storage with its streams decoded on worker
// threads. The compound file is read on the opening thread alone, stream after stream in the
// order of the plain load; the bytes are then decoded concurrently, the subjects list in runs
// of records, each on its own memory archive and id pool. Only when every stream decoded are
// the results taken over, in the plain load's order and with its repairs in between, so the
// job ends in the same state; a stream that fails leaves the plain load to run from the start
// and report the failure as it always did.
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/DocumentZQB_DetailsNames.h"
#include "plenwick/jobfile/JobFileDecodeThreads.h"

#include "plenwick/document/DocumentArchive.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveMemory.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <stdexcept>
#include <vector>

using namespace details_names;

namespace
{
// The bytes of one stream, when its storage holds it.
struct StreamBytes
{
    bool present = false;
    std::vector<uint8_t> bytes;
};

// A record decoded from the bytes of its stream.
template <class T> struct Staged
{
    StreamBytes stream;
    T value;
};

// A list's records, decoded in their order.
template <class Record> struct StagedList
{
    StreamBytes stream;
    std::vector<Record> records;
};

// Records of the subjects list from `start` bytes into it: `count` of them, which end at `end`
// unless they are the last.
struct SubjectRun
{
    size_t start = 0;
    size_t end = 0;
    int64_t count = 0;
    bool last = false;
    std::vector<SubjectRecord> records;
};

// Thrown on a worker when runs of records do not meet: the load goes the plain way.
struct RunsDoNotMeet : std::runtime_error
{
    RunsDoNotMeet() : std::runtime_error("subject runs do not meet") {}
};

// Runs of at least this many records; more runs than threads even out their lengths.
constexpr int32_t kMinRunRecords = 256;
constexpr int kRunsPerThread = 2;

// The stream's version word, of major 1.
void ReadStreamVersion(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, kDetailsSourceName, __LINE__);
}

// An archive over bytes that only this decoding reads.
ArchiveMemory Over(const std::vector<uint8_t>& bytes, size_t from = 0)
{
    return ArchiveMemory(const_cast<uint8_t*>(bytes.data()) + from, static_cast<int>(bytes.size() - from));
}

// Decodes a record from its stream with an id pool of this task.
template <class T> void Decode(Staged<T>& staged)
{
    if (!staged.stream.present)
        return;
    const ObjectIDPool ids;
    ArchiveMemory ar = Over(staged.stream.bytes);
    ReadStreamVersion(ar);
    staged.value.Read(ar);
}

// Decodes a list record (schema, count, records) as the lists read it, into records.
template <class Record, class ReadRecord> void DecodeList(StagedList<Record>& staged, ReadRecord readRecord)
{
    if (!staged.stream.present)
        return;
    const ObjectIDPool ids;
    ArchiveMemory ar = Over(staged.stream.bytes);
    ReadStreamVersion(ar);
    doc_archive::ReadKnownSchema(ar, kDetailsSourceName, __LINE__);
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
    {
        Record record;
        readRecord(ar, record);
        staged.records.push_back(std::move(record));
    }
}

void DecodeRun(const std::vector<uint8_t>& bytes, SubjectRun& run)
{
    const ObjectIDPool ids;
    ArchiveMemory ar = Over(bytes, run.start);
    // One by one: a damaged count ends in a short read, not in a huge allocation.
    for (int64_t i = 0; i < run.count; ++i)
    {
        SubjectRecord record;
        ItemsList::ReadItem(ar, record);
        run.records.push_back(std::move(record));
    }
    if (!run.last && static_cast<size_t>(ar.Position()) != run.end - run.start)
        throw RunsDoNotMeet();
}

// Cuts the subjects list into runs of about `runs` equal counts of records, from the header's
// end at `first`, and hands each run to `take` as soon as its end is known. Where the skim
// cannot tell a record's end, the run it is in takes every record left.
template <class Take>
void CutIntoRuns(const std::vector<uint8_t>& bytes, size_t first, int32_t count, int runs,
                 std::deque<SubjectRun>& cut, Take take)
{
    const auto perRun =
        static_cast<int32_t>(std::max<int64_t>(kMinRunRecords, (int64_t(count) + runs - 1) / runs));
    SubjectRun run;
    run.start = first;
    size_t at = first;
    for (int32_t i = 0; i < count; ++i)
    {
        if (run.count == perRun)
        {
            run.end = at;
            cut.push_back(std::move(run));
            take(cut.back());
            run = SubjectRun();
            run.start = at;
        }
        if (!ItemsList::SkimItem(bytes.data(), bytes.size(), at))
        {
            run.count += int64_t(count) - i;
            break;
        }
        ++run.count;
    }
    run.last = true;
    cut.push_back(std::move(run));
    take(cut.back());
}

// Keeps a staged record when its stream was read.
template <class T> void TakeOver(Staged<T>& staged, T& target)
{
    if (staged.stream.present)
        target = std::move(staged.value);
}
} // namespace

bool CTheDocumentZQB::LoadDetailsOnThreads(IStorage* details, bool& repaired)
{
    const jobfile_threads::DecodeSettings settings = jobfile_threads::GetDecodeSettings();
    const int workers = jobfile_threads::WorkerCount();
    if (workers <= 0)
        return false;

    DetailsSetup setup;
    bool foldersStored = false;
    bool fileStored = false;
    DetailsValues fileDetails;
    Details fileExtraDetails;
    QString fileTags;
    StagedList<FolderRecord> folders;
    Staged<ObjectLinksOneMany> folderParents, imagesFolder, subjectsHome, familiesHome, groups, composites;
    Staged<ObjectLinksOneOne> folderImage;
    Staged<ObjectLinksManyMany> subjectFolders, familyFolders;
    Staged<ItemRelationships> relationships;
    StreamBytes subjects;
    int32_t subjectCount = 0;
    bool familiesStored = false;
    Staged<FamilySetList> familySets;
    StagedList<FamilyRecord> families;
    Staged<ObjectLinksOneMany> familySetLinks;
    Staged<ObjectLinksManyMany> familyMembers;
    Staged<FamilyMemberAttributes> memberAttributes;
    std::deque<SubjectRun> runs; // a run keeps its place while the later ones are added

    // The bytes of the streams, in the order the plain load reads them; whatever goes wrong
    // here, the plain load meets it again and reports it.
    const auto read = [this](IStorage* storage, const QString& name, StreamBytes& stream)
    {
        if (!SubStreamExists(storage, name))
            return;
        const ComPtr<IStream> source = OpenSubStream(storage, name, false);
        STATSTG stat{};
        if (FAILED(source->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > uint64_t(INT_MAX))
            throw std::runtime_error("stream not read");
        stream.bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
        ULONG got = 0;
        if (!stream.bytes.empty() &&
            (FAILED(source->Read(stream.bytes.data(), static_cast<ULONG>(stream.bytes.size()), &got)) ||
             got != stream.bytes.size()))
            throw std::runtime_error("stream not read");
        stream.present = true;
    };
    try
    {
        setup = ReadDetailsAttributes(details);
        foldersStored = SubStorageExists(details, kFolders);
        if (foldersStored)
        {
            fileStored = SubStreamExists(details, kFile);
            if (fileStored)
                ReadFileDetails(details, fileDetails, fileExtraDetails, fileTags);
            const ComPtr<IStorage> storage = OpenSubStorage(details, kFolders, false);
            read(storage.Get(), kList, folders.stream);
            read(storage.Get(), kFolderParents, folderParents.stream);
            read(storage.Get(), kImagesFolder, imagesFolder.stream);
            read(storage.Get(), kFolderImage, folderImage.stream);
            read(storage.Get(), kSubjectFolders, subjectFolders.stream);
            read(storage.Get(), kSubjectsHome, subjectsHome.stream);
            read(storage.Get(), kRelationships, relationships.stream);
            read(storage.Get(), kFamilyFolders, familyFolders.stream);
            read(storage.Get(), kFamiliesHome, familiesHome.stream);
            read(storage.Get(), kGroups, groups.stream);
            read(storage.Get(), kComposites, composites.stream);
        }
        if (!SubStorageExists(details, kSubjects))
            return false;
        {
            const ComPtr<IStorage> storage = OpenSubStorage(details, kSubjects, false);
            read(storage.Get(), kList, subjects);
        }
        // The stream's version, the list's schema and its count.
        if (!subjects.present || subjects.bytes.size() < 8)
            return false;
        {
            ArchiveMemory header = Over(subjects.bytes);
            ReadStreamVersion(header);
            doc_archive::ReadKnownSchema(header, kDetailsSourceName, __LINE__);
            subjectCount = doc_archive::ReadInt32(header);
        }
        if (subjectCount < std::max(1, settings.minSubjects))
            return false;
        // The workers start on the tables read so far while this thread reads the families;
        // then it finds where the runs of subjects start, handing each out as it goes.
        jobfile_threads::TaskPool pool(workers);
        pool.Add([&] { Decode(subjectFolders); });
        pool.Add([&] { Decode(familyFolders); });
        pool.Add([&] { Decode(relationships); });
        pool.Add(
            [&]
            {
                DecodeList(folders, &FoldersList::ReadFolder);
                Decode(folderParents);
                Decode(imagesFolder);
                Decode(folderImage);
                Decode(subjectsHome);
                Decode(familiesHome);
                Decode(groups);
                Decode(composites);
            });
        familiesStored = SubStorageExists(details, kFamilies);
        if (familiesStored)
        {
            const ComPtr<IStorage> storage = OpenSubStorage(details, kFamilies, false);
            read(storage.Get(), kSets, familySets.stream);
            read(storage.Get(), kList, families.stream);
            read(storage.Get(), kFamilySets, familySetLinks.stream);
            read(storage.Get(), kFamilyMembers, familyMembers.stream);
            read(storage.Get(), kMemberAttributes, memberAttributes.stream);
        }
        pool.Add([&] { Decode(familyMembers); });
        pool.Add(
            [&]
            {
                Decode(familySets);
                DecodeList(families, &FamiliesList::ReadFamily);
                Decode(familySetLinks);
                Decode(memberAttributes);
            });
        CutIntoRuns(subjects.bytes, 8, subjectCount, kRunsPerThread * (workers + 1), runs,
                    [&pool, &bytes = subjects.bytes](SubjectRun& run)
                    { pool.Add([&bytes, target = &run] { DecodeRun(bytes, *target); }); });
        pool.Finish();
        if (pool.Failed())
            return false;
    }
    catch (...)
    {
        return false;
    }

    // Every stream decoded: taken over in the plain load's order.
    AdoptDetailsSetup(setup);
    if (foldersStored)
    {
        if (fileStored)
        {
            m_fileDetails = fileDetails;
            m_fileExtraDetails = fileExtraDetails;
            m_fileTags = fileTags;
        }
        if (folders.stream.present)
        {
            m_folders.Clear();
            for (const FolderRecord& record : folders.records)
                m_folders.Add(record);
        }
        if (m_folders.GetCount() > 0)
        {
            TakeOver(folderParents, m_folderParentLinks);
            TakeOver(imagesFolder, m_imageFolderLinks);
            TakeOver(folderImage, m_folderImageLinks);
            TakeOver(subjectFolders, m_subjectFolderLinks);
            TakeOver(subjectsHome, m_subjectHomeLinks);
            TakeOver(relationships, m_subjectRelationships);
            TakeOver(familyFolders, m_familyFolderLinks);
            TakeOver(familiesHome, m_familyHomeLinks);
            TakeOver(groups, m_groupLinks);
            TakeOver(composites, m_compositeLinks);
        }
        repaired |= RepairFolderLinks();
    }

    m_subjects.Clear();
    for (SubjectRun& run : runs)
        m_subjects.AddRecords(std::move(run.records));
    repaired |= RepairSubjectLinks();

    if (familiesStored)
    {
        TakeOver(familySets, m_familySets);
        if (families.stream.present)
        {
            m_families.Clear();
            for (const FamilyRecord& record : families.records)
                m_families.Add(record);
        }
        if (m_families.GetCount() > 0)
        {
            TakeOver(familySetLinks, m_familySetLinks);
            TakeOver(familyMembers, m_familyMemberLinks);
            LinkFamiliesWithoutSet();
            TakeOver(memberAttributes, m_familyMembers);
        }
    }
    repaired |= RepairFamilyLinks(familiesStored);
    jobfile_threads::CountThreadedLoad();
    return true;
}
