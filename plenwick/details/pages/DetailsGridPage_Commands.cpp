// The grid pages' commands over the kind's operations: deletion with images, duplicates, unique
// keys and change case.
#include "plenwick/details/pages/DetailsGridPage.h"

#include "plenwick/details/pages/DetailsChangeCaseDlg.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/NameCase.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/GridCellValues.h"
#include "shared/controls/GridCtrl.h"
#include "shared/foundation/FlagScope.h"

using namespace grid;

// The ids are taken up front, so the loop never depends on the grid while objects disappear. For
// each object the images go first and the object last, because ObjectImages(id) is asked for an
// object that still exists.
void CDetailsGridPage::DeleteSelectedWithImages()
{
    const ObjectIDList ids = SelectedIds();
    if (ids.isEmpty())
        return;
    CTheDocument& doc = Document();
    // Lives until the function returns, so m_busy also covers the row removal at the end.
    FlagScope busy(m_busy);
    for (const ObjectID& id : ids)
    {
        for (const ObjectID& image : ObjectImages(id))
        {
            // The match row is looked up while the image still exists. It is unmatched first, then
            // offered for removal as a blank row, and only then is the image deleted. An image
            // without a match row goes straight to deletion.
            const ObjectID match = doc.GetImageMatchRow(image);
            if (!match.IsEmpty())
            {
                doc.Unmatch(match);
                doc.RemoveBlankMatch(match);
            }
            doc.DeleteImage(image);
        }
        DeleteObject(id);
    }
    RemoveSelectedRows();
}

void CDetailsGridPage::Duplicate(bool withImages)
{
    const ObjectIDList ids = SelectedIds();
    if (ids.isEmpty())
        return;
    CTheDocument& doc = Document();
    // The former redraw state is kept and put back at the end, so a caller that had already
    // switched redraw off keeps it off.
    const bool redraw = m_grid->SetRedraw(false);
    ObjectIDList made;
    for (const ObjectID& id : ids)
    {
        const ObjectID copy = CopyObject(id);
        made.append(copy);
        if (!withImages)
            continue;
        // Both are read from the source object once, before any of its images is duplicated.
        const MatchSummary summary = ObjectMatchSummary(id);
        const ObjectID primary = ObjectPrimaryImage(id);
        for (const ObjectID& image : ObjectImages(id))
        {
            const ObjectID duplicate = doc.DuplicateImage(image, false);
            const ObjectID row = doc.GetImageMatchRow(duplicate);
            // The duplicate's row is cleared of any match before it is matched to the copy. The
            // primary mark follows only the source's primary image: with images A, B and C and B
            // primary, only B's duplicate is marked.
            doc.Unmatch(row);
            MatchImageToKind(row, copy);
            if (summary.primary && image == primary)
                doc.SetMatchPrimary(row, true);
            for (const QString& pose : doc.GetImagePoses(image))
                doc.SetImagePose(duplicate, pose);
        }
        if (const int row = RowOf(copy); row >= 0)
            RefreshImageCell(row);
    }
    // The selection moves from the originals to the copies. They are found by id, and a copy
    // without a row (RowOf below 0) is passed over.
    m_grid->SelectAll(false);
    for (const ObjectID& id : made)
        if (const int row = RowOf(id); row >= 0)
            m_grid->SetRowSelected(row, true);
    m_grid->Resort();
    m_grid->SetRedraw(redraw, true);
}

void CDetailsGridPage::ForEveryObject(const std::function<void(const ObjectID&)>& work)
{
    // The order is fixed before the batch begins, so work that changes a sorted value cannot
    // disturb the walk.
    const ObjectIDList ordered = SortedObjects();
    FireBatchBegin();
    try
    {
        for (const ObjectID& id : ordered)
            work(id);
    }
    catch (...)
    {
        // The end must follow the begin even when the work throws: CDetailsNamedPage switches the
        // grid's redraw off at a batch begin and back on only at the batch end. The exception then
        // goes on to the caller.
        FireBatchEnd();
        throw;
    }
    FireBatchEnd();
}

void CDetailsGridPage::SetUniqueKeys()
{
    ForEveryObject(
        [&](const ObjectID& id)
        {
            // Only objects without a key get one; existing keys stay as they are.
            if (ObjectKey(id).isEmpty())
                SetObjectKey(id, RandomUserKey());
        });
}

void CDetailsGridPage::ApplyChangeCase()
{
    const ChangeCaseSettings choice = GetChangeCaseSettings();
    const DetailsFields fields = KindFields();
    // The chosen field may not exist for this kind of object. The type range is checked here
    // because the selection below treats everything but 0 and 1 as NameCase, so a 5 would
    // otherwise run as 2.
    if (!fields.HasFieldName(choice.field) || choice.type < 0 || choice.type > 2)
        return;
    const QString key = fields.GetFieldByName(choice.field).key;
    ForEveryObject(
        [&](const ObjectID& id)
        {
            const QString text = VariantToText(ObjectDetail(id, key));
            const QString changed = choice.type == 0   ? text.toUpper()
                                    : choice.type == 1 ? text.toLower()
                                                       : NameCase(text);
            SetObjectDetail(id, key, TextVariant(changed));
        });
}
