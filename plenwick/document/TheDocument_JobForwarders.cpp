// Facade forwarders: graphics, masks, backgrounds, matches, job settings, caches and freezing.
#include "plenwick/document/TheDocument.h"

// ---- Graphics

QString CTheDocument::AddGraphic(int kind, const BitmapPtr& bitmap, IUnknown* vectorPicture, int maskColor,
                                 const BitmapPtr& maskBitmap, const QString& sourceName)
{
    // m_backEnd is used without a null check here and in the other forwarders below, so the back
    // end must be in place before they are called.
    return m_backEnd->AddGraphic(kind, bitmap, vectorPicture, maskColor, maskBitmap, sourceName);
}

GraphicValue CTheDocument::GetGraphic(const QString& key, int quality)
{
    return m_backEnd->GetGraphic(key, quality);
}

void CTheDocument::DeleteGraphic(const QString& key)
{
    m_backEnd->DeleteGraphic(key);
}

QString CTheDocument::GetGraphicSource(const QString& key) const
{
    return m_backEnd->GetGraphicSource(key);
}

QString CTheDocument::GetGraphicFilePath(const QString& key) const
{
    return m_backEnd->GetGraphicFilePath(key);
}

QStringList CTheDocument::GetGraphics() const
{
    return m_backEnd->GetGraphics();
}

// Takes a name, where GetGraphicFilePath takes the key of a graphic.
QString CTheDocument::FindGraphicFile(const QString& name) const
{
    return m_backEnd->FindGraphicFile(name);
}

QString CTheDocument::FindGraphicFileWithExtensions(const QString& name) const
{
    return m_backEnd->FindGraphicFileWithExtensions(name);
}

// ---- Masks

ObjectID CTheDocument::AddMask(const BitmapPtr& bitmap, const QString& code)
{
    const BitmapPtr held = bitmap; // the caller's pointer may go while the back end stores it
    // The local is a second smart pointer to the same bitmap, not a copy of its pixels, and it
    // lasts until the back end returns.
    return m_backEnd->AddMask(held, code);
}

// The rotation is passed on as given, without being brought into a range first.
BitmapPtr CTheDocument::GetMaskBitmap(const ObjectID& maskId, int rotation, bool full)
{
    return m_backEnd->GetMaskBitmap(maskId, rotation, full);
}

void CTheDocument::DeleteMask(const ObjectID& maskId)
{
    m_backEnd->DeleteMask(maskId);
}

QString CTheDocument::GetMaskCode(const ObjectID& maskId) const
{
    return m_backEnd->GetMaskCode(maskId);
}

ObjectIDList CTheDocument::GetMasks() const
{
    return m_backEnd->GetMasks();
}

// ---- Backgrounds

ObjectID CTheDocument::AddBackgroundData(const QString& key, const QString& code, const QString& source,
                                         const QByteArray& data)
{
    return m_backEnd->AddBackgroundData(key, code, source, data);
}

ObjectID CTheDocument::AddBackground(const BitmapPtr& bitmap, const QString& code, const QString& key)
{
    return m_backEnd->AddBackground(bitmap, code, key);
}

// GetImageBackgroundBitmap comes through here with kind 2, after checking that the image's
// background is on and that its ID is not empty. A direct caller gets neither check.
BitmapPtr CTheDocument::GetBackgroundBitmap(const ObjectID& id, int kind)
{
    return m_backEnd->GetBackgroundBitmap(id, kind);
}

BitmapPtr CTheDocument::LoadBackgroundBitmap(const ObjectID& id)
{
    return m_backEnd->LoadBackgroundBitmap(id);
}

void CTheDocument::DeleteBackground(const ObjectID& id)
{
    m_backEnd->DeleteBackground(id);
}

QString CTheDocument::GetBackgroundCode(const ObjectID& id) const
{
    return m_backEnd->GetBackgroundCode(id);
}

QString CTheDocument::GetBackgroundKey(const ObjectID& id) const
{
    return m_backEnd->GetBackgroundKey(id);
}

