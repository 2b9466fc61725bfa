#include "folidex/window/SubjectTransfer.h"

#include "folidex/data/Image.h"
#include "folidex/data/TempFile.h"

#include <algorithm>
#include <sys/stat.h>

std::vector<std::string> DraggedKeys(const std::vector<std::string>& rowKeys,
                                     const std::vector<long>& selected, long under)
{
    std::vector<std::string> keys;
    auto valid = [&](long row) { return row >= 0 && size_t(row) < rowKeys.size(); };
    for (long row : selected)
        if (valid(row) && !rowKeys[size_t(row)].empty())
            keys.push_back(rowKeys[size_t(row)]);
    if (valid(under) && std::find(selected.begin(), selected.end(), under) == selected.end())
        keys.push_back(rowKeys[size_t(under)]);
    return keys;
}

void MoveSubject(DbInterface& db, const std::string& key, const std::string& folder)
{
    db.updateSubject(key, &folder, nullptr, nullptr);
}

void CopySubject(DbInterface& db, const std::string& key, const std::string& folder)
{
    const std::shared_ptr<DbInterface::Subjects> subjects = db.subjects();
    const auto found = subjects ? subjects->find(key) : DbInterface::Subjects::iterator();
    if (!subjects || found == subjects->end())
        return;
    const VariantList values = found->second.values;
    Db::SubjectImage image = db.queryImage(key);
    TempFile copy;
    if (image.kind == 1)
    {
        const std::string source = SubjectImageLoader(&db).imageFilePath(image.fileName);
        struct stat st;
        if (!IsPlainFileName(image.fileName) || ::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            image = Db::SubjectImage();
        else
        {
            copy.createFor(db.imagesDir(), source);
            copy.copyFrom(source);
            image = Db::SubjectImage(copy.moveToTarget());
        }
    }
    std::string newKey;
    db.insertSubject(newKey, folder.empty() ? nullptr : &folder, &image, &values);
    copy.release();
}

void TransferSubjects(DbInterface& db, const std::vector<std::string>& keys, const std::string& folder,
                      bool copy, size_t& handled)
{
    handled = 0;
    for (const std::string& key : keys)
    {
        if (copy)
            CopySubject(db, key, folder);
        else
            MoveSubject(db, key, folder);
        ++handled;
    }
}
