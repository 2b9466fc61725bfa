// CTheDocumentZQB: the "@Details" storage of the job file: its load and save order, the
// generic named-record reader and writer, and the repairs of the link tables on load.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/jobfile/JobFileLogInternal.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/ArchiveStream.h"
#include "shared/foundation/MyException.h"

#include <set>
#include <vector>

namespace
{
// Makes `stream` hold exactly the bytes of `bytes`, in one write, or leaves it untouched when it
// holds them already.
void WriteWholeStream(IStream* stream, const ArchiveMemory& bytes)
{
    ArchiveStream ar(stream, ArchiveStream::Buffering::Whole);
    ar.Seek(0, 0);
    ar.Write(bytes.Data(), bytes.Size());
    ar.Truncate();
}

const QString kDetails = QStringLiteral("@Details");
const QString kAttributes = QStringLiteral("@Attributes");
const QString kFile = QStringLiteral("@File");
const QString kFolders = QStringLiteral("@Folders");
const QString kSubjects = QStringLiteral("@Subjects");
const QString kFamilies = QStringLiteral("@Families");
const QString kMatch = QStringLiteral("@Match");
const QString kList = QStringLiteral("@List");
const QString kListCopy = QStringLiteral("@List_copy");
const QString kList2 = QStringLiteral("@List_2");
const QString kSets = QStringLiteral("@Sets");
const QString kTable = QStringLiteral("@Table");
const QString kFolderParents = QStringLiteral("@Links");
const QString kImagesFolder = QStringLiteral("@Links#ImagesFolder");
const QString kFolderImage = QStringLiteral("@Links#FolderImage");
const QString kSubjectFolders = QStringLiteral("@Links#Subjects");
const QString kSubjectsHome = QStringLiteral("@Links#SubjectsHome");
const QString kRelationships = QStringLiteral("@Links#SubjectsRelationships");
const QString kFamilyFolders = QStringLiteral("@Links#Families");
const QString kFamiliesHome = QStringLiteral("@Links#FamiliesHome");
const QString kGroups = QStringLiteral("@Links#Groups");
const QString kComposites = QStringLiteral("@Links#Composites");
const QString kFamilySets = QStringLiteral("@Links#Folders");
const QString kFamilyMembers = QStringLiteral("@Links#Subjects");
const QString kMemberAttributes = QStringLiteral("@Subjects#Atts");

// The source that refusals of the details storage name.
constexpr const char* kDetailsSourceName = "DocumentDetailsZQB";

bool IsEmptyRecord(const ObjectLinksManyMany& links)
{
    return links.IsEmpty();
}
bool IsEmptyRecord(const ObjectLinksOneMany& links)
{
    return links.IsEmpty();
}
bool IsEmptyRecord(const ObjectLinksOneOne& links)
{
    return links.IsEmpty();
}
bool IsEmptyRecord(const ItemRelationships& links)
{
    return links.IsEmpty();
}

// A tag set that holds something other than a new set's defaults.
bool IsChangedTagSet(const DetailsTags& tags)
{
    return tags != DetailsTags();
}

// Drops every link of the "many" objects `keep` refuses, all their links in the table.
template <class Keep> bool DropMany(ObjectLinksOneMany& links, const ObjectIDList& manys, Keep keep)
{
    bool dropped = false;
    for (const ObjectID& many : manys)
    {
        if (!keep(many))
        {
            links.Unlink(many);
            dropped = true;
        }
    }
    return dropped;
}

// True when `id` shares the text of `*last`, the id visited before it (null for none); `id` then
// becomes the one visited before. The links of an id follow one another in a table's visit, so
// that the first of them decides for all.
bool RepeatsText(const ObjectID*& last, const ObjectID& id)
{
    const bool repeats = last && last->TextStorage() == id.TextStorage();
    last = &id;
    return repeats;
}

// The objects of the links of `links`, in ObjectID order.
std::vector<const ObjectID*> LinkedObjects(const ObjectLinksOneMany& links)
{
    std::vector<const ObjectID*> objects;
    objects.reserve(links.GetCount());
    links.ForEachLink([&](const ObjectID& many, const ObjectID&) { objects.push_back(&many); });
    return objects;
}

// Tells of ids asked in ObjectID order whether one of `ids`, in ObjectID order too, shares its
// text: one walk along both.
class SharedTextWalk
{
public:
    explicit SharedTextWalk(const std::vector<const ObjectID*>& ids) : m_at(ids.begin()), m_end(ids.end()) {}
    bool Holds(const ObjectID& id)
    {
        const ObjectIDLess less;
        while (m_at != m_end && less(**m_at, id))
            ++m_at;
        return m_at != m_end && (*m_at)->TextStorage() == id.TextStorage();
    }

private:
    std::vector<const ObjectID*>::const_iterator m_at;
    std::vector<const ObjectID*>::const_iterator m_end;
};
} // namespace