ObjectIDList CTheDocument::GetBackgrounds() const
{
    return m_backEnd->GetBackgrounds();
}

// Turns a key into the ID that the bitmap, code and delete calls for backgrounds take.
ObjectID CTheDocument::FindBackgroundByKey(const QString& key) const
{
    return m_backEnd->FindBackgroundByKey(key);
}

BackgroundKeyMap CTheDocument::GetBackgroundKeys() const
{
    return m_backEnd->GetBackgroundKeys();
}

// ---- Null result

void CTheDocument::ReturnNullObject(ComPtr<IUnknown>& result)
{
    // The answer comes back through the reference, so the caller's own pointer is what the back
    // end works on.
    m_backEnd->ReturnNullObject(result);
}

// ---- Match table

bool CTheDocument::IsMatchTableLocked() const
{
    return m_backEnd->IsMatchTableLocked();
}

// The argument decides between locking and unlocking. The facade does not ask IsMatchTableLocked
// before the changing calls below, so refusing a change to a locked table is left to the back end
// or the caller.
void CTheDocument::LockMatchTable(bool locked)
{
    m_backEnd->LockMatchTable(locked);
}

MatchRowList CTheDocument::GetMatchRows() const
{
    return m_backEnd->GetMatchRows();
}

// This call and the MatchImageNumber calls after it take an image number, while Unmatch and the
// MatchImageTo calls further down take the ID of a match row. The number is passed on unchecked,
// unlike in SelectImageNumber, which asks IsValidImageNumber first.
void CTheDocument::UnmatchImageNumber(int number)
{
    m_backEnd->UnmatchImageNumber(number);
}

void CTheDocument::MatchImageNumberToFolder(int number, const ObjectID& folder)
{
    m_backEnd->MatchImageNumberToFolder(number, folder);
}

void CTheDocument::MatchImageNumberToSubject(int number, const ObjectID& subject)
{
    m_backEnd->MatchImageNumberToSubject(number, subject);
}

void CTheDocument::MatchImageNumberToFamily(int number, const ObjectID& family)
{
    m_backEnd->MatchImageNumberToFamily(number, family);
}

void CTheDocument::MatchImageNumberToMisc(int number, const QString& text)
{
    m_backEnd->MatchImageNumberToMisc(number, text);
}

bool CTheDocument::MatchRowHasImage(const ObjectID& row) const
{
    return m_backEnd->MatchRowHasImage(row);
}

// OnImagesPurge puts this question to the back end only for an image that IsImageInMatchTable has
// confirmed; an image outside the table counts as unmatched without its row being looked up.
bool CTheDocument::IsMatched(const ObjectID& row) const
{
    return m_backEnd->IsMatched(row);
}

bool CTheDocument::IsMatchedToFolder(const ObjectID& row) const
{
    return m_backEnd->IsMatchedToFolder(row);
}

// OnImagesPurge tests for a subject before a family, and asks for the matched ID only after the
// test for that kind has succeeded. A row that is neither gives it an empty list, so the image
// stays.
bool CTheDocument::IsMatchedToSubject(const ObjectID& row) const
{
    return m_backEnd->IsMatchedToSubject(row);
}

bool CTheDocument::IsMatchedToFamily(const ObjectID& row) const
{
    return m_backEnd->IsMatchedToFamily(row);
}

bool CTheDocument::IsMatchedToMisc(const ObjectID& row) const
{
    return m_backEnd->IsMatchedToMisc(row);
}

bool CTheDocument::IsMatchLocked(const ObjectID& row) const
{
    return m_backEnd->IsMatchLocked(row);
}

// More than one row of a subject or family can be primary as far as OnImagesPurge is concerned: it
// searches from the end of the list. With three rows of which the first two are primary, the
// second is kept; with no primary row, the third is kept.
bool CTheDocument::IsMatchPrimary(const ObjectID& row) const
{
    return m_backEnd->IsMatchPrimary(row);
}

