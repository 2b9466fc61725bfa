// ImagesList: the image records of one image type in the job file, ordered by number and
// indexed by id, GID, key and file name, with its Archive form.
#pragma once

#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DocumentTypes.h"

#include <map>
#include <memory>
#include <vector>

class Archive;

/// Reads one record into `record` (fields an older form lacks take their defaults). An unknown
/// schema throws Archive::BadSchema before anything is read into the record; a short stream
/// throws Archive::EndOfFile. `group` says whether the group text is present.
void ReadImageRecord(Archive& ar, ImageRecord& record, bool group);
/// Writes one record with the lowest schema that holds it (ImageRecordSchema).
void WriteImageRecord(Archive& ar, const ImageRecord& record, bool group);
/// The schema WriteImageRecord uses for `record`: 0x0100 to 0x0700.
uint16_t ImageRecordSchema(const ImageRecord& record);

/// Errors are CMyException (E_INVALIDARG, E_OUTOFMEMORY) naming "ImagesList", std::out_of_range
/// for a bad position, and the Archive exceptions while reading. Copies share their records
/// until one of them changes; a changed copy then holds records of its own.
class ImagesList
{
public:
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    int GetImageCount(int subList = 0) const;
    /// The record at a 0-based position in number order; outside: std::out_of_range.
    const ImageRecord& GetImageAt(int position, int subList = 0) const;
    bool HasNumber(int number, int subList = 0) const;
    bool HasImage(const ObjectID& id) const;
    bool HasGID(const QByteArray& gid) const;
    /// Case-sensitive.
    bool HasKey(const QString& key) const;
    /// None: E_INVALIDARG.
    const ImageRecord& GetImageByNumber(int number, int subList = 0) const;
    /// The stored record, which the caller may change in place (not its number, id, key, GID
    /// or file, which the indexes use); none: E_INVALIDARG.
    ImageRecord& GetImage(const ObjectID& id);
    const ImageRecord& GetImageByGID(const QByteArray& gid) const;
    const ImageRecord& GetImageByKey(const QString& key) const;
    /// The ids whose file name equals `name` ignoring case; when none, those whose title
    /// (the linked file's name without extension) does.
    ObjectIDList FindByFilename(const QString& name, int subList = 0) const;

    /// Stores a copy placed before any record of the same number. Fills the caller's GID when
    /// it is empty. No memory: E_OUTOFMEMORY, nothing changed.
    void Add(ImageRecord& record, int subList = 0);
    /// Unknown id: E_INVALIDARG, nothing changed.
    void Remove(const ObjectID& id);
    /// Outside the sub-list: std::out_of_range, nothing changed.
    void RemoveAt(int position, int subList = 0);
    void ReplaceAt(int position, ImageRecord& record, int subList = 0);
    void Clear();

    /// Replaces the content, the records in the order stored. A list schema whose high byte is
    /// not 1 throws Archive::BadSchema with the list unchanged; a failure inside the records
    /// keeps those read before it. A record whose id an earlier one has is dropped, so that
    /// each opening keeps the same one.
    void Read(Archive& ar, bool group, int subList = 0);
    void Write(Archive& ar, bool group, int subList = 0) const;

private:
    using NameIndex = std::multimap<QString, ImageRecord*, CaseInsensitiveLess>;
    struct SubList
    {
        std::vector<std::unique_ptr<ImageRecord>> ordered; // ascending number
        NameIndex byName;
        NameIndex byTitle;
    };
    struct Block
    {
        std::map<int, SubList> subLists;
        std::map<ObjectID, std::pair<int, ImageRecord*>, ObjectIDLess> byId;
        std::map<QString, ImageRecord*> byKey;
        std::map<QByteArray, ImageRecord*> byGid;
        /// Places and indexes the record, before the records of the same number (after them
        /// with `afterSame`); a failure leaves the block as it was.
        void Insert(std::unique_ptr<ImageRecord> record, int subList, bool afterSame = false);
        /// Takes the record out of every index that holds it.
        void Unindex(ImageRecord& record, int subList);
        void Erase(int position, int subList);
    };

    /// Add for reading: the record goes after those of the same number.
    void AddInStoredOrder(ImageRecord& record, int subList);
    const SubList* FindSubList(int subList) const;
    /// The block this list may change: created when missing, copied when shared.
    Block& Writable();

    std::shared_ptr<Block> m_block;
    bool m_modified = false;
};