template <class T> void CTheDocumentZQB::ReadNamedRecord(IStorage* storage, const QString& name, T& object)
{
    ReadVersionedStream(storage, name, kDetailsSourceName, __LINE__, [&](Archive& ar) { object.Read(ar); });
}

template <class T>
void CTheDocumentZQB::WriteNamedRecord(IStorage* storage, const QString& name, const T& object)
{
    if (IsEmptyRecord(object) && !SubStreamExists(storage, name))
        return;
    WriteVersionedStream(storage, name, [&](Archive& ar) { object.Write(ar); });
}

// ---- Load

void CTheDocumentZQB::LoadDetailsStorage(IStorage* root)
{
    m_repairedOnLoad = false;
    if (!SubStorageExists(root, kDetails))
    {
        // A job without details still has its individual images to match.
        m_repairedOnLoad = RebuildMatchTableOnLoad();
        return;
    }
    ComPtr<IStorage> details = OpenSubStorage(root, kDetails, false);
    {
        ArchiveStream ar(OpenSubStream(details.Get(), kAttributes, false).Get(),
                         ArchiveStream::Buffering::Whole);
        const int version = doc_archive::ReadKnownSchema(ar, kDetailsSourceName, __LINE__, 3) >> 8;
        DetailsSetup setup = m_detailsSetup;
        setup.fileFields.Read(ar);
        setup.folderFields.Read(ar);
        setup.subjectFields.Read(ar);
        setup.imageFields.Read(ar);
        setup.folderTags.Read(ar);
        setup.subjectTags.Read(ar);
        if (version >= 2)
            setup.imageTags.Read(ar);
        if (version >= 3)
        {
            setup.familyFields.Read(ar);
            setup.familyTags.Read(ar);
        }
        AdoptDetailsSetup(setup);
    }

    bool repaired = false;
    if (SubStorageExists(details.Get(), kFolders))
    {
        if (SubStreamExists(details.Get(), kFile))
        {
            ArchiveStream ar(OpenSubStream(details.Get(), kFile, false).Get(),
                             ArchiveStream::Buffering::Whole);
            const int version = doc_archive::ReadKnownSchema(ar, kDetailsSourceName, __LINE__, 2) >> 8;
            m_fileDetails.Read(ar);
            ReadDetails(ar, m_fileExtraDetails);
            m_fileTags = version >= 2 ? doc_archive::ReadString(ar) : QString();
        }
        ComPtr<IStorage> folders = OpenSubStorage(details.Get(), kFolders, false);
        ReadVersionedStream(folders.Get(), kList, kDetailsSourceName, __LINE__,
                            [&](Archive& ar) { m_folders.Read(ar); });
        if (m_folders.GetCount() > 0)
        {
            IStorage* storage = folders.Get();
            ReadNamedRecord(storage, kFolderParents, m_folderParentLinks);
            ReadNamedRecord(storage, kImagesFolder, m_imageFolderLinks);
            ReadNamedRecord(storage, kFolderImage, m_folderImageLinks);
            ReadNamedRecord(storage, kSubjectFolders, m_subjectFolderLinks);
            ReadNamedRecord(storage, kSubjectsHome, m_subjectHomeLinks);
            ReadNamedRecord(storage, kRelationships, m_subjectRelationships);
            ReadNamedRecord(storage, kFamilyFolders, m_familyFolderLinks);
            ReadNamedRecord(storage, kFamiliesHome, m_familyHomeLinks);
            ReadNamedRecord(storage, kGroups, m_groupLinks);
            ReadNamedRecord(storage, kComposites, m_compositeLinks);
        }
        repaired |= RepairFolderLinks();
    }

    if (SubStorageExists(details.Get(), kSubjects))
    {
        ComPtr<IStorage> subjects = OpenSubStorage(details.Get(), kSubjects, false);
        if (SubStreamExists(subjects.Get(), kList))
        {
            ReadVersionedStream(subjects.Get(), kList, kDetailsSourceName, __LINE__,
                                [&](Archive& ar) { m_subjects.Read(ar); });
        }
        else if (HoldsBytes(subjects.Get(), kListCopy) || HoldsBytes(subjects.Get(), kList2))
        {
            // The copies show that the job had subjects: opening without them would drop every
            // link to them and the next save would make the loss permanent.
            throw Archive::EndOfFile(kDetailsSourceName, __LINE__);
        }
    }
    repaired |= RepairSubjectLinks();

    bool familiesRead = false;
    if (SubStorageExists(details.Get(), kFamilies))
    {
        ComPtr<IStorage> families = OpenSubStorage(details.Get(), kFamilies, false);
        ReadVersionedStream(families.Get(), kSets, kDetailsSourceName, __LINE__,
                            [&](Archive& ar) { m_familySets.Read(ar); });
        ReadVersionedStream(families.Get(), kList, kDetailsSourceName, __LINE__,
                            [&](Archive& ar) { m_families.Read(ar); });
        if (m_families.GetCount() > 0)
        {
            ReadNamedRecord(families.Get(), kFamilySets, m_familySetLinks);
            ReadNamedRecord(families.Get(), kFamilyMembers, m_familyMemberLinks);
            for (const ObjectID& family : m_families.GetIds())
            {
                if (!m_familySetLinks.IsLinked(family))
                    m_familySetLinks.Link(family, ObjectID());
            }
            ReadVersionedStream(families.Get(), kMemberAttributes, kDetailsSourceName, __LINE__,
                                [&](Archive& ar) { m_familyMembers.Read(ar); });
        }
        familiesRead = true;
    }
    repaired |= RepairFamilyLinks(familiesRead);
    DiscardAllSubjectLookups();
    DiscardFamilyLookups();

    bool matchRead = false;
    if (SubStorageExists(details.Get(), kMatch))
    {
        ComPtr<IStorage> match = OpenSubStorage(details.Get(), kMatch, false);
        ReadVersionedStream(match.Get(), kTable, kDetailsSourceName, __LINE__,
                            [&](Archive& ar)
                            {
                                m_matchTable.Read(ar);
                                matchRead = true;
                            });
    }
    if (!matchRead)
        repaired |= RebuildMatchTableOnLoad();
    m_repairedOnLoad = repaired;
}