int CTheDocument::GetMatchImageNumber(const ObjectID& row) const
{
    return m_backEnd->GetMatchImageNumber(row);
}

ObjectID CTheDocument::GetMatchImage(const ObjectID& row) const
{
    return m_backEnd->GetMatchImage(row);
}

ObjectID CTheDocument::GetMatchedFolder(const ObjectID& row) const
{
    return m_backEnd->GetMatchedFolder(row);
}

ObjectID CTheDocument::GetMatchedSubject(const ObjectID& row) const
{
    return m_backEnd->GetMatchedSubject(row);
}

ObjectID CTheDocument::GetMatchedFamily(const ObjectID& row) const
{
    return m_backEnd->GetMatchedFamily(row);
}

void CTheDocument::SetMatchMiscText(const ObjectID& row, const QString& text)
{
    m_backEnd->SetMatchMiscText(row, text);
}

QString CTheDocument::GetMatchMiscText(const ObjectID& row) const
{
    return m_backEnd->GetMatchMiscText(row);
}

// Despite the name, the first argument is a match row and not an image, as in the three calls that
// follow. Since images, rows and folders share the ObjectID type, the compiler does not catch a
// mix-up; GetImageMatchRow leads from an image to its row.
void CTheDocument::MatchImageToFolder(const ObjectID& row, const ObjectID& folder)
{
    m_backEnd->MatchImageToFolder(row, folder);
}

void CTheDocument::MatchImageToSubject(const ObjectID& row, const ObjectID& subject)
{
    m_backEnd->MatchImageToSubject(row, subject);
}

void CTheDocument::MatchImageToFamily(const ObjectID& row, const ObjectID& family)
{
    m_backEnd->MatchImageToFamily(row, family);
}

void CTheDocument::MatchImageToMisc(const ObjectID& row, const QString& text)
{
    m_backEnd->MatchImageToMisc(row, text);
}

void CTheDocument::ClearMatchImage(const ObjectID& row)
{
    m_backEnd->ClearMatchImage(row);
}

// OnImagesPurge makes this call on the back end for each surplus image it finds, before the images
// are deleted together. It reads the rows of the subject or family again for each image, so the
// next one is judged by the matches that are left then.
void CTheDocument::Unmatch(const ObjectID& row)
{
    m_backEnd->Unmatch(row);
}

void CTheDocument::UnmatchAll()
{
    m_backEnd->UnmatchAll();
}

void CTheDocument::SetMatchLocked(const ObjectID& row, bool locked)
{
    m_backEnd->SetMatchLocked(row, locked);
}

void CTheDocument::SetMatchPrimary(const ObjectID& row, bool primary)
{
    m_backEnd->SetMatchPrimary(row, primary);
}

void CTheDocument::RemoveAllBlankMatches()
{
    m_backEnd->RemoveAllBlankMatches();
}

// Handles a single row and reports back, while RemoveAllBlankMatches returns nothing.
bool CTheDocument::RemoveBlankMatch(const ObjectID& row)
{
    return m_backEnd->RemoveBlankMatch(row);
}

// Each of the four Can queries has a Move or Slide call of the same name below. Those calls do not
// repeat the query here and return nothing, so a caller that needs to know whether a move is
// possible has to ask first.
bool CTheDocument::CanMoveMatchesLeft(const ObjectID& row) const
{
    return m_backEnd->CanMoveMatchesLeft(row);
}

bool CTheDocument::CanSlideMatchesLeft(const ObjectID& row) const
{
    return m_backEnd->CanSlideMatchesLeft(row);
}

bool CTheDocument::CanMoveMatchesRight(const ObjectID& row) const
{
    return m_backEnd->CanMoveMatchesRight(row);
}

bool CTheDocument::CanSlideMatchesRight(const ObjectID& row) const
{
    return m_backEnd->CanSlideMatchesRight(row);
}

