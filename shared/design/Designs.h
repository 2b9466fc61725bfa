// The template catalogue: CDesignSets (the read interface and the twelve template sets) and
// CDesigns (the folders, the scanner, the file table, the per-folder listing and the directory
// watcher), the process-wide registry of catalogues with its start, stop and rescan functions,
// and the event DesignsChange.
//
// Everything runs on the main thread except the watcher's callback, which only asks the main
// thread (through the program's folder-change handler) to re-arm the main frame's one-second
// refresh timer. Paths are compared as canonical absolute paths, case-sensitively: on Linux two
// names that differ in case are two files, and one file reached through a link is one file.
// Relative folders resolve against the folder above the program's folder; the process's current
// folder is never changed.
#pragma once

#include "shared/design/DesignFile.h"
#include "shared/foundation/DirectoryWatcher.h"
#include "shared/foundation/Event.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class EventSource;

/// Fired on the program's event source when a rescan changed a catalogue; no payload.
class DesignsChange : public Event
{
};

/// What the header reader of the catalogue's first version took from a header; kept for the
/// callers that only need these texts. Kind -1 when the file is not a template.
struct DesignFileHeader
{
    int kind = -1;
    int flags = 0;
    QString description;
    QString key;
    QString defaultItem;
};
/// ReadDesignFileHeader reduced to DesignFileHeader.
DesignFileHeader ReadTemplateFileHeader(const QString& path);

/// Reads the header of the template file at a path (ReadDesignFileHeader); it may throw, and
/// the file is then skipped.
using DesignHeaderReader = std::function<DesignHeader(const QString& path)>;