// Builds the match table afresh from the individual images; a table with rows is a repair to
// save, or its row keys would differ on every open.
bool CTheDocumentZQB::RebuildMatchTableOnLoad()
{
    RebuildMatchTable();
    return m_matchTable.Count() > 0;
}

// True when `storage` holds the stream `name` and it is not empty.
bool CTheDocumentZQB::HoldsBytes(IStorage* storage, const QString& name)
{
    if (!SubStreamExists(storage, name))
        return false;
    STATSTG stat{};
    return SUCCEEDED(OpenSubStream(storage, name, false)->Stat(&stat, STATFLAG_NONAME)) &&
           stat.cbSize.QuadPart > 0;
}

// Folders without a parent link become root folders; a parent that is not a folder makes its
// children root folders; folder-side links of every table to folders that do not exist go.
// The empty folder id as an owner is how a family or image is held without a folder: such
// links are dropped as the job file always did, but that is not a repair to be saved.
bool CTheDocumentZQB::RepairFolderLinks()
{
    bool repaired = false;
    const auto exists = [this](const ObjectID& folder) { return FolderExists(folder); };
    // Parent links of ids that are no folders go; folders without a parent, or whose parent
    // is no folder, become root folders.
    ObjectIDList strays;
    m_folderParentLinks.ForEachLink(
        [&](const ObjectID& folder, const ObjectID&)
        {
            if (!exists(folder))
                strays.append(folder);
        });
    for (const ObjectID& folder : strays)
    {
        m_folderParentLinks.Unlink(folder);
        repaired = true;
    }
    for (const ObjectID& folder : m_folders.GetIds())
    {
        const bool linked = m_folderParentLinks.IsLinked(folder);
        const ObjectID parent = m_folderParentLinks.GetOne(folder);
        if (!linked || (!parent.IsEmpty() && !exists(parent)))
        {
            m_folderParentLinks.Link(folder, ObjectID());
            repaired = true;
        }
    }
    repaired |= BreakFolderCycles();
    for (const ObjectID& folder : m_imageFolderLinks.GetOnes())
    {
        if (exists(folder))
        {
            for (const ObjectID& image : m_imageFolderLinks.GetLinkedObjects(folder))
            {
                if (!ImageExists(image))
                {
                    m_imageFolderLinks.Unlink(image);
                    repaired = true;
                }
            }
        }
        else
        {
            m_imageFolderLinks.UnlinkOne(folder);
            repaired |= !folder.IsEmpty();
        }
    }
    for (ObjectLinksOneMany* homes : {&m_subjectHomeLinks, &m_familyHomeLinks})
    {
        std::vector<ObjectID> missing;
        homes->ForEachOne(
            [&](const ObjectID& folder)
            {
                if (!exists(folder))
                    missing.push_back(folder);
            });
        for (const ObjectID& folder : missing)
        {
            homes->UnlinkOne(folder);
            repaired |= !folder.IsEmpty();
        }
    }
    // Further folders and relationships: the folder is the target.
    for (ObjectLinksManyMany* further : {&m_subjectFolderLinks, &m_familyFolderLinks})
    {
        std::vector<ObjectID> missing;
        further->ForEachTarget(
            [&](const ObjectID& folder)
            {
                if (!exists(folder))
                    missing.push_back(folder);
            });
        for (const ObjectID& folder : missing)
            further->UnlinkTarget(folder);
        repaired |= !missing.empty();
    }
    for (const ObjectID& folder : m_subjectRelationships.GetFolders())
    {
        if (!exists(folder))
        {
            m_subjectRelationships.RemoveFolder(folder);
            repaired = true;
        }
    }
    return repaired;
}

