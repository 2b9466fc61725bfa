// CTheDocument: the facade's own image operations: names and labels, backgrounds of images,
// selection requests, turns, image types and the lookup and preview commands.
#include "plenwick/document/TheDocument.h"

#include "plenwick/details/values/DetailsText.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ObjectInfoSources.h"

// Answers questions about single images and turns selection requests and menu commands into events
// or calls on the document's other methods. A selection is not stored here: it goes out as an
// ImageSelectEvent carrying either one ID or the list of images found. The background calls check
// that the background is on and then that its ID is not empty before they ask for a bitmap.
// Individual images have type -2, which the lookups by number and by name use.
QString CTheDocument::GetImageName(const ObjectID& id, bool withExtension) const
{
    const QStringList names = GetImageNames(id, withExtension);
    return names.isEmpty() ? QString() : names.first();
}

// Expands the text of the second image tag for this image, or builds the label from the image's
// detail fields and values when that text is empty.
QString CTheDocument::GetImageLabel(const ObjectID& id) const
{
    const QString identifying = GetImageTagSet()[1].text;
    if (!identifying.isEmpty())
    {
        // The source only reads the job.
        CImageInfoSource source(const_cast<CTheDocument&>(*this), id);
        return source.ExpandText(identifying);
    }
    const DetailsFields fields = GetImageFields();
    const DetailsValues values = GetImageDetails(id);
    const FieldsView fieldsView(fields);
    const ValuesView valuesView(values);
    return ExpandDetailsText(QStringLiteral("@<>[, ]"), fieldsView, valuesView);
}

BitmapPtr CTheDocument::GetImageBackgroundBitmap(const ObjectID& id)
{
    if (!IsImageBackgroundOn(id))
        return nullptr;
    const ObjectID background = GetImageBackground(id);
    if (background.IsEmpty())
        return nullptr;
    return GetBackgroundBitmap(background, 2);
}

// The kind is ignored, because LoadBackgroundBitmap takes none; GetImageBackgroundBitmap asks for
// kind 2 instead.
BitmapPtr CTheDocument::LoadImageBackgroundBitmap(const ObjectID& id, int /*kind*/)
{
    if (!IsImageBackgroundOn(id))
        return nullptr;
    const ObjectID background = GetImageBackground(id);
    if (background.IsEmpty())
        return nullptr;
    return LoadBackgroundBitmap(background);
}

// True means that the event was fired; an unknown ID gives false and no event.
bool CTheDocument::SelectImage(const ObjectID& id)
{
    if (!ImageExists(id))
        return false;
    FireEvent(ImageSelectEvent(0, id, {}, 2));
    return true;
}

bool CTheDocument::SelectImageNumber(int number)
{
    const int type = IndividualImageType();
    if (!IsValidImageNumber(number, type))
        return false;
    return SelectImage(GetImageByNumber(number, type));
}

// All matches travel in one event with an empty single ID; when nothing is found, no event is
// fired and the result is 0.
int CTheDocument::SelectImagesByName(const QString& name)
{
    const ObjectIDList ids = FindImageByFilename(name, IndividualImageType());
    if (!ids.isEmpty())
        FireEvent(ImageSelectEvent(1, ObjectID(), ids, 2));
    return static_cast<int>(ids.size());
}

// The orientation counts quarter turns counter-clockwise.
void CTheDocument::RotateImageLeft(const ObjectID& id)
{
    SetImageOrientation(id, 1);
}
void CTheDocument::RotateImageRight(const ObjectID& id)
{
    // Three quarter turns counter-clockwise, 270 degrees, end where one clockwise turn does.
    SetImageOrientation(id, 3);
}
void CTheDocument::RotateImage180(const ObjectID& id)
{
    SetImageOrientation(id, 2);
}

std::vector<int> CTheDocument::GetAllImageTypes()
{
    return {-2, -1};
}
int CTheDocument::IndividualImageType()
{
    return -2;
}

bool CTheDocument::IsDatabaseJob() const
{
    return GetBackEndType() == BackEndDatabase;
}

void CTheDocument::OnFileLookupImage(QWidget* parent)
{
    LookupImage(parent);
}
bool CTheDocument::OnUpdateFileLookupImage() const
{
    return CanLookupImage();
}
void CTheDocument::OnFileImagePreviews()
{
    EditImagePreviews(-2);
}

// Command 32880 edits type -2 and 32881 type -1; other IDs do nothing.
void CTheDocument::OnFileImagePreviewsOfType(int commandId)
{
    if (commandId == 32880)
        EditImagePreviews(-2);
    else if (commandId == 32881)
        EditImagePreviews(-1);
}

bool CTheDocument::OnUpdateFileImagePreviews() const
{
    return CanEditImagePreviews();
}
