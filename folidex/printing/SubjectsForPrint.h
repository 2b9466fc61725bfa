// The students of one print dialog: which are included, their order, and while printing one
// SubjectPrintRecord after the other for the print run.
#pragma once

#include "folidex/data/DbInterface.h"
#include "folidex/printing/SubjectPrintRecord.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folidex
{
namespace Print
{
/// The supply of students to the print run.
class Subjects
{
public:
    virtual ~Subjects() = default;
    /// The number not yet handed out.
    virtual size_t remaining() const = 0;
    /// The next student's record (valid until the next call or a rewind), or null when all
    /// were handed out; a picture that cannot be loaded throws std::runtime_error.
    virtual const SubjectPrintRecord* next() = 0;
};
} // namespace Print

/// A student's picture from the school database: none (no error) when the student has none; a
/// picture file is a plain name of the images folder (another spelling found when the exact one
/// is missing). Throws std::runtime_error with "Missing image file '<name>'" or "Cannot load
/// image file '<name>'".
ComPtr<jvxImage::IBitmap> LoadSubjectPicture(DbInterface& db, const std::string& key);

class SubjectsForPrint final : public Print::Subjects
{
public:
    /// Every student excluded, filed under its class key. `db` must outlive this.
    explicit SubjectsForPrint(DbInterface& db);
    SubjectsForPrint(const SubjectsForPrint&) = delete;
    SubjectsForPrint& operator=(const SubjectsForPrint&) = delete;

    void setSort(int key, bool descending) { m_sorter.setKey(key, descending); }
    int sortKey() const { return m_sorter.key(); }
    bool descending() const { return m_sorter.descending(); }
    const std::vector<std::string>& sortCaptions() const { return m_sorter.captions(); }
    std::vector<std::string> columnTexts(const std::string& studentKey) const;

    /// Every student filed directly under the class key (every student for the empty key).
    void includeClass(const std::string& classKey, bool include);
    /// False when no student has the key.
    bool includeStudent(const std::string& studentKey, bool include);
    /// The check mark of a class: see the print dialog's class tree.
    bool classState(const std::string& classKey) const;
    /// Student keys filed under the class key (all of them for the empty key), in filing order.
    std::vector<std::string> includedOf(const std::string& classKey) const;
    std::vector<std::string> excludedOf(const std::string& classKey) const;

    /// Builds the print order of the included students: with `classFirst` by class name first,
    /// then in the student list's order.
    void order(bool classFirst);
    void rewind();

    size_t remaining() const override;
    const SubjectPrintRecord* next() override;

private:
    using Filed = std::multimap<std::string, std::string>;
    static void Remove(Filed& filed, const std::string& classKey, const std::string& studentKey);
    static bool Holds(const Filed& filed, const std::string& classKey, const std::string& studentKey);
    static std::vector<std::string> Of(const Filed& filed, const std::string& classKey);

    DbInterface& m_db;
    Db::Columns m_studentColumns, m_classColumns, m_fileColumns;
    std::shared_ptr<DbInterface::Subjects> m_subjects;
    std::shared_ptr<DbInterface::Folders> m_classes;
    std::shared_ptr<VariantList> m_fileValues;
    SubjectSorter m_sorter;
    Filed m_included, m_excluded;
    std::vector<const DbInterface::Subjects::value_type*> m_order;
    size_t m_next = 0;
    std::optional<SubjectPrintRecord> m_current;
};
} // namespace folidex
