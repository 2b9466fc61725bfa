// The sorts of the details pages: subjects and families by four keys, folders by their sort
// texts. Each sort computes an object's sort texts once and keeps them for the whole sort.
#include "plenwick/document/TheDocument.h"

#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/SortText.h"

namespace
{
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Shell sort with halving gaps; not stable.
template <class Compare> ObjectIDList ShellSort(const ObjectIDSet& set, Compare&& compare)
{
    ObjectIDList list(set.begin(), set.end());
    const int n = static_cast<int>(list.size());
    for (int gap = n / 2; gap > 0; gap /= 2)
    {
        for (int i = 0; i < n - gap; ++i)
        {
            for (int j = i; j >= 0 && compare(list[j], list[j + gap]) > 0; j -= gap)
                list.swapItemsAt(j, j + gap);
        }
    }
    return list;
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
} // namespace

// ---- subjects

PreparedSort CTheDocument::PrepareSubjectSort(const CItemsSort& sort) const
{
    return Prepare(sort, GetSubjectFields(), GetFolderFields());
}

int CTheDocument::CompareSubjects(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                                  const ObjectsCompare& comparison, SortTextCache& cache)
{
    const auto shortText = [&](const ObjectID& id)
    { return cache.Get(SortTextCache::ShortText, id, [&] { return GetSubjectSortText(id, false); }); };
    const auto nameKey = [&](const ObjectID& id)
    { return cache.Get(SortTextCache::NameKey, id, [&] { return GetSubjectNameKey(id); }); };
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
                r = CompareDetailValues(GetSubjectDetail(a, key.fieldKey), GetSubjectDetail(b, key.fieldKey),
                                        key.fieldType);
                break;
            case PreparedSortKey::Nothing:
                r = CollateText(nameKey(a), nameKey(b));
                namesCompared = true;
                break;
            case PreparedSortKey::Label:
                r = CollateText(GetSubjectLabel(a), GetSubjectLabel(b));
                break;
            case PreparedSortKey::ImageTag:
            case PreparedSortKey::ImageNumber:
            {
                const ObjectID ia = GetSubjectPrimaryImage(a), ib = GetSubjectPrimaryImage(b);
                r = CompareHaving(ImageExists(ia), ImageExists(ib), both);
                if (both && key.what == PreparedSortKey::ImageNumber)
                    r = Sign(GetImageNumber(ia) - GetImageNumber(ib));
                else if (both)
                    r = CollateText(GetImageNames(ia, false).value(0), GetImageNames(ib, false).value(0));
                break;
            }
            case PreparedSortKey::Height:
                r = Sign(HeightFromText(GetSubjectHeight(a)) - HeightFromText(GetSubjectHeight(b)));
                break;
            case PreparedSortKey::SortText:
                r = CollateText(shortText(a), shortText(b));
                break;
            }
        }
        else if (key.kind == 2)
        {
            const ObjectID fa = GetSubjectHomeFolder(a), fb = GetSubjectHomeFolder(b);
            r = CompareHaving(!fa.IsEmpty() && FolderExists(fa), !fb.IsEmpty() && FolderExists(fb), both);
            if (both && key.what == PreparedSortKey::Field)
                r = CompareDetailValues(GetFolderDetail(fa, key.fieldKey), GetFolderDetail(fb, key.fieldKey),
                                        key.fieldType);
            else if (both)
            {
                const auto folderText = [&](const ObjectID& f) {
                    return cache.Get(SortTextCache::FolderText, f,
                                     [&] { return GetFolderSortText(f, false); });
                };
                r = CollateText(folderText(fa), folderText(fb));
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
    const int existence = CompareExistence(a, b, SubjectExists(a), SubjectExists(b), both);
    if (!both)
        return existence;
    if (const int r = CollateText(shortText(a), shortText(b)))
        return r;
    if (!namesCompared)
    {
        if (const int r = CollateText(nameKey(a), nameKey(b)))
            return r;
    }
    const auto fullText = [&](const ObjectID& id)
    { return cache.Get(SortTextCache::FullText, id, [&] { return GetSubjectSortText(id, true); }); };
    return CollateText(fullText(a), fullText(b));
}

ObjectIDList CTheDocument::SortSubjects(const ObjectIDSet& subjects, const CItemsSort& sort,
                                        const ObjectsCompare& comparison)
{
    const PreparedSort keys = PrepareSubjectSort(sort);
    SortTextCache cache;
    return ShellSort(subjects, [&](const ObjectID& a, const ObjectID& b)
                     { return CompareSubjects(a, b, keys, comparison, cache); });
}

// ---- families

PreparedSort CTheDocument::PrepareFamilySort(const CFamiliesSort& sort) const
{
    return Prepare(sort, GetFamilyFields(), GetFolderFields());
}

int CTheDocument::CompareFamilies(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                                  const ObjectsCompare& comparison, SortTextCache& cache)
{
    const auto name = [&](const ObjectID& id)
    { return cache.Get(SortTextCache::NameKey, id, [&] { return GetFamilyName(id); }); };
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
                r = CompareDetailValues(GetFamilyDetail(a, key.fieldKey), GetFamilyDetail(b, key.fieldKey),
                                        key.fieldType);
                break;
            case PreparedSortKey::Nothing:
                r = CollateText(name(a), name(b));
                namesCompared = true;
                break;
            case PreparedSortKey::Label:
                r = CollateText(GetFamilyLabel(a), GetFamilyLabel(b));
                break;
            case PreparedSortKey::ImageTag:
            case PreparedSortKey::ImageNumber:
            {
                const ObjectID ia = GetFamilyPrimaryImage(a), ib = GetFamilyPrimaryImage(b);
                r = CompareHaving(ImageExists(ia), ImageExists(ib), both);
                if (both && key.what == PreparedSortKey::ImageNumber)
                    r = Sign(GetImageNumber(ia) - GetImageNumber(ib));
                else if (both)
                    r = CollateText(GetImageNames(ia, false).value(0), GetImageNames(ib, false).value(0));
                break;
            }
            case PreparedSortKey::Height:
            case PreparedSortKey::SortText:
                break; // families have neither
            }
        }
        else if (key.kind == 2)
        {
            const ObjectID fa = GetFamilyFolder(a), fb = GetFamilyFolder(b);
            r = CompareHaving(!fa.IsEmpty() && FolderExists(fa), !fb.IsEmpty() && FolderExists(fb), both);
            if (both && key.what == PreparedSortKey::Field)
                r = CompareDetailValues(GetFolderDetail(fa, key.fieldKey), GetFolderDetail(fb, key.fieldKey),
                                        key.fieldType);
            else if (both)
                r = CollateText(GetFolderName(fa), GetFolderName(fb));
        }
        else if (key.kind >= 256 && comparison)
            r = comparison(a, b, key.kind - 256, key.name);
        if (r != 0)
            return key.ascending ? r : -r;
    }
    if (a == b)
        return 0;
    bool both = false;
    const int existence = CompareExistence(a, b, FamilyExists(a), FamilyExists(b), both);
    if (!both)
        return existence;
    const auto text = [&](const ObjectID& id, bool full)
    {
        return cache.Get(full ? SortTextCache::FullText : SortTextCache::ShortText, id,
                         [&] { return GetFamilySortText(id, full); });
    };
    if (const int r = CollateText(text(a, false), text(b, false)))
        return r;
    if (!namesCompared)
    {
        if (const int r = CollateText(name(a), name(b)))
            return r;
    }
    return CollateText(text(a, true), text(b, true));
}

