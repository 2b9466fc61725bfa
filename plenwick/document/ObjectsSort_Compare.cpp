// The sorts of the details pages: subjects and families by four keys, folders by their sort
// texts. Each sort computes an object's sort texts once and keeps them for the whole sort.
#include "plenwick/document/TheDocument.h"

#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/SortText.h"
#include "plenwick/document/SortTextCache.h"

namespace
{
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Shell sort with halving gaps over the numbered objects; not stable.
template <class Compare> ObjectIDList ShellSort(std::vector<SortItem> list, Compare&& compare)
{
    const int n = static_cast<int>(list.size());
    for (int gap = n / 2; gap > 0; gap /= 2)
    {
        for (int i = 0; i < n - gap; ++i)
        {
            for (int j = i; j >= 0 && compare(list[j], list[j + gap]) > 0; j -= gap)
                std::swap(list[j], list[j + gap]);
        }
    }
    ObjectIDList ids;
    ids.reserve(n);
    for (const SortItem& item : list)
        ids.push_back(item.id);
    return ids;
}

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
    both = a && b;
    if (!a)
        return b ? 1 : 0;
    return b ? 0 : -1;
}

// The order of objects that every key found equal, before the sort texts decide.
int CompareExistence(const ObjectID& a, const ObjectID& b, bool aExists, bool bExists, bool& both)
{
    both = aExists && bExists;
    if (!aExists)
    {
        if (bExists)
            return -1;
        if (ObjectIDLess()(a, b))
            return -1;
        return a.Text() > b.Text() ? 1 : 0;
    }
    return bExists ? 0 : 1;
}
int CompareSubjectItems(CTheDocument& doc, const SortItem& itemA, const SortItem& itemB,
                        const PreparedSort& keys, const ObjectsCompare& comparison, SortTextCache& cache)
{
    const ObjectID& a = itemA.id;
    const ObjectID& b = itemB.id;
    const auto shortText = [&](const SortItem& item) -> const QCollatorSortKey&
    {
        return cache.Key(SortTextCache::ShortText, item.index,
                         [&] { return doc.GetSubjectSortText(item.id, false); });
    };
    const auto nameKey = [&](const SortItem& item) -> const QCollatorSortKey&
    { return cache.Key(SortTextCache::NameKey, item.index, [&] { return doc.GetSubjectNameKey(item.id); }); };
    bool namesCompared = false;
    for (const PreparedSortKey& key : keys)
    {
        int r = 0;
        bool both = false;
        if (key.kind == 1)
        {
            switch (key.what)
            {
            case PreparedSortKey::Field:
                r = CompareDetailValues(doc.GetSubjectDetail(a, key.fieldKey),
                                        doc.GetSubjectDetail(b, key.fieldKey), key.fieldType);
                break;
            case PreparedSortKey::Nothing:
                r = CompareCollationKeys(nameKey(itemA), nameKey(itemB));
                namesCompared = true;
                break;
            case PreparedSortKey::Label:
                r = CollateText(doc.GetSubjectLabel(a), doc.GetSubjectLabel(b));
                break;
            case PreparedSortKey::ImageTag:
            case PreparedSortKey::ImageNumber:
            {
                const ObjectID ia = doc.GetSubjectPrimaryImage(a), ib = doc.GetSubjectPrimaryImage(b);
                r = CompareHaving(doc.ImageExists(ia), doc.ImageExists(ib), both);
                if (both && key.what == PreparedSortKey::ImageNumber)
                    r = Sign(doc.GetImageNumber(ia) - doc.GetImageNumber(ib));
                else if (both)
                    r = CollateText(doc.GetImageNames(ia, false).value(0),
                                    doc.GetImageNames(ib, false).value(0));
                break;
            }
            case PreparedSortKey::Height:
                r = Sign(doc.HeightFromText(doc.GetSubjectHeight(a)) -
                         doc.HeightFromText(doc.GetSubjectHeight(b)));
                break;
            case PreparedSortKey::SortText:
                r = CompareCollationKeys(shortText(itemA), shortText(itemB));
                break;
            }
        }
        else if (key.kind == 2)
        {
            const ObjectID fa = doc.GetSubjectHomeFolder(a), fb = doc.GetSubjectHomeFolder(b);
            r = CompareHaving(!fa.IsEmpty() && doc.FolderExists(fa), !fb.IsEmpty() && doc.FolderExists(fb),
                              both);
            if (both && key.what == PreparedSortKey::Field)
                r = CompareDetailValues(doc.GetFolderDetail(fa, key.fieldKey),
                                        doc.GetFolderDetail(fb, key.fieldKey), key.fieldType);
            else if (both)
            {
                const auto folderText = [&](const ObjectID& f)
                { return cache.FolderKey(f, [&] { return doc.GetFolderSortText(f, false); }); };
                r = CompareCollationKeys(folderText(fa), folderText(fb));
            }
        }
        else if (key.kind >= 256 && comparison)
            r = comparison(a, b, key.kind - 256, key.name);
        if (r != 0)
            return key.ascending ? r : -r;
    }
    if (a == b)
        return 0;
    bool both = false;
    const int existence =
        CompareExistence(a, b, cache.Exists(itemA.index, [&] { return doc.SubjectExists(a); }),
                         cache.Exists(itemB.index, [&] { return doc.SubjectExists(b); }), both);
    if (!both)
        return existence;
    if (const int r = CompareCollationKeys(shortText(itemA), shortText(itemB)))
        return r;
    if (!namesCompared)
    {
        if (const int r = CompareCollationKeys(nameKey(itemA), nameKey(itemB)))
            return r;
    }
    const auto fullText = [&](const SortItem& item) -> const QCollatorSortKey&
    {
        return cache.Key(SortTextCache::FullText, item.index,
                         [&] { return doc.GetSubjectSortText(item.id, true); });
    };
    return CompareCollationKeys(fullText(itemA), fullText(itemB));
}

