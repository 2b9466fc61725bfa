// The template catalogue: the sets, the scan of the template folder trees with its file table,
// the prune, the watchers and the registry of catalogues.
#include "shared/design/Designs.h"

#include "shared/design/DesignLogInternal.h"
#include "shared/foundation/EventSource.h"
#include "shared/foundation/PathFunctions.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace
{
// Kept inside a function so that it exists on first use, even if another file's static
// initialisation gets here first. The source is not owned, and null simply means that no event is
// fired.
EventSource*& CatalogueEvents()
{
    static EventSource* events = nullptr;
    return events;
}

DesignCatalogueServices& Services()
{
    static DesignCatalogueServices services;
    return services;
}

// Non-owning pointers: the CDesigns constructor appends, the destructor takes the pointer out.
// Order of creation is therefore the order of every rescan and of the test listing.
std::vector<CDesigns*>& Registry()
{
    static std::vector<CDesigns*> registry;
    return registry;
}

bool& WatchingFlag()
{
    static bool watching = false;
    return watching;
}

// Asked anew by each rescan, so a changed setting takes effect at the next scan and not before.
bool MonitorTemplatePaths()
{
    return !Services().monitorTemplatePaths || Services().monitorTemplatePaths();
}

// The folder above the program's own folder: relative folder names resolve against it.
QString BaseFolder()
{
    const QString program = ProgramFolder();
    const QString parent = FolderOf(program);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// The canonical absolute path of a folder or file (links resolved, relative names against the
// base folder); empty when it does not exist or cannot be resolved.
QString CanonicalPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString system = ToSystemPath(path);
    // realpath would resolve a relative name against the process's current folder, so the base
    // folder is put in front first.
    if (!system.startsWith(u'/'))
        system = CombinePath(BaseFolder(), system);
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(system).constData(), resolved))
        return QString();
    return QFile::decodeName(resolved);
}

