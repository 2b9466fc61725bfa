// Feeds outside bytes to the Access-format school database reader as a whole "school.mdb": the
// header check, libmdb's reading of the catalog, table definitions and rows, the layout check,
// the three queries, the picture names, the access layer's reading, and the changes, which are
// all refused. A corrupt or hostile file must end in a Db::Error, never in a crash or a hang.
#include "folidex/data/DbInterface.h"
#include "folidex/data/Mdb.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const std::string& ScratchPath()
{
    static const std::string path = []
    {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/folidex-mdb-fuzz-" + std::to_string(getpid()) +
               ".mdb";
    }();
    return path;
}

void Read(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = size == 0 || ::write(fd, data, size) == ssize_t(size);
    ::close(fd);
    if (!written)
        return;
    auto db = std::make_shared<Mdb>();
    db->connect(path.c_str(), true);
    DbInterface access(*db, "images", "templates", "graphics");
    access.queryFileValues();
    access.queryFolders();
    access.querySubjects("");
    size_t pictures = 0;
    std::vector<std::string> folders;
    for (const auto& [key, subject] : *access.subjects())
    {
        if (pictures++ < 8)
            access.queryImage(key);
        if (folders.size() < 4)
            folders.push_back(subject.folder);
    }
    for (const std::string& folder : folders)
        access.querySubjects(folder);
    try
    {
        std::string key;
        const std::string name = "Fuzz";
        access.insertFolder(key, nullptr, &name, nullptr);
    }
    catch (const Db::Error&)
    {
    }
    if (access.fileValues())
        access.updateFileValues(*access.fileValues());
}
} // namespace

// libmdb 1.0 loses the small allocations of a property block it cannot parse (through glib's
// g_malloc, whose frames the leak report cannot unwind past); that is the library's, not the
// reader's, so the leak check of this target leaves it out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmdb.so\nleak:g_malloc\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    try
    {
        Read(data, size);
    }
    catch (const Db::Error&)
    {
    }
    return 0;
}