ObjectIDList CTheDocument::SortFamilies(const ObjectIDSet& families, const CFamiliesSort& sort,
                                        const ObjectsCompare& comparison)
{
    const PreparedSort keys = PrepareFamilySort(sort);
    SortTextCache cache;
    return ShellSort(families, [&](const ObjectID& a, const ObjectID& b)
                     { return CompareFamilies(a, b, keys, comparison, cache); });
}

// ---- folders

int CTheDocument::CompareFolders(const ObjectID& a, const ObjectID& b, SortTextCache& cache)
{
    const auto text = [&](const ObjectID& id, bool full)
    {
        return cache.Get(full ? SortTextCache::FullText : SortTextCache::ShortText, id,
                         [&] { return GetFolderSortText(id, full); });
    };
    if (const int r = CollateText(text(a, false), text(b, false)))
        return r;
    const auto lowered = [&](const ObjectID& id)
    { return cache.Get(SortTextCache::NameKey, id, [&] { return GetFolderName(id).toLower(); }); };
    if (const int r = Sign(lowered(a).compare(lowered(b), Qt::CaseSensitive)))
        return r;
    return CollateText(text(a, true), text(b, true));
}

ObjectIDList CTheDocument::SortFolders(const ObjectIDSet& folders)
{
    SortTextCache cache;
    return ShellSort(folders,
                     [&](const ObjectID& a, const ObjectID& b) { return CompareFolders(a, b, cache); });
}