void CTheDocument::MoveMatchesLeft(const ObjectID& row)
{
    m_backEnd->MoveMatchesLeft(row);
}

void CTheDocument::SlideMatchesLeft(const ObjectID& row)
{
    m_backEnd->SlideMatchesLeft(row);
}

void CTheDocument::MoveMatchesRight(const ObjectID& row)
{
    m_backEnd->MoveMatchesRight(row);
}

void CTheDocument::SlideMatchesRight(const ObjectID& row)
{
    m_backEnd->SlideMatchesRight(row);
}

bool CTheDocument::IsImageInMatchTable(const ObjectID& id) const
{
    return m_backEnd->IsImageInMatchTable(id);
}

// Ask IsImageInMatchTable first, as OnImagesPurge does, since an image need not have a row.
ObjectID CTheDocument::GetImageMatchRow(const ObjectID& id) const
{
    return m_backEnd->GetImageMatchRow(id);
}

bool CTheDocument::HasSubjectMatches(const ObjectID& subject) const
{
    return m_backEnd->HasSubjectMatches(subject);
}

// The order of the list matters: when no row is primary, OnImagesPurge keeps the last one. With
// fewer than two rows it removes nothing, so a subject's only matched image stays.
ObjectIDList CTheDocument::GetSubjectMatches(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectMatches(subject);
}

bool CTheDocument::HasFamilyMatches(const ObjectID& family) const
{
    return m_backEnd->HasFamilyMatches(family);
}

ObjectIDList CTheDocument::GetFamilyMatches(const ObjectID& family) const
{
    return m_backEnd->GetFamilyMatches(family);
}

bool CTheDocument::HasFolderMatches(const ObjectID& folder) const
{
    return m_backEnd->HasFolderMatches(folder);
}

ObjectIDList CTheDocument::GetFolderMatches(const ObjectID& folder) const
{
    return m_backEnd->GetFolderMatches(folder);
}

// ---- Lookups, image previews, template folder, properties and stored paths

bool CTheDocument::CanLookupImage() const
{
    // OnUpdateFileLookupImage returns this answer for the menu command. LookupImage does not ask
    // it again on the way to the back end.
    return m_backEnd->CanLookupImage();
}

bool CTheDocument::LookupImage(QWidget* parent)
{
    return m_backEnd->LookupImage(parent);
}

bool CTheDocument::CanLookupSubject() const
{
    return m_backEnd->CanLookupSubject();
}

bool CTheDocument::LookupSubject(QWidget* parent)
{
    return m_backEnd->LookupSubject(parent);
}

bool CTheDocument::CanEditImagePreviews() const
{
    return m_backEnd->CanEditImagePreviews();
}

// The preview commands pass -2 or -1 as the type and drop the result, so a caller that needs to
// know the outcome must call this directly.
bool CTheDocument::EditImagePreviews(int imageType)
{
    return m_backEnd->EditImagePreviews(imageType);
}

void CTheDocument::SetTemplateFolder(const QString& folder)
{
    m_backEnd->SetTemplateFolder(folder);
}

// Hands out a pointer instead of a copy, so it is good only as long as the string behind it;
// GetTemplateFolder returns its text by value.
const QString* CTheDocument::GetTemplateFolderPath() const
{
    return m_backEnd->GetTemplateFolderPath();
}

bool CTheDocument::EditProperties(QWidget* parent)
{
    return m_backEnd->EditProperties(parent);
}

void CTheDocument::ClearStoredPaths()
{
    m_backEnd->ClearStoredPaths();
}

// ---- Aspect ratios

AspectRatios CTheDocument::GetAspectRatios(int imageType) const
{
    // The list is returned by value for one image type, so an edited list has to go back through
    // SetAspectRatios with the same type.
    return m_backEnd->GetAspectRatios(imageType);
}

void CTheDocument::SetAspectRatios(int imageType, const AspectRatios& list)
{
    m_backEnd->SetAspectRatios(imageType, list);
}

