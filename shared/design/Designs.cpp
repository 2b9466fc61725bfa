// The template catalogue's scan of the job's template folder tree, its file table and pruning.
#include "shared/design/Designs.h"

#include "shared/design/DesignLogInternal.h"
#include "shared/foundation/EventSource.h"

#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
QString ToQString(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The file name without its last extension; empty for a name that is only an extension.
QString FileTitle(const QString& name)
{
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// Relative folders resolve against the folder above the program's own folder, never against
// the process's current folder, which other threads may rely on.
fs::path BaseFolder()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("/") : program.parent_path().parent_path();
}
} // namespace

struct CDesigns::ScanState
{
    std::set<fs::path> visited; // canonical folders, so a link loop is entered once
    bool changed = false;
};

CDesigns::CDesigns(EventSource* events, DesignHeaderReader reader)
    : m_events(events), m_reader(std::move(reader))
{
}

void CDesigns::SetJobTemplateFolder(const QString& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    if (Rescan(true) && m_events)
    {
        const DesignsChange event;
        m_events->Notify(&event);
    }
}

bool CDesigns::Rescan(bool full)
{
    std::map<QString, DesignSetEntry> before;
    if (full)
    {
        before.swap(m_entries);
        m_files.clear();
    }
    for (auto& [path, record] : m_files)
        record.seen = false;

    ScanState scan;
    m_folders.clear();
    if (!m_folder.isEmpty())
    {
        fs::path top = fs::path(m_folder.toStdString());
        if (top.is_relative())
            top = BaseFolder() / top;
        ScanFolder(top, QString(), scan);
    }

    // Prune: files not found by this scan are forgotten, and their templates leave the catalogue.
    bool removed = false;
    for (auto it = m_files.begin(); it != m_files.end();)
        it = it->second.seen ? std::next(it) : m_files.erase(it);
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (m_files.count(it->first))
        {
            ++it;
            continue;
        }
        it = m_entries.erase(it);
        removed = true;
    }
    // A full rescan starts from nothing, so templates it lost show only against the old catalogue.
    if (full && before != m_entries)
        removed = true;
    return scan.changed || removed;
}

void CDesigns::ScanFolder(const fs::path& folder, const QString& subfolder, ScanState& scan)
{
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(canonical, ec) || !scan.visited.insert(canonical).second)
        return;
    m_folders << ToQString(canonical);

    fs::directory_iterator it(canonical, ec), end;
    for (; !ec && it != end; it.increment(ec))
    {
        const fs::directory_entry& entry = *it;
        const QString name = ToQString(entry.path().filename());
        std::error_code typeError;
        if (entry.is_directory(typeError))
            ScanFolder(entry.path(), subfolder.isEmpty() ? name : subfolder + u'/' + name, scan);
        else if (entry.is_regular_file(typeError) && ScanFile(entry.path(), subfolder))
            scan.changed = true;
    }
}

bool CDesigns::ScanFile(const fs::path& file, const QString& subfolder)
{
    std::error_code ec;
    const fs::path canonical = fs::canonical(file, ec);
    const auto lastWrite = fs::last_write_time(canonical, ec);
    if (ec)
        return false;
    const QString path = ToQString(canonical);
    if (const auto found = m_files.find(path); found != m_files.end())
    {
        found->second.seen = true;
        if (found->second.lastWrite == lastWrite)
            return false;
    }
    const QString title = FileTitle(ToQString(file.filename()));
    if (title.isEmpty() || !m_reader)
        return false;
    try
    {
        const DesignFileHeader header = m_reader(path);
        if (header.kind == -1 || (header.flags & 2) != 0)
        {
            m_files.erase(path); // read again by every later scan
            return m_entries.erase(path) > 0;
        }
        m_files[path] = FileRecord{lastWrite, header, true};
        if (header.kind != 2)
            return m_entries.erase(path) > 0;
        DesignSetEntry& entry = m_entries[path];
        entry.path = path;
        entry.name = header.description.isEmpty() ? title : header.description;
        entry.subfolder = subfolder;
        entry.key = header.key;
        entry.defaultItem = header.defaultItem;
        return true;
    }
    catch (...)
    {
        // A file that cannot be handled is skipped silently and read again by the next scan.
        LogSwallowedException(DesignLog(), "a template file was skipped");
        m_files.erase(path);
        return m_entries.erase(path) > 0;
    }
}

std::unique_ptr<CDesigns> CreateDesignCatalogue(EventSource* programEvents, DesignHeaderReader reader)
{
    return std::make_unique<CDesigns>(programEvents, std::move(reader));
}

namespace
{
EventSource*& CatalogueEvents()
{
    static EventSource* events = nullptr;
    return events;
}
} // namespace

void SetDesignCatalogueEvents(EventSource* programEvents)
{
    CatalogueEvents() = programEvents;
}

EventSource* DesignCatalogueEvents()
{
    return CatalogueEvents();
}

std::unique_ptr<CDesigns> CreateJobDesignCatalogue()
{
    return CreateDesignCatalogue(DesignCatalogueEvents(), &ReadTemplateFileHeader);
}