// A chain of parent links that comes back to a folder on it has no root: the folder whose
// parent closes the loop becomes a root folder.
bool CTheDocumentZQB::BreakFolderCycles()
{
    bool repaired = false;
    std::set<ObjectID, ObjectIDLess> reachesRoot;
    for (const ObjectID& start : m_folders.GetIds())
    {
        std::set<ObjectID, ObjectIDLess> chain;
        ObjectID folder = start;
        while (!folder.IsEmpty() && !reachesRoot.count(folder))
        {
            chain.insert(folder);
            const ObjectID parent = m_folderParentLinks.GetOne(folder);
            if (chain.count(parent))
            {
                m_folderParentLinks.Link(folder, ObjectID());
                repaired = true;
                break;
            }
            folder = parent;
        }
        reachesRoot.insert(chain.begin(), chain.end());
    }
    return repaired;
}

// Subjects that the subjects list does not hold lose their folder, home and relationship
// links.
bool CTheDocumentZQB::RepairSubjectLinks()
{
    bool repaired = false;
    // The tables visit their links in id order: the subjects are looked up in one walk each,
    // and a subject with a home link only for that link.
    ObjectIDList missing;
    auto subjects = m_subjects.WalkIds();
    std::vector<const ObjectID*> homed;
    homed.reserve(m_subjectHomeLinks.GetCount());
    m_subjectHomeLinks.ForEachLink(
        [&](const ObjectID& subject, const ObjectID&)
        {
            homed.push_back(&subject);
            if (!subjects.Contains(subject))
                missing.append(subject);
        });
    subjects = m_subjects.WalkIds();
    SharedTextWalk homes(homed);
    const ObjectID* last = nullptr;
    m_subjectFolderLinks.ForEachLink(
        [&](const ObjectID& subject, const ObjectID&)
        {
            if (!RepeatsText(last, subject) && !homes.Holds(subject) && !subjects.Contains(subject))
                missing.append(subject);
        });
    subjects = m_subjects.WalkIds();
    for (const ObjectID& subject : m_subjectRelationships.GetSubjects())
    {
        if (!subjects.Contains(subject))
            missing.append(subject);
    }
    for (const ObjectID& subject : missing)
    {
        m_subjectFolderLinks.UnlinkSource(subject);
        m_subjectHomeLinks.Unlink(subject);
        m_subjectRelationships.RemoveSubject(subject);
        repaired = true;
    }
    return repaired;
}