int CompareFamilyItems(CTheDocument& doc, const SortItem& itemA, const SortItem& itemB,
                       const PreparedSort& keys, const ObjectsCompare& comparison, SortTextCache& cache)
{
    const ObjectID& a = itemA.id;
    const ObjectID& b = itemB.id;
    const auto name = [&](const SortItem& item) -> const QCollatorSortKey&
    { return cache.Key(SortTextCache::NameKey, item.index, [&] { return doc.GetFamilyName(item.id); }); };
    bool namesCompared = false;
    for (const PreparedSortKey& key : keys)
    {
        int r = 0;
        bool both = false;
        if (key.kind == 1)
        {
            switch (key.what)
            {
            case PreparedSortKey::Field:
                r = CompareDetailValues(doc.GetFamilyDetail(a, key.fieldKey),
                                        doc.GetFamilyDetail(b, key.fieldKey), key.fieldType);
                break;
            case PreparedSortKey::Nothing:
                r = CompareCollationKeys(name(itemA), name(itemB));
                namesCompared = true;
                break;
            case PreparedSortKey::Label:
                r = CollateText(doc.GetFamilyLabel(a), doc.GetFamilyLabel(b));
                break;
            case PreparedSortKey::ImageTag:
            case PreparedSortKey::ImageNumber:
            {
                const ObjectID ia = doc.GetFamilyPrimaryImage(a), ib = doc.GetFamilyPrimaryImage(b);
                r = CompareHaving(doc.ImageExists(ia), doc.ImageExists(ib), both);
                if (both && key.what == PreparedSortKey::ImageNumber)
                    r = Sign(doc.GetImageNumber(ia) - doc.GetImageNumber(ib));
                else if (both)
                    r = CollateText(doc.GetImageNames(ia, false).value(0),
                                    doc.GetImageNames(ib, false).value(0));
                break;
            }
            case PreparedSortKey::Height:
            case PreparedSortKey::SortText:
                break; // families have neither
            }
        }
        else if (key.kind == 2)
        {
            const ObjectID fa = doc.GetFamilyFolder(a), fb = doc.GetFamilyFolder(b);
            r = CompareHaving(!fa.IsEmpty() && doc.FolderExists(fa), !fb.IsEmpty() && doc.FolderExists(fb),
                              both);
            if (both && key.what == PreparedSortKey::Field)
                r = CompareDetailValues(doc.GetFolderDetail(fa, key.fieldKey),
                                        doc.GetFolderDetail(fb, key.fieldKey), key.fieldType);
            else if (both)
                r = CollateText(doc.GetFolderName(fa), doc.GetFolderName(fb));
        }
        else if (key.kind >= 256 && comparison)
            r = comparison(a, b, key.kind - 256, key.name);
        if (r != 0)
            return key.ascending ? r : -r;
    }
    if (a == b)
        return 0;
    bool both = false;
    const int existence =
        CompareExistence(a, b, cache.Exists(itemA.index, [&] { return doc.FamilyExists(a); }),
                         cache.Exists(itemB.index, [&] { return doc.FamilyExists(b); }), both);
    if (!both)
        return existence;
    const auto text = [&](const SortItem& item, bool full) -> const QCollatorSortKey&
    {
        return cache.Key(full ? SortTextCache::FullText : SortTextCache::ShortText, item.index,
                         [&] { return doc.GetFamilySortText(item.id, full); });
    };
    if (const int r = CompareCollationKeys(text(itemA, false), text(itemB, false)))
        return r;
    if (!namesCompared)
    {
        if (const int r = CompareCollationKeys(name(itemA), name(itemB)))
            return r;
    }
    return CompareCollationKeys(text(itemA, true), text(itemB, true));
}

