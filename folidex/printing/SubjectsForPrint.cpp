// The students chosen and ordered for printing, and their pictures.
#include "folidex/printing/SubjectsForPrint.h"

#include "folidex/data/PictureFile.h"
#include "platform/engine/Engine.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace folidex
{
namespace
{
// Supplies a print run with its students, one filled record after the other, and loads their
// pictures from the database or the images folder. SubjectsForPrint files each student key under
// its class key in one of two multimaps, included or excluded, and including or excluding moves
// entries between them. order() turns the included ones into a sorted list of pointers into the
// shared student container, and next() walks that list. So order() has to run after the last
// change of selection or sort key and before next().
ComPtr<jvxImage::IBitmap> LoadPictureFile(const std::string& path)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    const std::u16string name = Utf8ToUtf16(path);
    if (!bitmap || FAILED(bitmap->LoadFile(name.c_str(), 0)))
        return nullptr;
    return bitmap;
}

/// Picture bytes held in the database, decoded through a private temporary file.
ComPtr<jvxImage::IBitmap> LoadPictureBytes(const std::vector<uint8_t>& bytes, size_t size)
{
    std::string pattern = "/tmp/folidex-picture-XXXXXX";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        pattern = std::string(tmp) + "/folidex-picture-XXXXXX";
    // mkstemp writes the name it chose into `pattern`, so from here on `pattern` is the real path
    // to load and unlink.
    const int fd = ::mkstemp(pattern.data()); // O_EXCL, mode 0600
    if (fd < 0)
        return nullptr;
    // The stated size can be larger than the buffer; the smaller of the two keeps the write inside
    // `bytes`.
    size = std::min(size, bytes.size());
    size_t written = 0;
    // write() may take only part of the data, so the loop goes on from `written`; an error ends it
    // and the short file is not loaded.
    while (written < size)
    {
        const ssize_t n = ::write(fd, bytes.data() + written, size - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    ::close(fd);
    ComPtr<jvxImage::IBitmap> bitmap = written == size ? LoadPictureFile(pattern) : nullptr;
    ::unlink(pattern.c_str());
    return bitmap;
}
} // namespace

ComPtr<jvxImage::IBitmap> LoadSubjectPicture(DbInterface& db, const std::string& key)
{
    const Db::SubjectImage image = db.queryImage(key);
    // Kind 2 brings the picture's bytes, kind 1 a file name. Anything else, also kind 2 without
    // data, counts as no picture and gives null without an error.
    if (image.kind == 2 && image.data)
    {
        if (ComPtr<jvxImage::IBitmap> bitmap = LoadPictureBytes(*image.data, image.size))
            return bitmap;
        throw std::runtime_error("Cannot load image file '" + image.fileName + "'");
    }
    if (image.kind != 1 || image.fileName.empty())
        return nullptr;
    const std::string& file = image.fileName;
    // A name from the database is a regular file of the images folder, never a path elsewhere,
    // a link, a FIFO or a device; the engine reads the file that was checked.
    std::string path;
    // errno must be read right after this call, as it separates a missing file from one that
    // cannot be opened.
    const int fd = OpenFolderPicture(db.imagesDir(), file, path);
    if (fd < 0)
        throw std::runtime_error((errno == ENOENT ? "Missing image file '" : "Cannot load image file '") +
                                 file + "'");
    ComPtr<jvxImage::IBitmap> bitmap = LoadPictureFile(OpenFilePath(fd));
    ::close(fd);
    if (bitmap)
        return bitmap;
    throw std::runtime_error("Cannot load image file '" + file + "'");
}

SubjectsForPrint::SubjectsForPrint(DbInterface& db)
    : m_db(db), m_studentColumns(db.subjectColumns()), m_classColumns(db.folderColumns()),
      m_fileColumns(db.fileValueColumns()), m_subjects(db.subjects()), m_classes(db.folders()),
      m_fileValues(db.fileValues()), m_sorter(db)
{
    // The database may give null lists; empty ones in their place let the other methods
    // dereference them unchecked.
    if (!m_subjects)
        m_subjects = std::make_shared<DbInterface::Subjects>();
    if (!m_classes)
        m_classes = std::make_shared<DbInterface::Folders>();
    if (!m_fileValues)
        m_fileValues = std::make_shared<VariantList>();
    // Each student starts in exactly one of the two multimaps, which the moves below preserve.
    for (const auto& [key, subject] : *m_subjects)
        m_excluded.emplace(subject.folder, key);
}

std::vector<std::string> SubjectsForPrint::columnTexts(const std::string& studentKey) const
{
    const auto it = m_subjects->find(studentKey);
    return it == m_subjects->end() ? std::vector<std::string>() : m_sorter.columnTexts(it->first, it->second);
}

// Erases one entry only: the key of a multimap is the class, so the student has to be looked for
// among the class's entries.
void SubjectsForPrint::Remove(Filed& filed, const std::string& classKey, const std::string& studentKey)
{
    const auto [first, last] = filed.equal_range(classKey);
    for (auto it = first; it != last; ++it)
        if (it->second == studentKey)
        {
            filed.erase(it);
            return;
        }
}

bool SubjectsForPrint::Holds(const Filed& filed, const std::string& classKey, const std::string& studentKey)
{
    const auto [first, last] = filed.equal_range(classKey);
    return std::any_of(first, last, [&](const auto& entry) { return entry.second == studentKey; });
}

// For the empty key the result runs by class key, and within a class in the order of insertion.
std::vector<std::string> SubjectsForPrint::Of(const Filed& filed, const std::string& classKey)
{
    std::vector<std::string> keys;
    if (classKey.empty())
        for (const auto& entry : filed)
            keys.push_back(entry.second);
    else
        for (auto [it, last] = filed.equal_range(classKey); it != last; ++it)
            keys.push_back(it->second);
    return keys;
}

// Moves entries from one multimap to the other. The empty key stands for all students, so those
// without a class cannot be moved on their own here.
void SubjectsForPrint::includeClass(const std::string& classKey, bool include)
{
    Filed& from = include ? m_excluded : m_included;
    Filed& to = include ? m_included : m_excluded;
    if (classKey.empty())
    {
        for (const auto& entry : from)
            to.insert(entry);
        from.clear();
        return;
    }
    const auto [first, last] = from.equal_range(classKey);
    for (auto it = first; it != last; ++it)
        to.emplace(it->first, it->second);
    from.erase(first, last);
}

// Adds the student only where not yet held, then removes the entry on the other side, so repeating
// a call changes nothing.
bool SubjectsForPrint::includeStudent(const std::string& studentKey, bool include)
{
    const auto it = m_subjects->find(studentKey);
    if (it == m_subjects->end())
        return false;
    const std::string& classKey = it->second.folder;
    Filed& to = include ? m_included : m_excluded;
    if (!Holds(to, classKey, studentKey))
        to.emplace(classKey, studentKey);
    Remove(include ? m_excluded : m_included, classKey, studentKey);
    return true;
}

// True only when something is included and nothing is excluded: a class with 20 of 21 students
// included gives false, and so does one without students.
bool SubjectsForPrint::classState(const std::string& classKey) const
{
    if (classKey.empty())
        return m_excluded.empty() && !m_included.empty();
    if (m_excluded.count(classKey) != 0)
        return false;
    return m_included.count(classKey) != 0;
}

std::vector<std::string> SubjectsForPrint::includedOf(const std::string& classKey) const
{
    return Of(m_included, classKey);
}

std::vector<std::string> SubjectsForPrint::excludedOf(const std::string& classKey) const
{
    return Of(m_excluded, classKey);
}

// Starts the hand-out from the beginning. The pointers collected here stay good because m_subjects
// keeps the container alive.
void SubjectsForPrint::order(bool classFirst)
{
    m_order.clear();
    m_next = 0;
    for (const auto& entry : m_included)
        if (const auto it = m_subjects->find(entry.second); it != m_subjects->end())
            m_order.push_back(&*it);
    const SubjectSorter sorter = m_sorter;
    const DbInterface::Folders& classes = *m_classes;
    // A class that is not in the list sorts by its key, and a student without a class by the empty
    // text.
    const auto className = [&](const std::string& key) -> const std::string&
    {
        if (!key.empty())
            if (const auto it = classes.find(key); it != classes.end())
                return it->second.name;
        return key;
    };
    std::sort(m_order.begin(), m_order.end(),
              [&](const auto* a, const auto* b)
              {
                  // Classes whose names compare equal give 0 and fall through to the student
                  // order, so their students are mixed.
                  if (classFirst)
                      if (const int c =
                              CollateIgnoringCase(className(a->second.folder), className(b->second.folder)))
                          return c < 0;
                  return sorter.less(a->second, b->second);
              });
}

// Drops the order as well as the position, so remaining() is 0 until order() is called again.
void SubjectsForPrint::rewind()
{
    m_order.clear();
    m_next = 0;
    m_current.reset();
}

size_t SubjectsForPrint::remaining() const
{
    return m_next >= m_order.size() ? 0 : m_order.size() - m_next;
}

// The record lives in m_current and is replaced by each call, so the pointer returned before is no
// longer valid.
const SubjectPrintRecord* SubjectsForPrint::next()
{
    m_current.reset();
    if (m_next >= m_order.size())
        return nullptr;
    const auto& [key, subject] = *m_order[m_next];
    SubjectPrintRecord record;
    // This can throw; m_next has not moved then, and a further call tries the same student again.
    record.picture = LoadSubjectPicture(m_db, key);
    if (!subject.folder.empty())
        if (const auto it = m_classes->find(subject.folder); it != m_classes->end())
        {
            record.className = it->second.name;
            record.classValues = it->second.values;
        }
    record.studentValues = subject.values;
    record.fileValues = *m_fileValues;
    record.studentColumns = m_studentColumns;
    record.classColumns = m_classColumns;
    record.fileColumns = m_fileColumns;
    m_current = std::move(record);
    ++m_next;
    return &*m_current;
}
} // namespace folidex