bool CTheDocument::EditAspectRatios(QWidget* parent)
{
    return m_backEnd->EditAspectRatios(parent);
}

// ---- Colour profile

int CTheDocument::GetColorProfileKind(int imageType) const
{
    return m_backEnd->GetColorProfileKind(imageType);
}

// Both parameters are ints, the kind first and the image type second, so a swapped pair would
// still compile.
bool CTheDocument::SetColorProfileKind(int kind, int imageType)
{
    return m_backEnd->SetColorProfileKind(kind, imageType);
}

bool CTheDocument::WriteColorProfile(IStream* sink, int imageType)
{
    // The stream is passed as a raw pointer and no reference is taken here, so the caller must
    // keep it alive for the whole call. The same holds for SetColorProfileFromStream.
    return m_backEnd->WriteColorProfile(sink, imageType);
}

bool CTheDocument::SetColorProfile(const QString& path, int imageType)
{
    return m_backEnd->SetColorProfile(path, imageType);
}

bool CTheDocument::SetColorProfileFromStream(IStream* source, int imageType)
{
    return m_backEnd->SetColorProfileFromStream(source, imageType);
}

// ---- Caches, record inserts, stamps, designs and freezing

void CTheDocument::FlushImageCache()
{
    m_backEnd->FlushImageCache();
}

void CTheDocument::FlushGraphicCaches()
{
    m_backEnd->FlushGraphicCaches();
}

// The source is a back end and not another facade, so a caller copying between documents has to
// hand over the implementation object.
ObjectID CTheDocument::InsertImage(CTheDocumentImpl* source, int imageType, const ImageRecord& record)
{
    return m_backEnd->InsertImage(source, imageType, record);
}

ObjectID CTheDocument::InsertFolder(const FolderRecord& record, const ObjectID& parent)
{
    return m_backEnd->InsertFolder(record, parent);
}

ObjectID CTheDocument::InsertSubject(const SubjectRecord& record, const ObjectID& homeFolder)
{
    return m_backEnd->InsertSubject(record, homeFolder);
}

ObjectID CTheDocument::InsertFamilySet(const FamilySetRecord& record)
{
    return m_backEnd->InsertFamilySet(record);
}

// The set comes before the folder, and both are ObjectIDs, so the compiler does not notice when
// they are swapped.
ObjectID CTheDocument::InsertFamily(const FamilyRecord& record, const ObjectID& set, const ObjectID& folder)
{
    return m_backEnd->InsertFamily(record, set, folder);
}

int CTheDocument::GetSaveCount() const
{
    return m_backEnd->GetSaveCount();
}

FileStamp CTheDocument::GetCreationStamp() const
{
    return m_backEnd->GetCreationStamp();
}

FileStamp CTheDocument::GetLastSaveStamp() const
{
    return m_backEnd->GetLastSaveStamp();
}

QString CTheDocument::GetFileAttributeText() const
{
    return m_backEnd->GetFileAttributeText();
}

QString CTheDocument::GetTemplateFolder() const
{
    return m_backEnd->GetTemplateFolder();
}

QString CTheDocument::GetFileAttributeText2() const
{
    return m_backEnd->GetFileAttributeText2();
}

QString CTheDocument::GetFileAttributeText3() const
{
    return m_backEnd->GetFileAttributeText3();
}

// The method is const, yet the pointer it returns allows changes, so holding a const document does
// not protect the designs; the same is true of GetDesigns.
CDesigns* CTheDocument::GetDesignsConst() const
{
    return m_backEnd->GetDesignsConst();
}

CDesigns* CTheDocument::GetDesigns() const
{
    return m_backEnd->GetDesigns();
}

void CTheDocument::Freeze(int number)
{
    m_backEnd->Freeze(number);
}

// Unlike Freeze, this reports a result. The facade keeps no count or list of frozen numbers, so
// pairing the two calls is up to the caller and the back end.
bool CTheDocument::Unfreeze(int number)
{
    return m_backEnd->Unfreeze(number);
}