int CompareFolderItems(CTheDocument& doc, const SortItem& a, const SortItem& b, SortTextCache& cache)
{
    const auto text = [&](const SortItem& item, bool full) -> const QCollatorSortKey&
    {
        return cache.Key(full ? SortTextCache::FullText : SortTextCache::ShortText, item.index,
                         [&] { return doc.GetFolderSortText(item.id, full); });
    };
    if (const int r = CompareCollationKeys(text(a, false), text(b, false)))
        return r;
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
    return Prepare(sort, GetSubjectFields(), GetFolderFields());
}

int CTheDocument::CompareSubjects(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                                  const ObjectsCompare& comparison, SortTextCache& cache)
{
    const SortItem ia = cache.Item(a);
    const SortItem ib = cache.Item(b);
    return CompareSubjectItems(*this, ia, ib, keys, comparison, cache);
}

ObjectIDList CTheDocument::SortSubjects(const ObjectIDSet& subjects, const CItemsSort& sort,
                                        const ObjectsCompare& comparison)
{
    const PreparedSort keys = PrepareSubjectSort(sort);
    SortTextCache cache;
    return ShellSort(cache.Number(subjects), [&](const SortItem& a, const SortItem& b)
                     { return CompareSubjectItems(*this, a, b, keys, comparison, cache); });
}

// ---- families

PreparedSort CTheDocument::PrepareFamilySort(const CFamiliesSort& sort) const
{
    return Prepare(sort, GetFamilyFields(), GetFolderFields());
}

int CTheDocument::CompareFamilies(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                                  const ObjectsCompare& comparison, SortTextCache& cache)
{
    const SortItem ia = cache.Item(a);
    const SortItem ib = cache.Item(b);
    return CompareFamilyItems(*this, ia, ib, keys, comparison, cache);
}

ObjectIDList CTheDocument::SortFamilies(const ObjectIDSet& families, const CFamiliesSort& sort,
                                        const ObjectsCompare& comparison)
{
    const PreparedSort keys = PrepareFamilySort(sort);
    SortTextCache cache;
    return ShellSort(cache.Number(families), [&](const SortItem& a, const SortItem& b)
                     { return CompareFamilyItems(*this, a, b, keys, comparison, cache); });
}

// ---- folders

int CTheDocument::CompareFolders(const ObjectID& a, const ObjectID& b, SortTextCache& cache)
{
    const SortItem ia = cache.Item(a);
    const SortItem ib = cache.Item(b);
    return CompareFolderItems(*this, ia, ib, cache);
}

ObjectIDList CTheDocument::SortFolders(const ObjectIDSet& folders)
{
    SortTextCache cache;
    return ShellSort(cache.Number(folders), [&](const SortItem& a, const SortItem& b)
                     { return CompareFolderItems(*this, a, b, cache); });
}
