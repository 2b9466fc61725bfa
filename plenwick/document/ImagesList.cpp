// ImagesList: the ordered, indexed image records of one type and their shared index block.
#include "plenwick/document/ImagesList.h"

#include "platform/win/HResult.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/VectorGrowth.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace
{
constexpr const char* kSource = "ImagesList";

bool IsLinked(const ImageRecord& record)
{
    return (record.flags & ImageRecord::FlagLinked) != 0;
}
QString NameOf(const ImageRecord& record)
{
    // Linked images are indexed under the file name taken from their path, others under the file
    // text as it stands.
    return IsLinked(record) ? FileNameOf(record.file) : record.file;
}
QString TitleOf(const ImageRecord& record)
{
    return IsLinked(record) ? FileTitleOf(record.file) : record.file;
}

using Ordered = std::vector<std::unique_ptr<ImageRecord>>;

/// The first position whose number is not below `number`.
Ordered::const_iterator LowerBound(const Ordered& ordered, int number)
{
    // A binary search, so the vector must be sorted by number. With numbers 3, 5, 5, 8, looking
    // for 5 gives position 1.
    return std::lower_bound(ordered.begin(), ordered.end(), number,
                            [](const std::unique_ptr<ImageRecord>& r, int n) { return r->number < n; });
}

/// The first position whose number is above `number`.
Ordered::const_iterator UpperBound(const Ordered& ordered, int number)
{
    // With numbers 3, 5, 5, 8, looking for 5 gives position 3, just behind the equal ones.
    return std::upper_bound(ordered.begin(), ordered.end(), number,
                            [](int n, const std::unique_ptr<ImageRecord>& r) { return n < r->number; });
}

// Removes the entry of exactly this record. The pointer is compared because an equal key may
// belong to another record, whose entry must stay.
template <typename Index>
void EraseEntry(Index& index, const typename Index::key_type& key, const ImageRecord* record)
{
    const auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == record)
        {
            index.erase(it);
            return;
        }
}
} // namespace

// Puts the record in number order and enters it in every index. Among equal numbers it goes in
// front of the present ones, or behind them with afterSame.
void ImagesList::Block::Insert(std::unique_ptr<ImageRecord> record, int subList, bool afterSame)
{
    SubList& list = subLists[subList];
    // Taken before the move below. The indexes hold this plain pointer, which stays valid when the
    // vector shifts its elements, since the record itself does not move.
    ImageRecord* stored = record.get();
    ReserveOneMore(list.ordered); // the insertion below then cannot fail
    list.ordered.insert(afterSame ? UpperBound(list.ordered, stored->number)
                                  : LowerBound(list.ordered, stored->number),
                        std::move(record));
    try
    {
        // An id that is already indexed keeps its first record; emplace does not replace it.
        byId.emplace(stored->id, std::make_pair(subList, stored));
        list.byName.emplace(NameOf(*stored), stored);
        list.byTitle.emplace(TitleOf(*stored), stored);
        if (!stored->key.isEmpty())
            byKey.emplace(stored->key, stored);
        // GetGID fills in a missing GID from the id, so the gid field used for the entry is up to
        // date.
        if (!stored->GetGID().isEmpty())
            byGid.emplace(stored->gid, stored);
    }
    catch (...)
    {
        // Out of memory part way: take the record out of every index it reached.
        Unindex(*stored, subList);
        // Found by pointer, because several records may have the same number.
        const auto at =
            std::find_if(list.ordered.begin(), list.ordered.end(),
                         [stored](const std::unique_ptr<ImageRecord>& r) { return r.get() == stored; });
        list.ordered.erase(at);
        throw;
    }
}

// The entries are found by computing the name, title, key and GID again. The record must therefore
// still have the file, linked flag, key and id it was indexed with, or entries pointing to it stay
// behind.
void ImagesList::Block::Unindex(ImageRecord& record, int subList)
{
    SubList& list = subLists.at(subList);
    // The id may be indexed for another record, whose entry must stay.
    if (const auto it = byId.find(record.id); it != byId.end() && it->second.second == &record)
        byId.erase(it);
    EraseEntry(list.byName, NameOf(record), &record);
    EraseEntry(list.byTitle, TitleOf(record), &record);
    if (!record.key.isEmpty())
        EraseEntry(byKey, record.key, &record);
    if (!record.GetGID().isEmpty())
        EraseEntry(byGid, record.gid, &record);
}

void ImagesList::Block::Erase(int position, int subList)
{
    Ordered& ordered = subLists.at(subList).ordered;
    // Must come before the erase, which destroys the record that the indexes point to and whose
    // fields are needed to find the entries.
    Unindex(*ordered.at(static_cast<size_t>(position)), subList);
    ordered.erase(ordered.begin() + position);
}

const ImagesList::SubList* ImagesList::FindSubList(int subList) const
{
    // No block means a list that was never written to or was cleared; callers treat this like a
    // missing sub-list.
    if (!m_block)
        return nullptr;
    const auto it = m_block->subLists.find(subList);
    return it == m_block->subLists.end() ? nullptr : &it->second;
}

// Every change goes through here. It gives a block that this list alone holds, creating or copying
// one when needed, so changes do not show in other copies of the list.
ImagesList::Block& ImagesList::Writable()
{
    if (!m_block)
        m_block = std::make_shared<Block>();
    else if (m_block.use_count() > 1)
    {
        // Another copy holds these records: this list takes copies of its own.
        auto own = std::make_shared<Block>();
        for (const auto& [key, list] : m_block->subLists)
        {
            // Creates the sub-list even when it has no records, so that empty ones exist in the
            // copy too.
            own->subLists[key];
            for (const auto& record : list.ordered)
                own->Insert(std::make_unique<ImageRecord>(*record), key);
        }
        // Swapped in only when the copy is complete; an exception before this leaves the list on
        // the shared block.
        m_block = std::move(own);
    }
    return *m_block;
}

