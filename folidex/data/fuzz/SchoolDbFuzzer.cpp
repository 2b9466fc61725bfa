// Feeds outside bytes to the school database reader as a whole "school.db": the structure check,
// the phone copy, the three queries, the pictures, the access layer's order of subjects and
// folder tree, and a few writes. A corrupt or hostile file must end in a Db::Error, never in a
// crash or a hang.
#include "folidex/data/DbInterface.h"
#include "folidex/data/SqliteDb.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
class NullTree : public FoldersTreeControl
{
public:
    void Freeze() override {}
    void Thaw() override {}
    std::optional<std::string> selectedKey() const override { return m_selected; }
    void deleteAllItems() override { m_items = 0; }
    Item addRoot(const std::string&, int, int, const std::string&) override { return m_items++; }
    void setBold(Item) override {}
    Item appendItem(Item, const std::string&, int, int, const std::string& key) override
    {
        m_keys.push_back(key);
        return m_items++;
    }
    void sortChildren(Item) override {}
    void expand(Item) override {}
    void selectItem(Item item) override
    {
        m_selected = item == 0 ? std::string() : m_keys.at(size_t(item - 1));
    }
    void clearSelection() override { m_selected.reset(); }
    bool hasSelection() const override { return m_selected.has_value(); }

private:
    int m_items = 0;
    std::vector<std::string> m_keys;
    std::optional<std::string> m_selected;
};

const std::string& ScratchPath()
{
    static const std::string path = []
    {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/folidex-db-fuzz-" + std::to_string(getpid()) +
               ".db";
    }();
    return path;
}

void Read(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath();
    std::remove((path + "-journal").c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = size == 0 || ::write(fd, data, size) == ssize_t(size);
    ::close(fd);
    if (!written)
        return;
    auto db = std::make_shared<SqliteDb>();
    db->connect(path);
    const std::string copy = path + ".copy";
    std::remove(copy.c_str());
    db->copyFile(copy);
    DbInterface access(*db, "images", "templates", "graphics");
    access.queryFileValues();
    access.queryFolders();
    access.querySubjects("");
    SubjectSorter sorter(access);
    std::vector<DbInterface::SUBJECT> rows;
    size_t pictures = 0;
    for (const auto& [key, subject] : *access.subjects())
    {
        rows.push_back(subject);
        if (pictures++ < 8)
            access.queryImage(key);
        SubjectNames(access.schema(), subject.values);
        sorter.columnTexts(key, subject);
    }
    for (int key = 1; key <= 3; ++key)
        if (sorter.setKey(key, key == 2))
            std::sort(rows.begin(), rows.end(), sorter);
    NullTree tree;
    FillFoldersTree(tree, access);

    // Writes: a folder, a subject and file values, fitted to the file's own columns.
    std::string folder, subject;
    const std::string name = "Fuzz";
    access.insertFolder(folder, nullptr, &name, nullptr);
    const VariantList values(access.subjectColumns().size(), variant::Str("x"));
    access.insertSubject(subject, &folder, std::string("x.jpg"), &values);
    if (access.fileValues())
        access.updateFileValues(*access.fileValues());
    access.deleteSubject(subject);
    access.deleteFolder(folder);
}
} // namespace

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
