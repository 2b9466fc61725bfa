// The sorts of the details pages: subjects and families by four keys, folders by their sort
// texts. Each sort computes an object's sort texts once and keeps them for the whole sort.
#include "plenwick/document/TheDocument.h"

#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/SortText.h"
#include "plenwick/document/SortTextCache.h"

#include <algorithm>

namespace
{
// Reduces a difference to its direction, so 37 gives 1 and -5 gives -1; CompareItems can then
// negate the result for a descending key whatever the size of the difference.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Shell sort with halving gaps over the numbered objects; not stable.
// A stable sort of the numbered items by a three-way comparison, n log n comparisons: items
// that compare equal keep their order in the list (the objects' order in their set).
template <class Compare> ObjectIDList StableSort(std::vector<SortItem> list, Compare&& compare)
{
    // Only a negative result counts here; 0 and 1 have the same effect. A comparison therefore has
    // to answer below zero whenever its first item belongs in front.
    std::stable_sort(list.begin(), list.end(),
                     [&](const SortItem& a, const SortItem& b) { return compare(a, b) < 0; });
    ObjectIDList ids;
    ids.reserve(qsizetype(list.size()));
    for (const SortItem& item : list)
        ids.push_back(item.id);
    return ids;
}

// Matches the exact text, case included: "{height}" gives Height, while "{Height}" gives Nothing,
// which CompareItems treats as a comparison by name.
PreparedSortKey::What PseudoField(const QString& name)
{
    static const std::pair<const char*, PreparedSortKey::What> kNames[] = {
        {"{label}", PreparedSortKey::Label},          {"{image:tag}", PreparedSortKey::ImageTag},
        {"{image:no}", PreparedSortKey::ImageNumber}, {"{height}", PreparedSortKey::Height},
        {"{sort}", PreparedSortKey::SortText},
    };
    for (const auto& [text, what] : kNames)
        if (name == QLatin1String(text))
            return what;
    return PreparedSortKey::Nothing;
}

// Resolves the field names once per sort, so that a comparison reads a ready key and type instead
// of looking names up. An unknown name is not refused: the key stays at Nothing, which compares
// the objects' names for kind 1 and the folders themselves for kind 2.
PreparedSort Prepare(const CObjectsSort& sort, const DetailsFields& ownFields,
                     const DetailsFields& folderFields)
{
    PreparedSort prepared;
    for (size_t i = 0; i < prepared.size(); ++i)
    {
        const CObjectsSort::Key& key = sort.keys[i];
        PreparedSortKey& p = prepared[i];
        p.kind = key.kind;
        p.name = key.field;
        p.ascending = key.ascending;
        const DetailsFields* fields = key.kind == 1 ? &ownFields : (key.kind == 2 ? &folderFields : nullptr);
        // The field list is asked before the pseudo-names, so a real field called "{label}" would
        // win over the label. For kind 2 the pseudo-names are not tried at all.
        if (fields && fields->HasFieldName(key.field))
        {
            const DetailsField& field = fields->GetFieldByName(key.field);
            p.what = PreparedSortKey::Field;
            p.fieldKey = field.key;
            p.fieldType = field.type;
        }
        else if (key.kind == 1)
            p.what = PseudoField(key.field);
    }
    return prepared;
}

// An object with an existing image or folder comes before one without: -1, 1, or 0 when
// neither has one; `both` is set when both have one.
int CompareHaving(bool a, bool b, bool& both)
{
    // The result is 0 both when each has one and when neither has, so callers need `both` to know
    // whether there is something left to compare. A descending key flips -1 and 1 as well, which
    // puts the objects without one first.
    both = a && b;
    if (!a)
        return b ? 1 : 0;
    return b ? 0 : -1;
}

// The order of objects that every key found equal, before the sort texts decide.
int CompareExistence(const ObjectID& a, const ObjectID& b, bool aExists, bool bExists, bool& both)
{
    // True tells CompareItems to go on to the texts; false makes the returned value final.
    both = aExists && bExists;
    if (!aExists)
    {
        // A missing `a` against an existing `b` gives -1, the opposite direction to CompareHaving.
        if (bExists)
            return -1;
        if (ObjectIDLess()(a, b))
            return -1;
        return a.Text() > b.Text() ? 1 : 0;
    }
    return bExists ? 0 : 1;
}
// What the sort of subjects and the sort of families read of their objects.
struct SubjectReads
{
    static Variant Detail(CTheDocument& doc, const ObjectID& id, const QString& key)
    {
        return doc.GetSubjectDetail(id, key);
    }
    static QString Name(CTheDocument& doc, const ObjectID& id) { return doc.GetSubjectNameKey(id); }
    static QString Label(CTheDocument& doc, const ObjectID& id) { return doc.GetSubjectLabel(id); }
    static ObjectID PrimaryImage(CTheDocument& doc, const ObjectID& id)
    {
        return doc.GetSubjectPrimaryImage(id);
    }
    static ObjectID Folder(CTheDocument& doc, const ObjectID& id) { return doc.GetSubjectHomeFolder(id); }
    static QString SortText(CTheDocument& doc, const ObjectID& id, bool full)
    {
        return doc.GetSubjectSortText(id, full);
    }
    static bool Exists(CTheDocument& doc, const ObjectID& id) { return doc.SubjectExists(id); }
    // Subjects have a height and sort by their sort text when asked; their folders sort by the
    // folders' sort texts.
    static constexpr bool kHeightAndSortText = true;
    static int CompareFolders(CTheDocument& doc, SortTextCache& cache, SortTextCache::HomeFolder& fa,
                              SortTextCache::HomeFolder& fb)
    {
        const auto folderText = [&](SortTextCache::HomeFolder& f) -> const QCollatorSortKey&
        { return cache.HomeFolderKey(f, [&] { return doc.GetFolderSortText(f.id, false); }); };
        return CompareCollationKeys(folderText(fa), folderText(fb));
    }
};

// Offers the same static names as SubjectReads, so that CompareItems can be compiled for either
// kind. A member that CompareItems calls has to exist in both, unless the call sits in a branch
// that kHeightAndSortText discards.
struct FamilyReads
{
    static Variant Detail(CTheDocument& doc, const ObjectID& id, const QString& key)
    {
        return doc.GetFamilyDetail(id, key);
    }
    static QString Name(CTheDocument& doc, const ObjectID& id) { return doc.GetFamilyName(id); }
    static QString Label(CTheDocument& doc, const ObjectID& id) { return doc.GetFamilyLabel(id); }
    static ObjectID PrimaryImage(CTheDocument& doc, const ObjectID& id)
    {
        return doc.GetFamilyPrimaryImage(id);
    }
    static ObjectID Folder(CTheDocument& doc, const ObjectID& id) { return doc.GetFamilyFolder(id); }
    static QString SortText(CTheDocument& doc, const ObjectID& id, bool full)
    {
        return doc.GetFamilySortText(id, full);
    }
    static bool Exists(CTheDocument& doc, const ObjectID& id) { return doc.FamilyExists(id); }
    // Families have neither a height nor a sort-text key; their folders sort by name.
    static constexpr bool kHeightAndSortText = false;
    // The cache parameter is there only to match the call in CompareItems; the folder names are
    // fetched and collated anew on each comparison.
    static int CompareFolders(CTheDocument& doc, SortTextCache&, const SortTextCache::HomeFolder& fa,
                              const SortTextCache::HomeFolder& fb)
    {
        return CollateText(doc.GetFolderName(fa.id), doc.GetFolderName(fb.id));
    }
};

// The four keys in order, then the objects that exist before those that do not, then the sort
// text, the name (unless a key compared it) and the full sort text.
template <class Reads>
int CompareItems(CTheDocument& doc, const SortItem& itemA, const SortItem& itemB, const PreparedSort& keys,
                 const ObjectsCompare& comparison, SortTextCache& cache)
{
    // The first key that finds a difference decides, and a tie passes to the next. With the keys
    // (2, "") and (1, ""), two subjects whose folders have equal sort texts get 0 from the first
    // key and are then ordered by name.
    const ObjectID& a = itemA.id;
    const ObjectID& b = itemB.id;
    // The short and the full text have separate slots, so one cannot be taken for the other. The
    // explicit reference return type hands out the cached key itself; without it each call would
    // copy the key.
    const auto text = [&](const SortItem& item, bool full) -> const QCollatorSortKey&
    {
        return cache.Key(full ? SortTextCache::FullText : SortTextCache::ShortText, item.index,
                         [&] { return Reads::SortText(doc, item.id, full); });
    };
    const auto name = [&](const SortItem& item) -> const QCollatorSortKey&
    { return cache.Key(SortTextCache::NameKey, item.index, [&] { return Reads::Name(doc, item.id); }); };
    bool namesCompared = false;
    for (const PreparedSortKey& key : keys)
    {
        // Stays 0 for a kind that no branch handles, and for kinds from 256 when the caller gave
        // no comparison, so such a key is passed over. Kind 258 reaches the caller's comparison as
        // 2.
        int r = 0;
        bool both = false;
        if (key.kind == 1)
        {
            switch (key.what)
            {
            case PreparedSortKey::Field:
                // Detail values are read from the document on each comparison, unlike the names
                // and sort texts, which go through the cache.
                r = CompareDetailValues(Reads::Detail(doc, a, key.fieldKey),
                                        Reads::Detail(doc, b, key.fieldKey), key.fieldType);
                break;
            case PreparedSortKey::Nothing:
                // Reached by an empty or unknown field name. The flag spares a second comparison
                // of the names after the keys: had they differed, the function would have returned
                // by then.
                r = CompareCollationKeys(name(itemA), name(itemB));
                namesCompared = true;
                break;
            case PreparedSortKey::Label:
                r = CollateText(Reads::Label(doc, a), Reads::Label(doc, b));
                break;
            case PreparedSortKey::ImageTag:
            case PreparedSortKey::ImageNumber:
            {
                const ObjectID ia = Reads::PrimaryImage(doc, a), ib = Reads::PrimaryImage(doc, b);
                // Numbers and names are read only when both images exist. An object without an
                // existing image is placed by this result alone.
                r = CompareHaving(doc.ImageExists(ia), doc.ImageExists(ib), both);
                if (both && key.what == PreparedSortKey::ImageNumber)
                    r = Sign(doc.GetImageNumber(ia) - doc.GetImageNumber(ib));
                else if (both)
                    r = CollateText(doc.GetImageNames(ia, false).value(0),
                                    doc.GetImageNames(ib, false).value(0));
                break;
            }
            case PreparedSortKey::Height:
                // For families this branch is discarded and `r` stays 0, so a height key has no
                // effect on their order.
                if constexpr (Reads::kHeightAndSortText)
                    r = Sign(doc.HeightFromText(doc.GetSubjectHeight(a)) -
                             doc.HeightFromText(doc.GetSubjectHeight(b)));
                break;
            case PreparedSortKey::SortText:
                if constexpr (Reads::kHeightAndSortText)
                    r = CompareCollationKeys(text(itemA, false), text(itemB, false));
                break;
            }
        }
        else if (key.kind == 2)
        {
            // Each object's home folder, its existence and its sort key are worked out once.
            const auto home = [&](const SortItem& item) -> SortTextCache::HomeFolder&
            {
                return cache.Home(
                    item.index, [&] { return Reads::Folder(doc, item.id); },
                    [&](const ObjectID& f) { return doc.FolderExists(f); });
            };
            // Both items got their index before this call, so no numbering can grow the cache's
            // lists while these references are held.
            SortTextCache::HomeFolder& fa = home(itemA);
            SortTextCache::HomeFolder& fb = home(itemB);
            r = CompareHaving(fa.usable, fb.usable, both);
            // Only a known folder field compares details; an empty or unknown field name falls
            // through to the folders' own order, which differs between subjects and families.
            if (both && key.what == PreparedSortKey::Field)
                r = CompareDetailValues(doc.GetFolderDetail(fa.id, key.fieldKey),
                                        doc.GetFolderDetail(fb.id, key.fieldKey), key.fieldType);
            else if (both)
                r = Reads::CompareFolders(doc, cache, fa, fb);
        }
        else if (key.kind >= 256 && comparison)
            r = comparison(a, b, key.kind - 256, key.name);
        // A descending key turns -1 into 1. The tie-breaks after the loop have no such step and
        // run in one direction even when all four keys descend.
        if (r != 0)
            return key.ascending ? r : -r;
    }
    if (a == b)
        return 0;
    bool both = false;
    const int existence =
        CompareExistence(a, b, cache.Exists(itemA.index, [&] { return Reads::Exists(doc, a); }),
                         cache.Exists(itemB.index, [&] { return Reads::Exists(doc, b); }), both);
    // With at least one object missing the result is final, even when it is 0, and no sort text is
    // read.
    if (!both)
        return existence;
    if (const int r = CompareCollationKeys(text(itemA, false), text(itemB, false)))
        return r;
    if (!namesCompared)
    {
        if (const int r = CompareCollationKeys(name(itemA), name(itemB)))
            return r;
    }
    // If this is 0 too, StableSort leaves the two in the order of their set.
    return CompareCollationKeys(text(itemA, true), text(itemB, true));
}

// Folders take no sort keys and no existence test: the short sort text decides, then the name,
// then the full sort text.
int CompareFolderItems(CTheDocument& doc, const SortItem& a, const SortItem& b, SortTextCache& cache)
{
    const auto text = [&](const SortItem& item, bool full) -> const QCollatorSortKey&
    {
        return cache.Key(full ? SortTextCache::FullText : SortTextCache::ShortText, item.index,
                         [&] { return doc.GetFolderSortText(item.id, full); });
    };
    if (const int r = CompareCollationKeys(text(a, false), text(b, false)))
        return r;
    // The lowered names are compared by code unit, not by collation, so "Attic" and "attic" tie
    // here and go on to the full sort text. Lowering goes through the cache because a sort asks
    // for the same name many times.
    const auto lowered = [&](const SortItem& item) -> const QString&
    {
        return cache.Text(SortTextCache::NameKey, item.index,
                          [&] { return doc.GetFolderName(item.id).toLower(); });
    };
    if (const int r = Sign(lowered(a).compare(lowered(b), Qt::CaseSensitive)))
        return r;
    return CompareCollationKeys(text(a, true), text(b, true));
}
} // namespace

