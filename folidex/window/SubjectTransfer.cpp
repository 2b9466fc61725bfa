/*
 * Works out which students a drag carries, then moves or copies them one by one through the access
 * layer. A move changes only the record, while a copy may also duplicate the picture file before a
 * new record is inserted.
 */
#include "folidex/window/SubjectTransfer.h"

#include "folidex/data/Image.h"
#include "folidex/data/PictureFile.h"
#include "folidex/data/TempFile.h"
#include "folidex/window/PendingPicture.h"

#include <algorithm>
#include <optional>
#include <unistd.h>

std::vector<std::string> DraggedKeys(const std::vector<std::string>& rowKeys,
                                     const std::vector<long>& selected, long under)
{
    std::vector<std::string> keys;
    auto valid = [&](long row) { return row >= 0 && size_t(row) < rowKeys.size(); };
    for (long row : selected)
        if (valid(row) && !rowKeys[size_t(row)].empty())
            keys.push_back(rowKeys[size_t(row)]);
    // With rows 1 and 3 selected and the mouse over 5, the keys are those of 1, 3 and 5; over 3
    // nothing is added, so no student is carried twice.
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
    // The null test comes first because the iterator made for a null list must not be compared.
    if (!subjects || found == subjects->end())
        return;
    const VariantList values = found->second.values;
    Db::SubjectImage image = db.queryImage(key);
    TempFile copy;
    std::optional<PictureInPlace> placed;
    // Only kind 1 has a file to duplicate; other kinds are inserted just as they were queried.
    if (image.kind == 1)
    {
        // The copy is made of the file that was checked (a regular file of the folder, no link),
        // read through its descriptor.
        std::string source;
        const int fd = OpenFolderPicture(db.imagesDir(), image.fileName, source);
        if (fd < 0)
            image = Db::SubjectImage();
        else
        {
            // Closes the descriptor on leaving the block, also when a copying step throws.
            struct Closer
            {
                int fd;
                ~Closer() { ::close(fd); }
            } closer{fd};
            copy.createFor(db.imagesDir(), source);
            copy.copyFrom(OpenFilePath(fd));
            copy.close();
            // The name wanted is the part after the last slash; the record then stores the name
            // actually obtained, which may differ.
            placed.emplace(copy.path(), source.substr(source.rfind('/') + 1));
            image = Db::SubjectImage(placed->name());
        }
    }
    std::string newKey;
    db.insertSubject(newKey, folder.empty() ? nullptr : &folder, &image, &values);
    // The file is made permanent only after the insert: if that throws, neither call is reached.
    if (placed)
    {
        placed->commit();
        copy.release();
    }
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
        // Counted after the work, so when the second of three students throws, the caller reads 1.
        ++handled;
    }
}