/// Orders texts without regard to case (the sets' subfolder and name indexes).
struct DesignTextLess
{
    bool operator()(const QString& a, const QString& b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

/// One entry of a folder's listing.
struct DesignFolderItem
{
    QString path;
    DesignHeader header;
};

/// What the catalogue knows of one file: its last-write time (nanoseconds since the epoch,
/// always read the same way) when the header was read, the header, and whether the current
/// scan found it.
struct DesignFileRecord
{
    int64_t lastWrite = 0;
    DesignHeader header;
    bool seen = false;
};

/// One template of a set.
struct DesignSetEntry
{
    QString path;
    /// The header's description, or the file title when that is empty.
    QString name;
    DesignLocation location;
    /// The file's folder relative to the scanned top folder, parts joined with '/'; empty for a
    /// file directly in a top folder.
    QString subfolder;
    QString key;
    QString defaultItem;
    /// Left empty and 0 by the scanner.
    QString text1;
    QString text2;
    QString text3;
    int32_t number = 0;
};

/// A template set: the entries in insertion order, indexed by path (case-sensitive, see above),
/// by subfolder and by name (both without regard to case), and the subfolder texts entries were
/// added with (this only grows until the set is cleared).
class DesignSet
{
public:
    DesignSet() = default;
    DesignSet(const DesignSet&) = delete;
    DesignSet& operator=(const DesignSet&) = delete;

    /// A new entry, or an update of the entry of that path: when exactly one of the stored and
    /// the new location has kind 0 nothing changes; otherwise the name (re-indexed), key,
    /// default item, three texts and number are overwritten, and path, location and subfolder
    /// stay.
    void Add(const QString& path, const DesignLocation& location, const QString& subfolder,
             const QString& name, const QString& key, const QString& defaultItem,
             const QString& text1 = QString(), const QString& text2 = QString(),
             const QString& text3 = QString(), int32_t number = 0);
    /// Removes the entry of the path from the list and the three indexes; false when there is
    /// none. The subfolder texts stay.
    bool Remove(const QString& path);
    void Clear();

    const std::list<DesignSetEntry>& Entries() const { return m_entries; }
    int Count() const { return static_cast<int>(m_entries.size()); }
    /// The entry of the path, or null.
    const DesignSetEntry* Find(const QString& path) const;
    /// The entries of a subfolder or of a name, in index order.
    std::vector<const DesignSetEntry*> InSubfolder(const QString& subfolder) const;
    std::vector<const DesignSetEntry*> Named(const QString& name) const;
    const std::set<QString, DesignTextLess>& Subfolders() const { return m_subfolders; }

private:
    using Iterator = std::list<DesignSetEntry>::iterator;
    void EraseFrom(std::multimap<QString, Iterator, DesignTextLess>& index, const QString& key,
                   Iterator entry);

    std::list<DesignSetEntry> m_entries;
    std::map<QString, Iterator> m_byPath;
    std::multimap<QString, Iterator, DesignTextLess> m_bySubfolder;
    std::multimap<QString, Iterator, DesignTextLess> m_byName;
    std::set<QString, DesignTextLess> m_subfolders;
};

/// The read interface and the twelve sets. The scanner files each template into sets 1 and 3.
class CDesignSets
{
public:
    static constexpr int kSetCount = 12;

    CDesignSets() = default;
    CDesignSets(const CDesignSets&) = delete;
    CDesignSets& operator=(const CDesignSets&) = delete;
    virtual ~CDesignSets();

    /// The folders of the last scan, in visiting order; a folder index is a position here.
    virtual QStringList GetFolders() const;
    /// The number of listed files of the folder; 0 for a folder without a listing.
    virtual int GetFileCount(int folder) const;
    /// The item's path; empty for a folder without a listing. The item must be below
    /// GetFileCount.
    virtual QString GetFilePath(int folder, int item) const;
    /// The item's header; the empty header (kind -1) for a folder without a listing.
    virtual DesignHeader GetFileHeader(int folder, int item) const;

    /// Set 0-11.
    DesignSet& Set(int index) { return m_sets.at(static_cast<size_t>(index)); }
    const DesignSet& Set(int index) const { return m_sets.at(static_cast<size_t>(index)); }

protected:
    std::array<DesignSet, kSetCount> m_sets;
};

/// A back end's catalogue.
class CDesigns : public CDesignSets
{
public:
    /// The folders scanned: 0 the primary folder only, 1 the primary folder and then the open
    /// database job's template folders.
    enum FolderMode
    {
        kPrimaryOnly = 0,
        kJobFolders = 1,
    };

    /// Empty, folder mode 0, no primary folder, no watcher; registered until destroyed.
    /// `changeCallback` is what the watcher calls on its thread; `reader` reads the headers.
    explicit CDesigns(DirectoryWatcher::Callback changeCallback,
                      DesignHeaderReader reader = &ReadDesignFileHeader);
    /// Leaves the registry and stops and deletes the watcher.
    ~CDesigns() override;

    QStringList GetFolders() const override;
    int GetFileCount(int folder) const override;
    QString GetFilePath(int folder, int item) const override;
    DesignHeader GetFileHeader(int folder, int item) const override;

    /// When `path` differs from the primary folder (case-sensitive): stores it, rescans (full)
    /// and fires DesignsChange when that changed the catalogue.
    void SetPrimaryFolder(const QString& path);
    /// Folder mode 1 without a primary folder, a full rescan, and DesignsChange on a change.
    void UseJobFolders();
    /// Folder mode 0 without a primary folder; no scan, no event.
    void Reset();
    /// The scan; `full` first forgets every set entry and file read before. Nothing is scanned
    /// (false) while the catalogue has no watcher. True when a file was catalogued, a set entry
    /// was removed, or (full) a template catalogued before is not there any more.
    bool Rescan(bool full);
    /// Replaces the watcher by a new one with the change callback and user value 0.
    void CreateWatcher();
    /// Stops and deletes the watcher.
    void DeleteWatcher();

    const QString& PrimaryFolder() const { return m_primaryFolder; }
    int GetFolderMode() const { return m_folderMode; }
    bool HasWatcher() const { return m_watcher != nullptr; }
    /// True while the watcher's thread runs (between rescans, when folders are watched).
    bool IsWatching() const { return m_watcher && m_watcher->IsRunning(); }
    const std::map<QString, DesignFileRecord>& FileTable() const { return m_files; }

private:
    struct ScanResult
    {
        QStringList folders;
        std::set<QString> visited; // canonical folders, so a link loop is entered once
        std::map<int, std::vector<DesignFolderItem>> listing;
    };

    bool ScanFolder(const QString& folder, const QString& subfolder, ScanResult& result);
    bool ScanFile(const QString& path, const QString& subfolder, int64_t lastWrite, int folder,
                  ScanResult& result);
    bool AddToSets(const QString& path, const QString& subfolder, const QString& name,
                   const DesignHeader& header);
    bool Prune();
    void FireChange();

    DirectoryWatcher::Callback m_changeCallback;
    DesignHeaderReader m_reader;
    int m_folderMode = kPrimaryOnly;
    QString m_primaryFolder;
    std::map<QString, DesignFileRecord> m_files;
    QStringList m_folders;
    std::map<int, std::vector<DesignFolderItem>> m_listing;
    std::unique_ptr<DirectoryWatcher> m_watcher;
};

/// What the catalogues take from the program: the "MonitorTemplatePaths" flag, the template
/// folder lists, and the handler that re-arms the main frame's refresh timer (run on the main
/// thread; none when the program has no main window). Missing functions give monitoring on, no
/// folders and no handler.
struct DesignCatalogueServices
{
    std::function<bool()> monitorTemplatePaths;
    /// The open database job's list (true) or the user's (false).
    std::function<QStringList(bool fromJob)> templateFolders;
    std::function<void()> folderChanged;
};
void SetDesignCatalogueServices(DesignCatalogueServices services);

/// The program's event source that the catalogues fire DesignsChange on; the program sets it at
/// start-up (none until then).
void SetDesignCatalogueEvents(EventSource* programEvents);
EventSource* DesignCatalogueEvents();

/// A new registered catalogue (not scanned) with DesignFolderChangeCallback; it gets a watcher
/// at once while watching is on.
std::unique_ptr<CDesigns> CreateDesignCatalogue(DesignHeaderReader reader = &ReadDesignFileHeader);
/// What a back end's GetDesigns makes: CreateDesignCatalogue.
std::unique_ptr<CDesigns> CreateJobDesignCatalogue();
/// Rescan(full) of every registered catalogue in registry order; true when any changed.
bool RescanDesignCatalogues(bool full);
/// A full rescan of every catalogue in folder mode 1, and DesignsChange for each that changed.
void RescanJobFolderCatalogues();
/// Gives every catalogue a new watcher, then turns watching on; starts no thread, scans nothing.
void StartDesignFolderWatchers();
/// Deletes every catalogue's watcher and turns watching off.
void StopDesignFolderWatchers();
bool DesignFolderWatching();
/// The database job's template folders (true) or the user's (false).
QStringList GetTemplateFolders(bool fromJob);
/// The watchers' change callback (on a watcher's thread): has the program's folder-change
/// handler run on the main thread.
void DesignFolderChangeCallback(int userValue);
/// The main frame's rescan after its refresh timer: every catalogue rescanned (not full), and
/// one DesignsChange when any changed. Returns 0.
int OnDesignFoldersChanged();
/// The living catalogues, in registry order.
const std::vector<CDesigns*>& DesignCatalogues();

/// Test hook: when the environment variable PW_TEST_DESIGNS_LISTING names a file, every rescan
/// rewrites it with the path of each template in set 1 of every catalogue, one a line.
QString DesignCatalogueTestListingPath();
