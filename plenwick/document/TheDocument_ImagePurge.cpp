// CTheDocument: the images purge command, which removes individual images that no subject or
// family needs.
#include "plenwick/document/TheDocument.h"

#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/UiServices.h"

namespace
{
constexpr unsigned kDefaultSecondButton = 0x00000100; // MB_DEFBUTTON2: "No" is the default

bool IsUnmatched(const CTheDocumentImpl& backEnd, const ObjectID& image)
{
    return !backEnd.IsImageInMatchTable(image) || !backEnd.IsMatched(backEnd.GetImageMatchRow(image));
}

// The rows of the subject or family a row is matched to; none for folder and text matches,
// whose images are never purged this way.
ObjectIDList ObjectRows(const CTheDocumentImpl& backEnd, const ObjectID& row)
{
    if (backEnd.IsMatchedToSubject(row))
        return backEnd.GetSubjectMatches(backEnd.GetMatchedSubject(row));
    if (backEnd.IsMatchedToFamily(row))
        return backEnd.GetFamilyMatches(backEnd.GetMatchedFamily(row));
    return {};
}

// The row an object keeps: its last primary row, or its last row when none is primary.
ObjectID KeptRow(const CTheDocumentImpl& backEnd, const ObjectIDList& rows)
{
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
    {
        if (backEnd.IsMatchPrimary(*it))
            return *it;
    }
    return rows.last();
}
} // namespace

void CTheDocument::OnImagesPurge()
{
    UiServices& ui = GetUiServices();
    int criterion = 0;
    if (!ui.ChooseImagesPurge(criterion))
        return;
    if (ui.MessageBox(
            QStringLiteral("This action cannot be undone. Are you sure you want to purge these images?"),
            ApplicationName(), MB_YESNO | MB_ICONQUESTION | kDefaultSecondButton) != IDYES)
        return;

    FireEvent(ImageMultipleBeginEvent());
    CTheDocumentImpl& backEnd = BackEnd("OnImagesPurge");
    ObjectIDList remove;
    for (const ObjectID& image : backEnd.GetImages(IndividualImageType())) // group images stay
    {
        if (IsUnmatched(backEnd, image))
        {
            remove.append(image);
            continue;
        }
        if (criterion != 1 || !backEnd.GetImagePoses(image).empty())
            continue;
        const ObjectID row = backEnd.GetImageMatchRow(image);
        const ObjectIDList rows = ObjectRows(backEnd, row);
        if (rows.size() < 2 || row == KeptRow(backEnd, rows))
            continue;
        backEnd.Unmatch(row);
        remove.append(image);
    }
    backEnd.DeleteImages(remove);
    FireEvent(ImageMultipleEndEvent());
}