// The file name without folders and without its last extension; empty for a name that is
// nothing but an extension.
QString DesignFileTitle(const QString& path)
{
    // Only the last dot counts: "a.b.ext" gives "a.b", "name" stays "name", and ".ext" gives an
    // empty title, which makes ScanFile pass the file over.
    const QString name = FileNameOf(path);
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

int64_t LastWriteOf(const struct stat& info)
{
    // The seconds are widened before the multiplication so that it runs in 64 bits. 2 s and 5 ns
    // give 2000000005.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// kind 1 the path; kind 2 table, condition and column joined by ':'; kind 3 "rc/" and the
// resource name; others empty.
QString DesignLocationText(const DesignLocation& location)
{
    switch (location.kind)
    {
    case DesignLocation::kFile:
        return location.path;
    case DesignLocation::kBlob:
    {
        QStringList condition;
        // Keys are joined in their stored order: table T, keys Id 5 and Lang en, column Data give
        // "T:Id = 5 AND Lang = en:Data".
        for (const auto& [column, value] : location.keys)
            condition << column + QStringLiteral(" = ") + value.toString();
        return location.table + u':' + condition.join(QStringLiteral(" AND ")) + u':' + location.column;
    }
    case DesignLocation::kResource:
        return QStringLiteral("rc/") + location.resourceName;
    default:
        return QString();
    }
}

void WriteTestListing()
{
    const QString target = DesignCatalogueTestListingPath();
    if (target.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader of
    // the listing sees the old list or the new one, never half of one.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const CDesigns* designs : Registry())
        for (const DesignSetEntry& entry : designs->Set(1).Entries())
            file.write(QFile::encodeName(entry.path) + '\n');
    file.commit();
}
} // namespace

// ---- DesignSet

void DesignSet::Add(const QString& path, const DesignLocation& location, const QString& subfolder,
                    const QString& name, const QString& key, const QString& defaultItem, const QString& text1,
                    const QString& text2, const QString& text3, int32_t number)
{
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
    {
        m_entries.push_back(
            DesignSetEntry{path, name, location, subfolder, key, defaultItem, text1, text2, text3, number});
        // List iterators stay valid while other entries come and go, which is why the three
        // indexes can store them instead of copies.
        const Iterator entry = std::prev(m_entries.end());
        m_byPath.emplace(path, entry);
        m_bySubfolder.emplace(subfolder, entry);
        m_byName.emplace(name, entry);
        m_subfolders.insert(subfolder);
        return;
    }
    const Iterator entry = found->second;
    // An entry without a location and one with a location do not overwrite each other; the one
    // stored first wins.
    if ((entry->location.kind == DesignLocation::kNone) != (location.kind == DesignLocation::kNone))
        return;
    // This comparison is case-sensitive although the index is not, so a change from "Plan" to
    // "plan" is taken over as well.
    if (entry->name != name)
    {
        // The index entry has to be found under the old name, so it goes before entry->name is
        // overwritten.
        EraseFrom(m_byName, entry->name, entry);
        m_byName.emplace(name, entry);
        entry->name = name;
    }
    entry->key = key;
    entry->defaultItem = defaultItem;
    entry->text1 = text1;
    entry->text2 = text2;
    entry->text3 = text3;
    entry->number = number;
}

void DesignSet::EraseFrom(std::multimap<QString, Iterator, DesignTextLess>& index, const QString& key,
                          Iterator entry)
{
    // Several entries can share a key, and keys differing only in case count as equal, so the
    // iterator decides which one is meant.
    auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == entry)
        {
            index.erase(it);
            return;
        }
}

bool DesignSet::Remove(const QString& path)
{
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
        return false;
    const Iterator entry = found->second;
    // The indexes are cleaned while the list node still exists, because its subfolder and name are
    // the keys to look under. The node itself goes last.
    m_byPath.erase(found);
    EraseFrom(m_bySubfolder, entry->subfolder, entry);
    EraseFrom(m_byName, entry->name, entry);
    m_entries.erase(entry);
    return true;
}

void DesignSet::Clear()
{
    m_byPath.clear();
    m_bySubfolder.clear();
    m_byName.clear();
    m_subfolders.clear();
    m_entries.clear();
}

// The pointer stays good until that entry is removed or the set is cleared; a later Add for the
// same path changes the entry in place.
const DesignSetEntry* DesignSet::Find(const QString& path) const
{
    const auto found = m_byPath.find(path);
    return found == m_byPath.end() ? nullptr : &*found->second;
}

std::vector<const DesignSetEntry*> DesignSet::InSubfolder(const QString& subfolder) const
{
    std::vector<const DesignSetEntry*> out;
    auto [first, last] = m_bySubfolder.equal_range(subfolder);
    for (auto it = first; it != last; ++it)
        out.push_back(&*it->second);
    return out;
}

std::vector<const DesignSetEntry*> DesignSet::Named(const QString& name) const
{
    std::vector<const DesignSetEntry*> out;
    auto [first, last] = m_byName.equal_range(name);
    for (auto it = first; it != last; ++it)
        out.push_back(&*it->second);
    return out;
}

// ---- CDesignSets

CDesignSets::~CDesignSets() = default;

// The defaults below describe a catalogue that has never scanned anything; CDesigns overrides them
// with the results of its last scan.
QStringList CDesignSets::GetFolders() const
{
    return {};
}

int CDesignSets::GetFileCount(int) const
{
    return 0;
}

QString CDesignSets::GetFilePath(int, int) const
{
    return {};
}

DesignHeader CDesignSets::GetFileHeader(int, int) const
{
    return {};
}

// ---- CDesigns

CDesigns::CDesigns(DirectoryWatcher::Callback changeCallback, DesignHeaderReader reader)
    : m_changeCallback(changeCallback), m_reader(std::move(reader))
{
    Registry().push_back(this);
}

CDesigns::~CDesigns()
{
    std::vector<CDesigns*>& registry = Registry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    m_watcher.reset();
}

QStringList CDesigns::GetFolders() const
{
    return m_folders;
}

int CDesigns::GetFileCount(int folder) const
{
    // A folder in which no template was found has an index in m_folders but no key here, hence the
    // separate answer for a missing key.
    const auto found = m_listing.find(folder);
    return found == m_listing.end() ? 0 : static_cast<int>(found->second.size());
}

QString CDesigns::GetFilePath(int folder, int item) const
{
    const auto found = m_listing.find(folder);
    // at() throws std::out_of_range for an item outside the listing, a negative one included,
    // since the cast turns it into a huge number.
    return found == m_listing.end() ? QString() : found->second.at(static_cast<size_t>(item)).path;
}

DesignHeader CDesigns::GetFileHeader(int folder, int item) const
{
    const auto found = m_listing.find(folder);
    return found == m_listing.end() ? DesignHeader{} : found->second.at(static_cast<size_t>(item)).header;
}

void CDesigns::FireChange()
{
    if (EventSource* events = DesignCatalogueEvents())
    {
        // The event lives on the stack for the length of Notify, so a handler must not keep its
        // address.
        const DesignsChange event;
        events->Notify(&event);
    }
}

void CDesigns::SetPrimaryFolder(const QString& path)
{
    if (path == m_primaryFolder)
        return;
    // Stored before the scan because Rescan reads it. Without a watcher the scan does nothing, but
    // the folder is remembered for the next one.
    m_primaryFolder = path;
    if (Rescan(true))
        FireChange();
}

void CDesigns::UseJobFolders()
{
    m_folderMode = kJobFolders;
    m_primaryFolder.clear();
    if (Rescan(true))
        FireChange();
}

// Sets, file table and listing keep their contents until the next rescan. That one finds no folder
// to visit, so even a rescan that is not full then empties the sets through Prune.
void CDesigns::Reset()
{
    m_folderMode = kPrimaryOnly;
    m_primaryFolder.clear();
}

void CDesigns::CreateWatcher()
{
    // The new watcher knows no folders and does not run yet; Rescan adds the folders and starts
    // it.
    m_watcher = std::make_unique<DirectoryWatcher>(m_changeCallback, 0);
}

void CDesigns::DeleteWatcher()
{
    // What was catalogued stays readable, but Rescan returns at once until a new watcher is
    // created.
    m_watcher.reset();
}

bool CDesigns::Rescan(bool full)
{
    if (!m_watcher)
        return false;
    // A full rescan starts from nothing; the templates it had are remembered, so that losing
    // one is reported although nothing is left for the prune to remove.
    std::set<QString> before;
    if (full)
    {
        for (const DesignSet& set : m_sets)
            for (const DesignSetEntry& entry : set.Entries())
                before.insert(entry.path);
        for (DesignSet& set : m_sets)
            set.Clear();
        m_files.clear();
    }

    // The watcher rests during the scan and its folder list is built again from scratch, so
    // folders no longer in use drop out.
    m_watcher->Stop();
    m_watcher->ClearFolders();
    // ScanFile sets the mark again for the files it meets; those still unmarked afterwards are
    // what Prune takes for deleted.
    for (auto& [path, record] : m_files)
        record.seen = false;

    const bool monitor = MonitorTemplatePaths();
    ScanResult result;
    bool catalogued = false;
    if (!m_primaryFolder.isEmpty())
    {
        if (monitor)
        {
            const QString canonical = CanonicalPath(m_primaryFolder);
            // A primary folder that cannot be resolved, for instance because it does not exist
            // yet, is still handed to the watcher under its plain path.
            m_watcher->AddFolder(canonical.isEmpty() ? ToSystemPath(m_primaryFolder) : canonical);
        }
        // The call stands on the left of || so that it runs even when something was already
        // catalogued; the same order is used throughout the scan.
        catalogued = ScanFolder(m_primaryFolder, QString(), result) || catalogued;
    }
    if (m_folderMode == kJobFolders)
    {
        for (const QString& folder : GetTemplateFolders(true))
        {
            const QString canonical = CanonicalPath(folder);
            // A job folder that is the primary folder, or lies in a tree already walked, is
            // neither watched nor scanned a second time.
            if (canonical.isEmpty() || result.visited.count(canonical))
                continue;
            if (monitor)
                m_watcher->AddFolder(canonical);
            catalogued = ScanFolder(canonical, QString(), result) || catalogued;
        }
    }
    // Has to follow the last ScanFolder call, or files of folders not yet visited would count as
    // gone.
    const bool removed = Prune();
    // Folders and listing are replaced together, as the listing's keys are positions in the folder
    // list. Until here the getters answer from the previous scan.
    m_folders = std::move(result.folders);
    m_listing = std::move(result.listing);
    if (monitor && m_folderMode != kPrimaryOnly)
        m_watcher->Start();

    // Example: the only template is deleted and a full rescan runs. Nothing is catalogued and
    // Prune finds the sets already empty, so this comparison alone reports the change. For a
    // rescan that is not full, the remembered paths are empty and Prune does the reporting.
    bool lost = false;
    for (const QString& path : before)
        if (!m_sets[1].Find(path) && !m_sets[3].Find(path))
            lost = true;
    WriteTestListing();
    return catalogued || removed || lost;
}

bool CDesigns::ScanFolder(const QString& folder, const QString& subfolder, ScanResult& result)
{
    const QString full = CanonicalPath(folder);
    // The insert both tests and marks the folder, which ends the recursion when a link leads back
    // to a parent.
    if (full.isEmpty() || !result.visited.insert(full).second)
        return false;
    // The index is taken before any subfolder is entered, so parents precede children: with
    // /t/a/b, the folders get 0, 1 and 2. A folder that cannot be opened keeps its index.
    const int index = static_cast<int>(result.folders.size());
    result.folders.append(full);

    DIR* dir = ::opendir(QFile::encodeName(full).constData());
    if (!dir)
        return false;
    bool changed = false;
    while (const dirent* item = ::readdir(dir))
    {
        const QString name = QFile::decodeName(item->d_name);
        if (name == u"." || name == u"..")
            continue;
        const QString path = CombinePath(full, name);
        struct stat info;
        // stat follows links; a dangling link, or a file deleted since readdir returned it, fails
        // here and is passed over.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            changed =
                ScanFolder(path, subfolder.isEmpty() ? name : subfolder + u'/' + name, result) || changed;
        else if (S_ISREG(info.st_mode))
        {
            // Resolved again because the name may be a link; the table and the sets know the file
            // by its real path only.
            const QString canonical = CanonicalPath(path);
            if (!canonical.isEmpty())
                changed = ScanFile(canonical, subfolder, LastWriteOf(info), index, result) || changed;
        }
    }
    ::closedir(dir);
    return changed;
}

bool CDesigns::ScanFile(const QString& path, const QString& subfolder, int64_t lastWrite, int folder,
                        ScanResult& result)
{
    if (const auto found = m_files.find(path); found != m_files.end())
    {
        found->second.seen = true;
        // Any difference counts, not just a newer time, so an older copy put back in place is read
        // again too.
        if (found->second.lastWrite == lastWrite)
        {
            // A folder's listing holds the catalogued templates only, read now or before.
            if (found->second.header.kind == 2)
                result.listing[folder].push_back(DesignFolderItem{path, found->second.header});
            return false;
        }
    }
    // A file read afresh that is no longer a catalogued template leaves the table and the sets,
    // so what it was before does not stay catalogued.
    const auto forget = [&]
    {
        m_files.erase(path);
        bool removed = false;
        for (int set : {1, 3})
            removed = m_sets[static_cast<size_t>(set)].Remove(path) || removed;
        return removed;
    };
    try
    {
        const QString title = DesignFileTitle(path);
        if (title.isEmpty() || !m_reader)
            return forget();
        const DesignHeader header = m_reader(path);
        // A file rejected here gets no record, so each later scan reads it again.
        if (header.kind == -1 || (header.flags & kDesignFlagRefused) != 0)
            return forget();
        // Recorded before the kind is checked: a readable file of another kind is then not read
        // again while its time stays the same. Prune also needs the record, as it drops set
        // entries whose file is not in the table.
        m_files[path] = DesignFileRecord{lastWrite, header, true};
        const QString name = header.description.isEmpty() ? title : header.description;
        if (!AddToSets(path, subfolder, name, header))
        {
            // The file may have been a template at an earlier scan, so its old entries go, and the
            // caller hears of a change only if there were some.
            bool removed = false;
            for (int set : {1, 3})
                removed = m_sets[static_cast<size_t>(set)].Remove(path) || removed;
            return removed;
        }
        result.listing[folder].push_back(DesignFolderItem{path, header});
        return true;
    }
    catch (...)
    {
        // One unreadable file must not end the scan of the others, so the exception stops here.
        LogSwallowedException(DesignLog(), "a template file was skipped");
        return forget();
    }
}

bool CDesigns::AddToSets(const QString& path, const QString& subfolder, const QString& name,
                         const DesignHeader& header)
{
    if (header.kind != 2)
        return false;
    try
    {
        const DesignLocation location(path);
        for (int set : {1, 3})
            m_sets[static_cast<size_t>(set)].Add(path, location, subfolder, name, header.key,
                                                 header.defaultItem);
        return true;
    }
    catch (...)
    {
        LogSwallowedException(DesignLog(), "a template was not catalogued");
        return false;
    }
}

bool CDesigns::Prune()
{
    // Records first, entries second: the entries are checked against the table that this loop has
    // just reduced to the files seen.
    for (auto it = m_files.begin(); it != m_files.end();)
        it = it->second.seen ? std::next(it) : m_files.erase(it);
    bool removed = false;
    for (DesignSet& set : m_sets)
    {
        // Collected first, because Remove erases the list node the loop would be standing on. The
        // copies also keep each path alive while its entry is destroyed.
        std::vector<QString> gone;
        for (const DesignSetEntry& entry : set.Entries())
            if (!m_files.count(DesignLocationText(entry.location)))
                gone.push_back(entry.path);
        for (const QString& path : gone)
            removed = set.Remove(path) || removed;
    }
    return removed;
}

// ---- The registry

void SetDesignCatalogueServices(DesignCatalogueServices services)
{
    Services() = std::move(services);
}

void SetDesignCatalogueEvents(EventSource* programEvents)
{
    CatalogueEvents() = programEvents;
}

EventSource* DesignCatalogueEvents()
{
    return CatalogueEvents();
}

std::unique_ptr<CDesigns> CreateDesignCatalogue(DesignHeaderReader reader)
{
    auto designs = std::make_unique<CDesigns>(&DesignFolderChangeCallback, std::move(reader));
    // Catalogues made before StartDesignFolderWatchers get their watcher there; those made later
    // get it here.
    if (WatchingFlag())
        designs->CreateWatcher();
    return designs;
}

std::unique_ptr<CDesigns> CreateJobDesignCatalogue()
{
    return CreateDesignCatalogue();
}

const std::vector<CDesigns*>& DesignCatalogues()
{
    return Registry();
}

bool RescanDesignCatalogues(bool full)
{
    bool changed = false;
    // A copy: a handler of the scan must not disturb the walk.
    const std::vector<CDesigns*> catalogues = Registry();
    for (CDesigns* designs : catalogues)
        changed = designs->Rescan(full) || changed;
    return changed;
}

void RescanJobFolderCatalogues()
{
    const std::vector<CDesigns*> catalogues = Registry();
    // Always a full rescan, since the list of job folders itself may be different. Catalogues
    // limited to the primary folder are left alone, and one event is fired per changed catalogue.
    for (CDesigns* designs : catalogues)
        if (designs->GetFolderMode() == CDesigns::kJobFolders && designs->Rescan(true))
            if (EventSource* events = DesignCatalogueEvents())
            {
                const DesignsChange event;
                events->Notify(&event);
            }
}

void StartDesignFolderWatchers()
{
    // Catalogues that had a watcher lose it to a new, idle one, so watching resumes only after
    // their next rescan.
    for (CDesigns* designs : Registry())
        designs->CreateWatcher();
    WatchingFlag() = true;
}

void StopDesignFolderWatchers()
{
    for (CDesigns* designs : Registry())
        designs->DeleteWatcher();
    WatchingFlag() = false;
}

bool DesignFolderWatching()
{
    return WatchingFlag();
}

QStringList GetTemplateFolders(bool fromJob)
{
    return Services().templateFolders ? Services().templateFolders(fromJob) : QStringList();
}

void DesignFolderChangeCallback(int)
{
    // On the watcher's thread: nothing of the catalogue is touched here; the main thread re-arms
    // the main frame's refresh timer.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The queued call captures nothing, so it stays valid even if the catalogue whose folder
    // changed is destroyed before the main thread gets to it.
    QMetaObject::invokeMethod(
        app,
        []
        {
            if (Services().folderChanged)
                Services().folderChanged();
        },
        Qt::QueuedConnection);
}

int OnDesignFoldersChanged()
{
    // Unchanged files are recognised by their last-write time and not read again, which keeps this
    // frequent path cheap.
    if (RescanDesignCatalogues(false))
        if (EventSource* events = DesignCatalogueEvents())
        {
            const DesignsChange event;
            events->Notify(&event);
        }
    return 0;
}

QString DesignCatalogueTestListingPath()
{
    // An unset variable gives an empty path, and WriteTestListing then writes nothing.
    return QFile::decodeName(qgetenv("PW_TEST_DESIGNS_LISTING"));
}
