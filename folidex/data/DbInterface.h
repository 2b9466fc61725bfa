// The viewer's one access point to the school database for its windows: the Db with its schema,
// the three folders of the export, the cached file values, folders and subjects kept in step with
// every change, and what turns cached rows into what the windows show (the subject order and
// captions, a subject's names, the folder tree's items).
#pragma once

#include "folidex/data/Db.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DbInterface
{
public:
    struct FOLDER
    {
        std::string parent;
        std::string name;
        VariantList values;
    };
    struct SUBJECT
    {
        std::string folder;
        VariantList values;
    };
    using Folders = std::map<std::string, FOLDER>;
    using Subjects = std::map<std::string, SUBJECT>;

    /// `db` must be owned by a shared pointer (std::bad_weak_ptr otherwise) and connected.
    DbInterface(Db& db, const std::string& imagesDir, const std::string& templatesDir,
                const std::string& graphicsDir);
    /// Shares the Db; deep copies of the caches; new query objects on first use.
    DbInterface(const DbInterface& other);
    DbInterface& operator=(const DbInterface&) = delete;
    ~DbInterface();

    bool queryFileValues();
    bool queryFolders();
    /// All subjects when `folder` is empty.
    bool querySubjects(const std::string& folder);

    void insertFolder(std::string& newKey, const std::string* parent, const std::string* name,
                      const VariantList* values);
    void insertSubject(std::string& newKey, const std::string* folder, const Db::SubjectImage* image,
                       const VariantList* values);
    /// The picture as a file name (none when empty).
    void insertSubject(std::string& newKey, const std::string* folder, const std::string& pictureFile,
                       const VariantList* values);
    void updateFolder(const std::string& key, const std::string* parent, const std::string* name,
                      const VariantList* values);
    void updateSubject(const std::string& key, const std::string* folder, const Db::SubjectImage* image,
                       const VariantList* values);
    void updateSubject(const std::string& key, const std::string* folder, const std::string& pictureFile,
                       const VariantList* values);
    bool deleteFolder(const std::string& key);
    bool deleteSubject(const std::string& key);
    void updateFileValues(const VariantList& values);
    Db::SubjectImage queryImage(const std::string& key);
    /// Whether a subject other than `exceptKey` names the picture file `fileName`.
    bool imageFileNamedByOther(const std::string& fileName, const std::string& exceptKey)
    {
        return m_db->imageFileNamedByOther(fileName, exceptKey);
    }

    std::shared_ptr<VariantList> fileValues() const { return m_fileValues; }
    std::shared_ptr<Folders> folders() const { return m_folders; }
    std::shared_ptr<Subjects> subjects() const { return m_subjects; }
    const Db::Schema& schema() const { return *m_schema; }
    const Db::Columns& fileValueColumns() const { return m_schema->fileValues; }
    const Db::Columns& folderColumns() const { return m_schema->folderColumns; }
    const Db::Columns& subjectColumns() const { return m_schema->subjectColumns; }
    const std::string& imagesDir() const { return m_imagesDir; }
    const std::string& templatesDir() const { return m_templatesDir; }
    const std::string& graphicsDir() const { return m_graphicsDir; }
    const std::shared_ptr<Db>& db() const { return m_db; }

    /// The column of a sorter role: 1 ID, 2 first name, 3 last name, 4 whole name.
    std::string columnName(int role) const;
    /// Its position in the subject columns; -1 when there is none.
    int subjectColumnIndex(int role) const;

private:
    VariantList fitted(const VariantList* values, size_t count) const;

    std::shared_ptr<Db> m_db;
    Db::SchemaPtr m_schema;
    std::string m_imagesDir, m_templatesDir, m_graphicsDir;
    std::unique_ptr<Db::FileValuesQuery> m_fileValuesQuery;
    std::unique_ptr<Db::FoldersQuery> m_foldersQuery;
    std::unique_ptr<Db::SubjectsQuery> m_subjectsQuery;
    std::shared_ptr<VariantList> m_fileValues;
    std::shared_ptr<Folders> m_folders;
    std::shared_ptr<Subjects> m_subjects;
};