// Member links of subjects that do not exist go, and so do the folder links of families
// that the families list does not hold; set links and member attributes of such families
// too, so that no table names an id that is gone.
bool CTheDocumentZQB::RepairFamilyLinks(bool familiesRead)
{
    bool repaired = false;
    // The tables visit their links in id order: the ids are looked up in one walk each.
    if (familiesRead)
    {
        // The subjects repair has left home links only to subjects the list holds: those are
        // not looked up again.
        ObjectIDList strays;
        const std::vector<const ObjectID*> homed = LinkedObjects(m_subjectHomeLinks);
        SharedTextWalk homes(homed);
        auto subjects = m_subjects.WalkIds();
        m_familyMemberLinks.ForEachLink(
            [&](const ObjectID& subject, const ObjectID& family)
            {
                if (!homes.Holds(subject) && !subjects.Contains(subject) && m_families.Contains(family))
                    strays.append(subject);
            });
        for (const ObjectID& subject : strays)
        {
            m_familyMemberLinks.UnlinkSource(subject);
            repaired = true;
        }
    }
    ObjectIDList missing;
    auto families = m_families.WalkIds();
    const ObjectID* last = nullptr;
    m_familyFolderLinks.ForEachLink(
        [&](const ObjectID& family, const ObjectID&)
        {
            if (!RepeatsText(last, family) && !families.Contains(family))
                missing.append(family);
        });
    for (const ObjectLinksOneMany* owners : {&m_familyHomeLinks, &m_familySetLinks})
    {
        families = m_families.WalkIds();
        owners->ForEachLink(
            [&](const ObjectID& family, const ObjectID&)
            {
                if (!families.Contains(family))
                    missing.append(family);
            });
    }
    families = m_families.WalkIds();
    last = nullptr;
    m_familyMemberLinks.ForEachLinkByTarget(
        [&](const ObjectID&, const ObjectID& family)
        {
            if (!RepeatsText(last, family) && !families.Contains(family))
                missing.append(family);
        });
    for (const ObjectID& family : missing)
    {
        m_familyFolderLinks.UnlinkSource(family);
        m_familyHomeLinks.Unlink(family);
        m_familySetLinks.Unlink(family);
        m_familyMemberLinks.UnlinkTarget(family);
        m_familyMembers.RemoveFamily(family);
        repaired = true;
    }
    return repaired;
}

// ---- Save