// ---- subjects

PreparedSort CTheDocument::PrepareSubjectSort(const CItemsSort& sort) const
{
    // Kind 1 is resolved against the subject fields and kind 2 against the folder fields, so the
    // result fits CompareSubjects but not CompareFamilies.
    return Prepare(sort, GetSubjectFields(), GetFolderFields());
}

// Compares a single pair by the same rules as SortSubjects. The caller owns `cache` and can pass
// it to many calls; since its entries are found by id text, it should serve one kind of object,
// and only while the document's data is unchanged.
int CTheDocument::CompareSubjects(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                                  const ObjectsCompare& comparison, SortTextCache& cache)
{
    // Both ids are numbered before the comparison starts, because numbering a new id grows the
    // lists that CompareItems holds references into.
    const SortItem ia = cache.Item(a);
    const SortItem ib = cache.Item(b);
    return CompareItems<SubjectReads>(*this, ia, ib, keys, comparison, cache);
}

// Prepares the keys, numbers the set in its own order and sorts the numbered items with
// CompareItems. The cache lives for this call only, so a later sort reads the document's current
// texts.
ObjectIDList CTheDocument::SortSubjects(const ObjectIDSet& subjects, const CItemsSort& sort,
                                        const ObjectsCompare& comparison)
{
    const PreparedSort keys = PrepareSubjectSort(sort);
    SortTextCache cache;
    // The lambda runs only inside StableSort, after Number has returned, so each item it sees
    // already has its entries in the cache.
    return StableSort(cache.Number(subjects), [&](const SortItem& a, const SortItem& b)
                      { return CompareItems<SubjectReads>(*this, a, b, keys, comparison, cache); });
}

