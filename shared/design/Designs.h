// CDesigns: the catalogue of the templates found in a job's template folder, with the event
// that announces its changes.
#pragma once

#include "shared/foundation/Event.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class EventSource;

/// Fired on the program's event source when a rescan changed a catalogue; no payload.
class DesignsChange : public Event
{
};

/// What the catalogue takes from a template file's header; kind -1 when the file is not a
/// template or cannot be read.
struct DesignFileHeader
{
    int kind = -1;
    int flags = 0;
    QString description;
    QString key;
    QString defaultItem;
};

/// Reads the header of the template file at a path. It may throw; the file is then skipped.
using DesignHeaderReader = std::function<DesignFileHeader(const QString& path)>;

/// The header reader over template files (ReadDesignFileHeader).
DesignFileHeader ReadTemplateFileHeader(const QString& path);

/// One catalogued template.
struct DesignSetEntry
{
    QString path;
    /// The header's description, or the file title when that is empty.
    QString name;
    /// The file's folder relative to the scanned top folder, parts joined with '/'.
    QString subfolder;
    QString key;
    QString defaultItem;

    friend bool operator==(const DesignSetEntry&, const DesignSetEntry&) = default;
};

/// Catalogues the templates of kind 2 found under the job's template folder. Everything runs
/// on the main thread.
class CDesigns
{
public:
    /// `events` receives DesignsChange (none when null); `reader` reads file headers (without
    /// one no file is catalogued).
    CDesigns(EventSource* events, DesignHeaderReader reader);

    /// When `folder` differs from the job folder (case-sensitive): stores it, rescans (full)
    /// and fires DesignsChange when the catalogue changed. An empty text catalogues nothing.
    void SetJobTemplateFolder(const QString& folder);
    const QString& JobTemplateFolder() const { return m_folder; }

    /// Scans the job folder tree; `full` first forgets every file read before. True when a file
    /// was catalogued afresh or a catalogued template went away (deleted, no longer readable,
    /// no longer of kind 2). A folder that cannot be read
    /// contributes nothing; a file whose header cannot be read is skipped.
    bool Rescan(bool full);

    /// Every folder the last scan visited, as canonical paths, in visiting order.
    QStringList GetFolders() const { return m_folders; }
    /// The catalogued templates, by canonical path.
    const std::map<QString, DesignSetEntry>& Entries() const { return m_entries; }

private:
    struct FileRecord
    {
        std::filesystem::file_time_type lastWrite;
        DesignFileHeader header;
        bool seen = false;
    };
    struct ScanState;

    void ScanFolder(const std::filesystem::path& folder, const QString& subfolder, ScanState& scan);
    bool ScanFile(const std::filesystem::path& file, const QString& subfolder);

    EventSource* m_events;
    DesignHeaderReader m_reader;
    QString m_folder;
    // Paths are compared as canonical absolute paths, case-sensitively: on Linux two names that
    // differ in case are two files, and one file reached through a link is one file.
    std::map<QString, FileRecord> m_files;
    std::map<QString, DesignSetEntry> m_entries;
    QStringList m_folders;
};

/// The program's event source that the back ends' catalogues fire DesignsChange on; the program
/// sets it at start-up (none until then).
void SetDesignCatalogueEvents(EventSource* programEvents);
EventSource* DesignCatalogueEvents();

/// A back end's catalogue: a new, empty one on the program's event source, reading template
/// files' headers.
std::unique_ptr<CDesigns> CreateJobDesignCatalogue();

/// A new, empty catalogue (not scanned) that fires DesignsChange on `programEvents`.
std::unique_ptr<CDesigns> CreateDesignCatalogue(EventSource* programEvents, DesignHeaderReader reader);