int ImagesList::GetImageCount(int subList) const
{
    const SubList* list = FindSubList(subList);
    return list ? static_cast<int>(list->ordered.size()) : 0;
}

const ImageRecord& ImagesList::GetImageAt(int position, int subList) const
{
    const SubList* list = FindSubList(subList);
    // Negative positions are refused first, since the cast would turn them into huge values.
    if (!list || position < 0 || static_cast<size_t>(position) >= list->ordered.size())
        throw std::out_of_range("ImagesList position");
    return *list->ordered[static_cast<size_t>(position)];
}

bool ImagesList::HasNumber(int number, int subList) const
{
    const SubList* list = FindSubList(subList);
    if (!list)
        return false;
    const auto it = LowerBound(list->ordered, number);
    // The search stops at the next higher number when there is a gap: with 3 and 5, looking for 4
    // finds 5. Hence the comparison.
    return it != list->ordered.end() && (*it)->number == number;
}

bool ImagesList::HasImage(const ObjectID& id) const
{
    return m_block && m_block->byId.count(id) != 0;
}
bool ImagesList::HasGID(const QByteArray& gid) const
{
    return m_block && m_block->byGid.count(gid) != 0;
}
bool ImagesList::HasKey(const QString& key) const
{
    return m_block && m_block->byKey.count(key) != 0;
}

const ImageRecord& ImagesList::GetImageByNumber(int number, int subList) const
{
    const SubList* list = FindSubList(subList);
    // When several records have the number, the first of them is returned.
    if (list)
        if (const auto it = LowerBound(list->ordered, number);
            it != list->ordered.end() && (*it)->number == number)
            return **it;
    doc_errors::ThrowInvalidArg(kSource, __LINE__);
}

ImageRecord& ImagesList::GetImage(const ObjectID& id)
{
    // Checked before Writable, so an unknown id does not cause the shared block to be copied.
    if (!HasImage(id))
        doc_errors::ThrowInvalidArg(kSource, __LINE__);
    // Looked up after Writable has run, because copying makes new records and the caller must get
    // the one of this list's own block.
    return *Writable().byId.at(id).second;
}

const ImageRecord& ImagesList::GetImageByGID(const QByteArray& gid) const
{
    if (!HasGID(gid))
        doc_errors::ThrowInvalidArg(kSource, __LINE__);
    return *m_block->byGid.at(gid);
}

const ImageRecord& ImagesList::GetImageByKey(const QString& key) const
{
    if (!HasKey(key))
        doc_errors::ThrowInvalidArg(kSource, __LINE__);
    return *m_block->byKey.at(key);
}

ObjectIDList ImagesList::FindByFilename(const QString& name, int subList) const
{
    ObjectIDList ids;
    const SubList* list = FindSubList(subList);
    if (!list)
        return ids;
    // Titles are tried only when no name matches. An image that is not linked has the same text in
    // both indexes, so stopping at the first hit also keeps its id from being listed twice.
    for (const NameIndex* index : {&list->byName, &list->byTitle})
    {
        const auto [first, last] = index->equal_range(name);
        for (auto it = first; it != last; ++it)
            ids.append(it->second->id);
        if (!ids.isEmpty())
            break;
    }
    return ids;
}

void ImagesList::Add(ImageRecord& record, int subList)
{
    try
    {
        Block& block = Writable();
        // Fills in the GID of the caller's record before it is copied, so the caller and the list
        // have the same one.
        record.GetGID();
        block.Insert(std::make_unique<ImageRecord>(record), subList);
    }
    catch (const std::bad_alloc&)
    {
        doc_errors::Throw(E_OUTOFMEMORY, "new ImageRecord", kSource, __LINE__);
    }
    m_modified = true;
}

void ImagesList::AddInStoredOrder(ImageRecord& record, int subList)
{
    try
    {
        Block& block = Writable();
        record.GetGID();
        // Equal numbers keep the order of the calls: A and B, both 5, stay A, B, where Add would
        // give B, A.
        block.Insert(std::make_unique<ImageRecord>(record), subList, true);
    }
    catch (const std::bad_alloc&)
    {
        doc_errors::Throw(E_OUTOFMEMORY, "new ImageRecord", kSource, __LINE__);
    }
    m_modified = true;
}

void ImagesList::Remove(const ObjectID& id)
{
    if (!HasImage(id))
        doc_errors::ThrowInvalidArg(kSource, __LINE__);
    const auto [subList, record] = m_block->byId.at(id);
    const Ordered& ordered = m_block->subLists.at(subList).ordered;
    // Jumps to the first record with this number, then walks over the equal ones to the record
    // itself. This needs the number to be the one the record was sorted in by.
    auto it = LowerBound(ordered, record->number);
    while (it != ordered.end() && it->get() != record)
        ++it;
    RemoveAt(static_cast<int>(it - ordered.begin()), subList);
}

void ImagesList::RemoveAt(int position, int subList)
{
    GetImageAt(position, subList); // checks the position before anything changes
    Writable().Erase(position, subList);
    m_modified = true;
}

void ImagesList::ReplaceAt(int position, ImageRecord& record, int subList)
{
    // A bad position throws here, before anything is added. The new record then goes where its
    // number belongs, not to the old position: in 1, 2, 3, replacing position 0 with number 9 puts
    // it at position 2.
    RemoveAt(position, subList);
    Add(record, subList);
    m_modified = true;
}

void ImagesList::Clear()
{
    // Gives up only this list's share of the block; other copies keep their records.
    m_block.reset();
    m_modified = true;
}
