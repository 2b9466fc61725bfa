/*
 * Loads file values, folders and subjects from a database into memory and puts them in order for
 * display. The query methods replace the loaded rows; the update and delete methods write to the
 * database first and then patch the rows that are loaded. Values are ordered by CompareValues, or
 * through keys from MakeValueKey, and both routes must agree; they share one collation setting for
 * the whole program. SubjectSorter picks the columns and applies that order, while FillFoldersTree
 * turns the loaded folders into a tree.
 */
#include "folidex/data/DbInterface.h"

#include "folidex/data/ListColumns.h"
#include "folidex/data/TempFile.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <set>
#include <stack>

namespace
{
// Appends the lower-case form of UTF-8 text (ASCII by table, the rest through towlower).
void AppendLowered(const std::string& text, std::string& out)
{
    // out is emptied first, so it holds this text alone; it must not be the same string as text.
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
        {
            out.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
            ++i;
            continue;
        }
        // One UTF-8 sequence; a malformed byte is kept as it is.
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length == 1 || i + size_t(length) > text.size())
        {
            out.push_back(char(c));
            ++i;
            continue;
        }
        // The shift leaves the data bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. For
        // É, bytes C3 89, this gives 3, and the loop makes (3 << 6) | 9 = 0xC9.
        uint32_t cp = c & (0x3F >> (length - 1));
        bool good = true;
        for (int k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            good = good && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!good)
        {
            out.push_back(char(c));
            ++i;
            continue;
        }
        const auto lower = uint32_t(std::towlower(wint_t(cp)));
        // The lowered character is encoded anew because its length may differ from the source's.
        // One that falls below 0x80 keeps its source bytes.
        if (lower < 0x800 && lower >= 0x80)
        {
            out.push_back(char(0xC0 | (lower >> 6)));
            out.push_back(char(0x80 | (lower & 0x3F)));
        }
        else if (lower >= 0x800 && lower < 0x10000)
        {
            out.push_back(char(0xE0 | (lower >> 12)));
            out.push_back(char(0x80 | ((lower >> 6) & 0x3F)));
            out.push_back(char(0x80 | (lower & 0x3F)));
        }
        else if (lower >= 0x10000)
        {
            out.push_back(char(0xF0 | (lower >> 18)));
            out.push_back(char(0x80 | ((lower >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((lower >> 6) & 0x3F)));
            out.push_back(char(0x80 | (lower & 0x3F)));
        }
        else
            out.append(text, i, size_t(length));
        i += size_t(length);
    }
}

// True when the collation of the locale is the order of the characters (C, POSIX, C.UTF-8).
bool LocaleIsByteOrder()
{
    const char* name = std::setlocale(LC_COLLATE, nullptr);
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strncmp(name, "C.", 2) == 0;
}

// Asking the locale takes a lock, too dear for every comparison: the answer is kept, and a new
// sorter asks again.
std::atomic<int> g_byteOrder{-1};

bool CollationIsByteOrder()
{
    int known = g_byteOrder.load(std::memory_order_relaxed);
    if (known < 0)
    {
        known = LocaleIsByteOrder() ? 1 : 0;
        g_byteOrder.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

// The next character of UTF-8 text, lowered; a malformed byte stands for itself above every
// character, so that every text has one sequence of units and the order stays strict and weak.
uint32_t NextLowered(const std::string& text, size_t& i)
{
    // i must lie inside the text; it moves on by at least one byte, which ends the callers' loops.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
    {
        ++i;
        return c >= 'A' && c <= 'Z' ? c + 32u : c;
    }
    const int length = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length > 1 && i + size_t(length) <= text.size())
    {
        uint32_t cp = c & (0x3Fu >> (length - 1));
        bool good = true;
        for (int k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            good = good && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        if (good)
        {
            i += size_t(length);
            return uint32_t(std::towlower(wint_t(cp)));
        }
    }
    ++i;
    // 0x110000 is one past the last Unicode character, so a lone byte 0xE9 becomes 0x1100E9.
    return 0x110000u + c;
}

int LocaleCollation(const std::string& a, const std::string& b)
{
    if (CollationIsByteOrder())
    {
        // The locale orders by character: the lowered characters compare one by one, after
        // the bytes the two texts share (from the start of the character they differ in).
        const size_t n = std::min(a.size(), b.size());
        size_t same = 0;
        while (same < n && a[same] == b[same])
            ++same;
        auto continues = [](const std::string& text, size_t at)
        { return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
        // The texts may part in the middle of a character: é (C3 A9) and è (C3 A8) share C3, so
        // same is 1 and steps back to 0. Decoding from the second byte would take it for
        // malformed.
        while (same > 0 && (continues(a, same) || continues(b, same)))
            --same;
        size_t i = same, j = same;
        while (i < a.size() && j < b.size())
        {
            const uint32_t x = NextLowered(a, i), y = NextLowered(b, j);
            if (x != y)
                return x < y ? -1 : 1;
        }
        // If one text ran out, the one with characters left comes after; with both used up they
        // are equal apart from case.
        return i < a.size() ? 1 : j < b.size() ? -1 : 0;
    }
    // Kept per thread so that a sort does not allocate two strings for each comparison.
    thread_local std::string la, lb;
    AppendLowered(a, la);
    AppendLowered(b, lb);
    const int c = std::strcoll(la.c_str(), lb.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A plain pointer read at each comparison: it must not be changed while another thread sorts.
TextCollation g_collation = LocaleCollation;

// The group of a value in the order of CompareValues.
int Rank(variant_type type)
{
    switch (type)
    {
    case vt_empty:
    case vt_null:
        return 0;
    case vt_bool:
        return 1;
    // Numbers and dates share a group, so an int 2 and a double 2.5 compare by value. Currency has
    // its own, so any amount comes after every number and before every text.
    case vt_int:
    case vt_float:
    case vt_double:
    case vt_date:
        return 2;
    case vt_cy:
        return 3;
    case vt_str:
        return 4;
    default:
        return 5;
    }
}

double NumberOf(const variant& v)
{
    return v.type() == vt_int ? double(v.intValue()) : v.doubleValue();
}

template <class T> int Three(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}
} // namespace

void RefreshTextCollation()
{
    // Needed after the program changes its locale, since comparisons otherwise go on with the kept
    // answer.
    g_byteOrder.store(LocaleIsByteOrder() ? 1 : 0, std::memory_order_relaxed);
}

TextCollation SetTextCollation(TextCollation collation)
{
    RefreshTextCollation();
    const TextCollation previous = g_collation;
    // Null puts the default back, and the previous function is returned so that a caller can
    // restore it.
    g_collation = collation ? collation : LocaleCollation;
    return previous;
}

int CollateIgnoringCase(const std::string& a, const std::string& b)
{
    return g_collation(a, b);
}

bool CollationKey(const std::string& text, std::string& key)
{
    key.clear();
    // A replaced collation can only compare two texts; no key can be derived from it, and false
    // sends the caller back to comparing.
    if (g_collation != LocaleCollation)
        return false;
    if (CollationIsByteOrder())
    {
        // Each lowered character in a code whose bytes order as the characters do and which
        // no code is the start of (one byte below 128, two bytes from 0x80, three from 0xC0):
        // the keys compare as the texts, a text before the longer texts it starts.
        key.reserve(text.size());
        for (size_t i = 0; i < text.size();)
        {
            const uint32_t unit = NextLowered(text, i);
            // é (0xE9) becomes 80 E9 and € (0x20AC) becomes A0 AC. The two-byte codes start with
            // BF at most, and the highest unit, 0x1100FF, starts with D1, so the ranges of first
            // bytes do not meet.
            if (unit < 0x80)
                key.push_back(char(unit));
            else if (unit < 0x4000)
            {
                key.push_back(char(0x80 | (unit >> 8)));
                key.push_back(char(unit & 0xFF));
            }
            else
            {
                key.push_back(char(0xC0 | (unit >> 16)));
                key.push_back(char((unit >> 8) & 0xFF));
                key.push_back(char(unit & 0xFF));
            }
        }
        return true;
    }
    thread_local std::string lowered;
    AppendLowered(text, lowered);
    // The first call only measures; the second needs room for the closing zero, which is then cut
    // off. The results of strxfrm compare byte by byte as strcoll compares the texts.
    const size_t length = std::strxfrm(nullptr, lowered.c_str(), 0);
    key.resize(length + 1);
    std::strxfrm(key.data(), lowered.c_str(), length + 1);
    key.resize(length);
    return true;
}

bool MakeValueKey(const variant& value, ValueKey& key)
{
    // Every field is reset, so a key object may be used again without traces of its last value.
    key.rank = Rank(value.type());
    key.number = 0;
    key.currency = 0;
    key.text.clear();
    switch (key.rank)
    {
    case 1:
        key.number = value.boolValue() ? 1 : 0;
        return true;
    case 2:
        key.number = NumberOf(value);
        return true;
    case 3:
        key.currency = value.cyValue();
        return true;
    case 4:
        return CollationKey(value.str(), key.text);
    default:
        return true;
    }
}

int CompareValueKeys(const ValueKey& a, const ValueKey& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    switch (a.rank)
    {
    case 1:
        return Three(a.number, b.number);
    case 2:
    {
        const bool nx = std::isnan(a.number), ny = std::isnan(b.number);
        // NaN compares false with everything, so Three would call it equal to every number and
        // break the sort's order. It is placed before all numbers and equal to itself.
        if (nx || ny)
            return nx && ny ? 0 : nx ? -1 : 1;
        return Three(a.number, b.number);
    }
    case 3:
        return Three(a.currency, b.currency);
    case 4:
    {
        const int c = a.text.compare(b.text);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

int CompareValues(const variant& a, const variant& b)
{
    // Must give the same order as MakeValueKey with CompareValueKeys, because a list may be sorted
    // by either. Change the two together.
    const int ra = Rank(a.type()), rb = Rank(b.type());
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra)
    {
    case 1:
        return Three(a.boolValue(), b.boolValue());
    case 2:
    {
        const double x = NumberOf(a), y = NumberOf(b);
        const bool nx = std::isnan(x), ny = std::isnan(y);
        if (nx || ny)
            return nx && ny ? 0 : nx ? -1 : 1;
        return Three(x, y);
    }
    case 3:
        return Three(a.cyValue(), b.cyValue());
    case 4:
        return CollateIgnoringCase(a.str(), b.str());
    default:
        return 0;
    }
}

bool ValueLess(const variant& a, const variant& b)
{
    return CompareValues(a, b) < 0;
}

// ---- DbInterface

DbInterface::DbInterface(Db& db, const std::string& imagesDir, const std::string& templatesDir,
                         const std::string& graphicsDir)
    : m_db(db.shared_from_this()), m_schema(m_db->getSchema()), m_imagesDir(AbsolutePath(imagesDir)),
      m_templatesDir(AbsolutePath(templatesDir)), m_graphicsDir(AbsolutePath(graphicsDir))
{
    // The schema is used without further checks in the other methods, so a missing one is refused
    // here. shared_from_this above in turn needs a Db owned by a shared_ptr.
    if (!m_schema)
        throw std::logic_error("Database not connected");
}

DbInterface::DbInterface(const DbInterface& other)
    : m_db(other.m_db), m_schema(other.m_schema), m_imagesDir(other.m_imagesDir),
      m_templatesDir(other.m_templatesDir), m_graphicsDir(other.m_graphicsDir)
{
    // The loaded rows are copied deeply, so an update through one object does not change the
    // other's. The query objects are not carried over; the copy makes its own when it first
    // queries.
    if (other.m_fileValues)
        m_fileValues = std::make_shared<VariantList>(*other.m_fileValues);
    if (other.m_folders)
        m_folders = std::make_shared<Folders>(*other.m_folders);
    if (other.m_subjects)
        m_subjects = std::make_shared<Subjects>(*other.m_subjects);
}

DbInterface::~DbInterface() = default;

VariantList DbInterface::fitted(const VariantList* values, size_t count) const
{
    // values must not be null. Three values for five columns gain two default ones; surplus values
    // are dropped.
    VariantList copy = *values;
    copy.resize(count);
    return copy;
}

bool DbInterface::queryFileValues()
{
    // The query object is kept between calls because isRefreshNeeded answers with regard to its
    // own last run.
    if (!m_fileValuesQuery)
        m_fileValuesQuery = m_db->newFileValuesQuery();
    if (auto* refresh = dynamic_cast<IDbTableRefreshNeeded*>(m_fileValuesQuery.get()))
        if (!refresh->isRefreshNeeded())
            return false;
    m_fileValues = std::shared_ptr<VariantList>(m_fileValuesQuery->query());
    return true;
}

namespace
{
class FoldersCollector : public Db::FoldersQuery_Callback
{
public:
    void onFolder(const std::string& key, std::string& parent, std::string& name,
                  VariantList& values) override
    {
        DbInterface::FOLDER& row = (*map)[key];
        row.parent = std::move(parent);
        row.name = std::move(name);
        row.values = std::move(values);
    }
    std::shared_ptr<DbInterface::Folders> map = std::make_shared<DbInterface::Folders>();
};

class SubjectsCollector : public Db::SubjectsQuery_Callback
{
public:
    void onSubject(const std::string& key, std::string& folder, VariantList& values) override
    {
        DbInterface::SUBJECT& row = (*map)[key];
        row.folder = std::move(folder);
        row.values = std::move(values);
    }
    std::shared_ptr<DbInterface::Subjects> map = std::make_shared<DbInterface::Subjects>();
};
} // namespace

bool DbInterface::queryFolders()
{
    if (!m_foldersQuery)
        m_foldersQuery = m_db->newFoldersQuery();
    if (auto* refresh = dynamic_cast<IDbTableRefreshNeeded*>(m_foldersQuery.get()))
        if (!refresh->isRefreshNeeded())
            return false;
    // The rows go into a new map that replaces the old one only after the query has finished; if
    // it throws, the earlier rows stay.
    FoldersCollector collector;
    m_foldersQuery->query(collector);
    m_folders = std::move(collector.map);
    return true;
}

bool DbInterface::querySubjects(const std::string& folder)
{
    if (!m_subjectsQuery)
        m_subjectsQuery = m_db->newSubjectsQuery();
    SubjectsCollector collector;
    // An empty folder here means all subjects: it is passed as null, since the query would take an
    // empty text for the subjects in no folder. Afterwards m_subjects holds just the rows asked
    // for.
    m_subjectsQuery->query(folder.empty() ? nullptr : &folder, collector);
    m_subjects = std::move(collector.map);
    return true;
}

void DbInterface::insertFolder(std::string& newKey, const std::string* parent, const std::string* name,
                               const VariantList* values)
{
    // Null stays null, so the back end can tell absent values from a list of defaults. The new row
    // is not added to m_folders; it shows after the next queryFolders.
    if (values)
    {
        const VariantList list = fitted(values, folderColumns().size());
        m_db->insertFolder(newKey, parent, name, &list);
    }
    else
        m_db->insertFolder(newKey, parent, name, nullptr);
}

void DbInterface::insertSubject(std::string& newKey, const std::string* folder, const Db::SubjectImage* image,
                                const VariantList* values)
{
    if (values)
    {
        const VariantList list = fitted(values, subjectColumns().size());
        m_db->insertSubject(newKey, folder, image, &list);
    }
    else
        m_db->insertSubject(newKey, folder, image, nullptr);
}

void DbInterface::insertSubject(std::string& newKey, const std::string* folder,
                                const std::string& pictureFile, const VariantList* values)
{
    // Sent as a picture by file name, or as a record of kind 0 when pictureFile is empty; the
    // image is never absent here.
    const Db::SubjectImage image(pictureFile);
    insertSubject(newKey, folder, &image, values);
}

void DbInterface::updateFolder(const std::string& key, const std::string* parent, const std::string* name,
                               const VariantList* values)
{
    std::optional<VariantList> list;
    if (values)
        list = fitted(values, folderColumns().size());
    // The database comes first: if it throws, the loaded row keeps its old content.
    m_db->updateFolder(key, parent, name, list ? &*list : nullptr);
    if (!m_folders)
        return;
    const auto it = m_folders->find(key);
    if (it == m_folders->end())
        return;
    if (parent)
        it->second.parent = *parent;
    if (name)
        it->second.name = *name;
    if (list)
        it->second.values = std::move(*list);
}

void DbInterface::updateSubject(const std::string& key, const std::string* folder,
                                const Db::SubjectImage* image, const VariantList* values)
{
    std::optional<VariantList> list;
    if (values)
        list = fitted(values, subjectColumns().size());
    m_db->updateSubject(key, folder, image, list ? &*list : nullptr);
    // Of the loaded row only the values are replaced; the database call that used list by address
    // is over, so it may be moved from.
    if (list && m_subjects)
    {
        const auto it = m_subjects->find(key);
        if (it != m_subjects->end())
            it->second.values = std::move(*list);
    }
}

void DbInterface::updateSubject(const std::string& key, const std::string* folder,
                                const std::string& pictureFile, const VariantList* values)
{
    const Db::SubjectImage image(pictureFile);
    updateSubject(key, folder, &image, values);
}

bool DbInterface::deleteFolder(const std::string& key)
{
    const bool deleted = m_db->deleteFolder(key);
    // The row is dropped from memory whatever the database answered; erasing an unknown key does
    // nothing.
    if (m_folders)
        m_folders->erase(key);
    return deleted;
}

bool DbInterface::deleteSubject(const std::string& key)
{
    const bool deleted = m_db->deleteSubject(key);
    if (m_subjects)
        m_subjects->erase(key);
    return deleted;
}

void DbInterface::updateFileValues(const VariantList& values)
{
    m_db->updateFileValues(values);
    if (m_fileValues)
        *m_fileValues = values;
}

Db::SubjectImage DbInterface::queryImage(const std::string& key)
{
    return m_db->queryImage(key);
}

std::string DbInterface::columnName(int role) const
{
    // These role numbers are the ones SubjectSorter uses and are not the flag values of
    // Db::Column, where the ID is 6.
    switch (role)
    {
    case 1:
        return m_schema->idColumn;
    case 2:
        return m_schema->firstNameColumn;
    case 3:
        return m_schema->lastNameColumn;
    case 4:
        return m_schema->nameColumn;
    default:
        return std::string();
    }
}

int DbInterface::subjectColumnIndex(int role) const
{
    const std::string name = columnName(role);
    // Without this an unset role could match a column with an empty name.
    if (name.empty())
        return -1;
    const Db::Columns& columns = subjectColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return int(i);
    return -1;
}

// ---- SubjectSorter

SubjectSorter::SubjectSorter(const DbInterface& db)
    : m_id(db.subjectColumnIndex(1)), m_first(db.subjectColumnIndex(2)), m_last(db.subjectColumnIndex(3)),
      m_whole(db.subjectColumnIndex(4))
{
    RefreshTextCollation();
    // First and last name columns together win over a whole-name column. With an ID column as
    // well, the roles become {2, 3, 1}, and m_captions stays in step with them, entry for entry.
    if (m_first >= 0 && m_last >= 0)
    {
        m_captions = {Translate("First name"), Translate("Last name")};
        m_roles = {2, 3};
    }
    else if (m_whole >= 0)
    {
        m_captions = {Translate("Name")};
        m_roles = {4};
    }
    else if (m_first >= 0)
    {
        m_captions = {Translate("First name")};
        m_roles = {2};
    }
    else if (m_last >= 0)
    {
        m_captions = {Translate("Last name")};
        m_roles = {3};
    }
    if (m_id >= 0)
    {
        m_captions.push_back(db.subjectColumns()[size_t(m_id)].name);
        m_roles.push_back(1);
    }
    // No known column at all: one untitled column then shows the record key, and its role 0 cannot
    // be sorted by.
    if (m_captions.empty())
    {
        m_captions = {std::string()};
        m_roles = {0};
    }
    setKey(1, false);
}

bool SubjectSorter::setKey(int key, bool descending)
{
    // key counts from 1 in the order of m_roles. A refused key leaves the present order in force.
    if (key < 1 || key > 3 || size_t(key) > m_roles.size() || m_roles[size_t(key - 1)] == 0)
        return false;
    m_key = key;
    m_descending = descending;
    return true;
}

int SubjectSorter::positionOf(int role) const
{
    switch (role)
    {
    case 1:
        return m_id;
    case 2:
        return m_first;
    case 3:
        return m_last;
    case 4:
        return m_whole;
    default:
        return -1;
    }
}

bool SubjectSorter::namesLess(const DbInterface::SUBJECT& a, const DbInterface::SUBJECT& b, int firstPos,
                              int secondPos) const
{
    if (firstPos >= 0)
    {
        // The second column decides only between equal first ones: Lee, Ann comes before Lee, Bob.
        const int c = CompareValues(at(a, firstPos), at(b, firstPos));
        if (c != 0)
            return c < 0;
    }
    return secondPos >= 0 && ValueLess(at(a, secondPos), at(b, secondPos));
}

bool SubjectSorter::less(const DbInterface::SUBJECT& x, const DbInterface::SUBJECT& y) const
{
    if (m_key < 1 || m_key > 3 || size_t(m_key) > m_roles.size())
        return false;
    // Descending order swaps the two subjects instead of negating the result, since negation would
    // make equal subjects each less than the other.
    const DbInterface::SUBJECT& a = m_descending ? y : x;
    const DbInterface::SUBJECT& b = m_descending ? x : y;
    switch (m_roles[size_t(m_key - 1)])
    {
    case 1:
        return m_id >= 0 && ValueLess(at(a, m_id), at(b, m_id));
    case 2:
        return namesLess(a, b, m_first, m_last);
    case 3:
        return namesLess(a, b, m_last, m_first);
    case 4:
        return m_whole >= 0 && ValueLess(at(a, m_whole), at(b, m_whole));
    default:
        return false;
    }
}

bool SubjectSorter::sortKeys(const DbInterface::SUBJECT& subject, SubjectKeys& keys) const
{
    // The positions mirror the choices in less, so that both ways of sorting agree.
    int positions[2] = {-1, -1};
    keys.count = 0;
    if (m_key >= 1 && m_key <= 3 && size_t(m_key) <= m_roles.size())
        switch (m_roles[size_t(m_key - 1)])
        {
        case 1:
            positions[0] = m_id;
            keys.count = 1;
            break;
        case 2:
            positions[0] = m_first;
            positions[1] = m_last;
            keys.count = 2;
            break;
        case 3:
            positions[0] = m_last;
            positions[1] = m_first;
            keys.count = 2;
            break;
        case 4:
            positions[0] = m_whole;
            keys.count = 1;
            break;
        default:
            break;
        }
    // False means that a text has no key under the present collation; the subjects must then be
    // compared with less. The direction is not part of the keys, so turning the order round needs
    // no new ones.
    for (size_t i = 0; i < keys.count; ++i)
    {
        // A role without a column orders nothing: its key is the same for every subject.
        if (positions[i] < 0)
            keys.values[i] = ValueKey{};
        else if (!MakeValueKey(at(subject, positions[i]), keys.values[i]))
            return false;
    }
    return true;
}

bool SubjectSorter::keysLess(const SubjectKeys& x, const SubjectKeys& y) const
{
    const SubjectKeys& a = m_descending ? y : x;
    const SubjectKeys& b = m_descending ? x : y;
    // Keys are comparable only when made under the same sort key.
    for (size_t i = 0; i < a.count && i < b.count; ++i)
    {
        const int c = CompareValueKeys(a.values[i], b.values[i]);
        if (c != 0)
            return c < 0;
    }
    return false;
}

std::vector<std::string> SubjectSorter::columnTexts(const std::string& key,
                                                    const DbInterface::SUBJECT& subject) const
{
    std::vector<std::string> texts;
    texts.reserve(m_roles.size());
    for (int role : m_roles)
        texts.push_back(role == 0 ? key : ValueText(at(subject, positionOf(role))));
    return texts;
}

// ---- SubjectNames

SubjectNames::SubjectNames(const Db::Schema& schema, const VariantList& values)
{
    // Stops at the shorter of the two lists, as a row may have fewer values than columns.
    for (size_t i = 0; i < schema.subjectColumns.size() && i < values.size(); ++i)
    {
        const std::string& column = schema.subjectColumns[i].name;
        // An empty column name would equal the name of any role the schema leaves unset.
        if (column.empty())
            continue;
        const std::string text = Trimmed(ValueText(values[i]));
        // Separate tests, not a chain, so one column can fill several roles.
        if (column == schema.idColumn)
            id = text;
        if (column == schema.nameColumn)
            name = text;
        if (column == schema.firstNameColumn)
            firstName = text;
        if (column == schema.lastNameColumn)
            lastName = text;
    }
    // Without a whole name, Ann and Lee give "Ann Lee" and Ann alone gives "Ann"; with no first
    // name the ID is shown.
    if (!name.empty())
        displayName = name;
    else if (!firstName.empty())
        displayName = lastName.empty() ? firstName : firstName + " " + lastName;
    else
        displayName = id;
}

// ---- FillFoldersTree

bool FillFoldersTree(FoldersTreeControl& tree, const DbInterface& db)
{
    FreezeGuard<FoldersTreeControl> freeze(tree);
    // Must be read before the items are deleted, which loses the selection.
    const std::optional<std::string> remembered = tree.selectedKey();
    tree.deleteAllItems();
    const FoldersTreeControl::Item root = tree.addRoot(Translate("All"), 0, 1, std::string());
    tree.setBold(root);
    bool selected = false;

    // Children by parent key; top-level folders have an empty parent and so fall under the root.
    // The pointers lead into the loaded rows, which must not change while the tree is filled. A
    // folder whose parent is not loaded is never reached and gets no item.
    std::multimap<std::string, std::pair<std::string, const DbInterface::FOLDER*>> children;
    if (const auto folders = db.folders())
        for (const auto& [key, folder] : *folders)
            children.emplace(folder.parent, std::make_pair(key, &folder));

    // Depth first from the root; a parent's children are sorted and it is expanded once all of
    // them are added.
    std::stack<std::pair<std::string, FoldersTreeControl::Item>> pending;
    pending.emplace(std::string(), root);
    std::set<std::string> visited;
    while (!pending.empty())
    {
        // A copy, so it outlives the pop below.
        const auto [key, item] = pending.top();
        pending.pop();
        if (!visited.insert(key).second)
            continue;
        const auto [begin, end] = children.equal_range(key);
        bool any = false;
        for (auto it = begin; it != end; ++it)
        {
            const std::string& childKey = it->second.first;
            if (childKey.empty() || visited.count(childKey))
                continue;
            const FoldersTreeControl::Item child =
                tree.appendItem(item, it->second.second->name, 2, 3, childKey);
            if (remembered && *remembered == childKey)
            {
                tree.selectItem(child);
                selected = true;
            }
            pending.emplace(childKey, child);
            any = true;
        }
        if (any)
        {
            tree.sortChildren(item);
            tree.expand(item);
        }
    }
    // A remembered folder that is gone leaves nothing selected; a remembered root, whose key is
    // empty, is selected again.
    if (!selected)
    {
        if (remembered && remembered->empty())
            tree.selectItem(root);
        else
            tree.clearSelection();
    }
    return tree.hasSelection();
}