void CTheDocumentZQB::SaveDetailsStorage(IStorage* root)
{
    ComPtr<IStorage> details = OpenSubStorage(root, kDetails, true);
    {
        const DetailsSetup& setup = m_detailsSetup;
        const bool version3 = setup.familyFields.GetCount() > 0 || IsChangedTagSet(setup.familyTags);
        const bool version2 = version3 || IsChangedTagSet(setup.imageTags);
        WriteVersionedStream(
            details.Get(), kAttributes,
            [&](Archive& ar)
            {
                setup.fileFields.Write(ar);
                setup.folderFields.Write(ar);
                setup.subjectFields.Write(ar);
                setup.imageFields.Write(ar);
                setup.folderTags.Write(ar);
                setup.subjectTags.Write(ar);
                if (version2)
                    setup.imageTags.Write(ar);
                if (version3)
                {
                    setup.familyFields.Write(ar);
                    setup.familyTags.Write(ar);
                }
            },
            version3   ? 0x0300
            : version2 ? 0x0200
                       : 0x0100);
    }

    ComPtr<IStorage> folders = OpenSubStorage(details.Get(), kFolders, true);
    {
        const bool withTags = !m_fileTags.isEmpty();
        WriteVersionedStream(
            details.Get(), kFile,
            [&](Archive& ar)
            {
                m_fileDetails.Write(ar);
                WriteDetails(ar, m_fileExtraDetails);
                if (withTags)
                    doc_archive::WriteString(ar, m_fileTags);
            },
            withTags ? 0x0200 : 0x0100);
    }
    WriteVersionedStream(folders.Get(), kList, [&](Archive& ar) { m_folders.Write(ar); });
    IStorage* storage = folders.Get();
    WriteNamedRecord(storage, kFolderParents, m_folderParentLinks);
    WriteNamedRecord(storage, kImagesFolder, m_imageFolderLinks);
    WriteNamedRecord(storage, kFolderImage, m_folderImageLinks);
    WriteNamedRecord(storage, kSubjectFolders, m_subjectFolderLinks);
    WriteNamedRecord(storage, kSubjectsHome, m_subjectHomeLinks);
    WriteNamedRecord(storage, kRelationships, m_subjectRelationships);
    WriteNamedRecord(storage, kFamilyFolders, m_familyFolderLinks);
    WriteNamedRecord(storage, kFamiliesHome, m_familyHomeLinks);
    WriteNamedRecord(storage, kGroups, m_groupLinks);
    WriteNamedRecord(storage, kComposites, m_compositeLinks);

    ComPtr<IStorage> subjects = OpenSubStorage(details.Get(), kSubjects, true);
    {
        // "@List" and its byte copies for older readers, "@List_copy" and "@List_2", from one
        // encoding; a stream that holds these bytes already keeps its storage.
        ArchiveMemory list(4000);
        doc_archive::WriteSchema(list, 0x0100);
        m_subjects.Write(list);
        WriteWholeStream(OpenSubStream(subjects.Get(), kList, true).Get(), list);
        ComPtr<IStream> copy = OpenSubStream(subjects.Get(), kListCopy, true);
        try
        {
            WriteWholeStream(copy.Get(), list);
        }
        catch (const Archive::Exception&)
        {
            // A failed copy leaves it empty and the save goes on.
            LogSwallowedException(JobFileLog(), "the subjects' list copy was not written");
            ULARGE_INTEGER none{};
            copy->SetSize(none);
        }
        WriteWholeStream(OpenSubStream(subjects.Get(), kList2, true).Get(), list);
    }

    ComPtr<IStorage> families = OpenSubStorage(details.Get(), kFamilies, true);
    WriteVersionedStream(families.Get(), kSets, [&](Archive& ar) { m_familySets.Write(ar); });
    WriteVersionedStream(families.Get(), kList, [&](Archive& ar) { m_families.Write(ar); });
    {
        // Families without a set are linked to the empty id in memory only.
        ObjectLinksOneMany setLinks;
        for (const ObjectID& set : m_familySetLinks.GetOnes())
        {
            if (set.IsEmpty())
                continue;
            for (const ObjectID& family : m_familySetLinks.GetLinkedObjects(set))
                setLinks.Link(family, set);
        }
        WriteNamedRecord(families.Get(), kFamilySets, setLinks);
    }
    WriteNamedRecord(families.Get(), kFamilyMembers, m_familyMemberLinks);
    WriteVersionedStream(families.Get(), kMemberAttributes, [&](Archive& ar) { m_familyMembers.Write(ar); });

    ComPtr<IStorage> match = OpenSubStorage(details.Get(), kMatch, true);
    WriteVersionedStream(match.Get(), kTable, [&](Archive& ar) { m_matchTable.Write(ar); });
}