/// The order of two values: empty and null first, then booleans (false before true), numbers
/// (integers, reals and dates together, by number, NaN first), currency, texts (the user
/// locale's collation ignoring case) and the rest; -1, 0 or 1.
int CompareValues(const variant& a, const variant& b);
bool ValueLess(const variant& a, const variant& b);
/// The collation of texts ignoring case (the user locale's unless a test installed another);
/// returns the previous one.
using TextCollation = int (*)(const std::string& a, const std::string& b);
TextCollation SetTextCollation(TextCollation collation);
int CollateIgnoringCase(const std::string& a, const std::string& b);
/// Looks at the locale's collation again (after the program changed its locale); every new
/// SubjectSorter does.
void RefreshTextCollation();
/// The key of a text under CollateIgnoringCase: two texts collate as their keys compare byte by
/// byte. False when a collation installed by SetTextCollation decides (it gives no keys).
bool CollationKey(const std::string& text, std::string& key);

/// What the order of CompareValues looks at in one value, made once, so that a long list is
/// sorted without collating texts again for every comparison.
struct ValueKey
{
    int rank = 0;
    double number = 0;
    int64_t currency = 0;
    std::string text; // the collation key of a text
};
/// The key of a value; false when texts have no keys (see CollationKey).
bool MakeValueKey(const variant& value, ValueKey& key);
/// CompareValues of the two values the keys were made of.
int CompareValueKeys(const ValueKey& a, const ValueKey& b);

/// The order and captions of the subject list.
class SubjectSorter
{
public:
    explicit SubjectSorter(const DbInterface& db);

    /// Key 1 to 3 when it has a role; false (nothing changed) otherwise.
    bool setKey(int key, bool descending);
    bool less(const DbInterface::SUBJECT& a, const DbInterface::SUBJECT& b) const;
    bool operator()(const DbInterface::SUBJECT& a, const DbInterface::SUBJECT& b) const { return less(a, b); }
    /// The keys of what `less` compares in a subject, in its order (at most two values).
    struct SubjectKeys
    {
        std::array<ValueKey, 2> values;
        size_t count = 0;
    };
    /// False when texts have no keys (less alone orders then).
    bool sortKeys(const DbInterface::SUBJECT& subject, SubjectKeys& keys) const;
    /// `less` of the two subjects whose sortKeys these are.
    bool keysLess(const SubjectKeys& a, const SubjectKeys& b) const;
    /// One text per caption; the record key where the caption has no role.
    std::vector<std::string> columnTexts(const std::string& key, const DbInterface::SUBJECT& subject) const;

    int key() const { return m_key; }
    bool descending() const { return m_descending; }
    const std::vector<std::string>& captions() const { return m_captions; }
    const std::vector<int>& roles() const { return m_roles; }

private:
    int positionOf(int role) const;
    const variant& at(const DbInterface::SUBJECT& subject, int position) const
    {
        return position < 0 || size_t(position) >= subject.values.size() ? m_empty
                                                                         : subject.values[size_t(position)];
    }
    bool namesLess(const DbInterface::SUBJECT& a, const DbInterface::SUBJECT& b, int firstPos,
                   int secondPos) const;

    int m_id = -1, m_first = -1, m_last = -1, m_whole = -1;
    std::vector<int> m_roles;
    std::vector<std::string> m_captions;
    int m_key = 1;
    bool m_descending = false;
    variant m_empty;
};

/// The names of one subject: each from its role column, spaces, tabs, CR and LF trimmed.
struct SubjectNames
{
    SubjectNames(const Db::Schema& schema, const VariantList& values);
    std::string id, name, firstName, lastName;
    /// The whole name; else the first name with the last name after a space; else the ID.
    std::string displayName;
};

/// The tree control that FillFoldersTree fills (the window's tree implements it).
class FoldersTreeControl
{
public:
    using Item = int;
    virtual ~FoldersTreeControl() = default;
    virtual void Freeze() = 0;
    virtual void Thaw() = 0;
    /// The folder key of the selected item; none when nothing carrying a key is selected.
    virtual std::optional<std::string> selectedKey() const = 0;
    virtual void deleteAllItems() = 0;
    virtual Item addRoot(const std::string& text, int image, int selectedImage, const std::string& key) = 0;
    virtual void setBold(Item item) = 0;
    virtual Item appendItem(Item parent, const std::string& text, int image, int selectedImage,
                            const std::string& key) = 0;
    virtual void sortChildren(Item parent) = 0;
    virtual void expand(Item item) = 0;
    virtual void selectItem(Item item) = 0;
    virtual void clearSelection() = 0;
    virtual bool hasSelection() const = 0;
};

/// Rebuilds the tree from the cached folders: the translated "All" root, the folders below
/// their parents sorted by name; the selected folder stays selected while it exists.
bool FillFoldersTree(FoldersTreeControl& tree, const DbInterface& db);