// ---- families

PreparedSort CTheDocument::PrepareFamilySort(const CFamiliesSort& sort) const
{
    return Prepare(sort, GetFamilyFields(), GetFolderFields());
}

// `keys` has to come from PrepareFamilySort, since its field keys are passed to GetFamilyDetail.
int CTheDocument::CompareFamilies(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                                  const ObjectsCompare& comparison, SortTextCache& cache)
{
    const SortItem ia = cache.Item(a);
    const SortItem ib = cache.Item(b);
    return CompareItems<FamilyReads>(*this, ia, ib, keys, comparison, cache);
}

// Follows the same path as SortSubjects with FamilyReads in place of SubjectReads, so height and
// sort-text keys are passed over and folders are ordered by name.
ObjectIDList CTheDocument::SortFamilies(const ObjectIDSet& families, const CFamiliesSort& sort,
                                        const ObjectsCompare& comparison)
{
    const PreparedSort keys = PrepareFamilySort(sort);
    SortTextCache cache;
    return StableSort(cache.Number(families), [&](const SortItem& a, const SortItem& b)
                      { return CompareItems<FamilyReads>(*this, a, b, keys, comparison, cache); });
}

// ---- folders

int CTheDocument::CompareFolders(const ObjectID& a, const ObjectID& b, SortTextCache& cache)
{
    // An id whose text is already in `cache` gets its earlier number, and with it the texts kept
    // from previous calls.
    const SortItem ia = cache.Item(a);
    const SortItem ib = cache.Item(b);
    return CompareFolderItems(*this, ia, ib, cache);
}

ObjectIDList CTheDocument::SortFolders(const ObjectIDSet& folders)
{
    // Needs a cache of its own: CompareFolderItems fills the short and full text slots with folder
    // texts, which must not mix with those of subjects or families.
    SortTextCache cache;
    return StableSort(cache.Number(folders), [&](const SortItem& a, const SortItem& b)
                      { return CompareFolderItems(*this, a, b, cache); });
}
