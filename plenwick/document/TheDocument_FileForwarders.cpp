// Facade forwarders: info values, file and job settings, products, details setup, job details.
#include "plenwick/document/TheDocument.h"

// ---- Info values of the job

bool CTheDocument::GetGeneralInfoValue(const QString& name, VARIANT& result, int mode) const
{
    // The back end is used without a check here and in the forwarders below, so m_backEnd must be
    // set before any of them is called.
    return m_backEnd->GetGeneralInfoValue(name, result, mode);
}

bool CTheDocument::GetFileInfoValue(const QString& name, VARIANT& result, int mode) const
{
    return m_backEnd->GetFileInfoValue(name, result, mode);
}

// ---- File and job settings

bool CTheDocument::NewFile(const QString& path, int flags, const PropertyMap& properties, bool resetDesigns)
{
    // Cleared before the back end is asked, so the history is gone even when NewFile returns
    // false.
    m_chromaKeyUndo.Clear(); // the undo history belongs to one job
    return m_backEnd->NewFile(path, flags, properties, resetDesigns);
}

bool CTheDocument::ReopenFile(int flags)
{
    // Unlike NewFile, this leaves the chroma key undo history as it is.
    return m_backEnd->ReopenFile(flags);
}

bool CTheDocument::Save()
{
    // The result is the only sign of failure at this level; the facade shows no message and does
    // not retry.
    return m_backEnd->Save();
}

bool CTheDocument::SaveAs()
{
    return m_backEnd->SaveAs();
}

bool CTheDocument::CloseAndCompact()
{
    // The facade does nothing of its own around closing; its undo history stays until the next
    // NewFile.
    return m_backEnd->CloseAndCompact();
}

bool CTheDocument::RemoveFile()
{
    return m_backEnd->RemoveFile();
}

bool CTheDocument::CopyFileTo(const QString& path)
{
    return m_backEnd->CopyFileTo(path);
}

void CTheDocument::SetFileActive(bool active)
{
    m_backEnd->SetFileActive(active);
}

void CTheDocument::RefreshFile()
{
    m_backEnd->RefreshFile();
}

bool CTheDocument::SaveModified()
{
    return m_backEnd->SaveModified();
}

bool CTheDocument::IsUntitled() const
{
    return m_backEnd->IsUntitled();
}

bool CTheDocument::IsReadOnly() const
{
    return m_backEnd->IsReadOnly();
}

bool CTheDocument::IsRemoteFile() const
{
    return m_backEnd->IsRemoteFile();
}

bool CTheDocument::IsBusy() const
{
    return m_backEnd->IsBusy();
}

bool CTheDocument::IsModified() const
{
    return m_backEnd->IsModified();
}

QString CTheDocument::GetOrMakeFileKey()
{
    // Not const, unlike GetFileKey, so code holding a const document can only read the key.
    return m_backEnd->GetOrMakeFileKey();
}

QString CTheDocument::RenewFileKey()
{
    return m_backEnd->RenewFileKey();
}

QString CTheDocument::GetFileKey() const
{
    return m_backEnd->GetFileKey();
}

QByteArray CTheDocument::GetFileGID() const
{
    return m_backEnd->GetFileGID();
}

bool CTheDocument::HasIndexedImages(int imageType) const
{
    return m_backEnd->HasIndexedImages(imageType);
}

bool CTheDocument::IsPrimaryImageFirst() const
{
    return m_backEnd->IsPrimaryImageFirst();
}

QString CTheDocument::GetPathName() const
{
    // The base back end answers the info name "pathfilename" with this text and cuts "filename"
    // out of it, without using GetFileName.
    return m_backEnd->GetPathName();
}

QString CTheDocument::GetTitle() const
{
    // Also the text of the info name "jobname".
    return m_backEnd->GetTitle();
}

QString CTheDocument::GetFileName() const
{
    return m_backEnd->GetFileName();
}

bool CTheDocument::IsDatabaseBackEnd() const
{
    return m_backEnd->IsDatabaseBackEnd();
}

bool CTheDocument::HasBackEnd() const
{
    // The question goes to the back end itself, so m_backEnd must point to an object even where
    // the answer is no.
    return m_backEnd->HasBackEnd();
}

// ---- Products and offer

Product CTheDocument::GetProduct(const QString& key) const
{
    return m_backEnd->GetProduct(key);
}

ProductList CTheDocument::GetProducts() const
{
    return m_backEnd->GetProducts();
}

void CTheDocument::SetProducts(const ProductList& products)
{
    m_backEnd->SetProducts(products);
}

Offer CTheDocument::GetOffer() const
{
    return m_backEnd->GetOffer();
}

bool CTheDocument::SetOffer(const Offer& offer, int databaseArgument)
{
    // The second argument goes on unread; any meaning it has is left to the back end.
    return m_backEnd->SetOffer(offer, databaseArgument);
}

// ---- Details setup

const DetailsSetup& CTheDocument::GetDetailsSetup() const
{
    // Gives a reference to the back end's setup, not a copy. Callers that need the old fields
    // after a change must copy them first.
    return m_backEnd->GetDetailsSetup();
}

void CTheDocument::SetFileFields(const DetailsFields& fields)
{
    // These fields are the ones GetInfoValue searches when a name is neither a general nor a file
    // value.
    m_backEnd->SetFileFields(fields);
}

void CTheDocument::SetFolderFields(const DetailsFields& fields)
{
    m_backEnd->SetFolderFields(fields);
}

void CTheDocument::SetSubjectFields(const DetailsFields& fields)
{
    // The subject fields decide where the unique ID, the height and the parts of a name are found,
    // so changing them affects those lookups for existing subjects too.
    m_backEnd->SetSubjectFields(fields);
}

void CTheDocument::SetFamilyFields(const DetailsFields& fields)
{
    m_backEnd->SetFamilyFields(fields);
}

void CTheDocument::SetImageFields(const DetailsFields& fields)
{
    m_backEnd->SetImageFields(fields);
}

void CTheDocument::SetFolderTagSet(const DetailsTags& tags)
{
    m_backEnd->SetFolderTagSet(tags);
}

void CTheDocument::SetSubjectTagSet(const DetailsTags& tags)
{
    m_backEnd->SetSubjectTagSet(tags);
}

void CTheDocument::SetFamilyTagSet(const DetailsTags& tags)
{
    m_backEnd->SetFamilyTagSet(tags);
}

void CTheDocument::SetImageTagSet(const DetailsTags& tags)
{
    m_backEnd->SetImageTagSet(tags);
}

bool CTheDocument::EditDetailsSetup(QWidget* parent)
{
    // The parent widget is passed straight on; the Fields command of the Edit menu ends here and
    // ignores the result.
    return m_backEnd->EditDetailsSetup(parent);
}

// ---- Job details

DetailsValues CTheDocument::GetFileDetails() const
{
    // Returned by value, so changes to the copy reach the job only through SetFileDetails or
    // SetFileDetail.
    return m_backEnd->GetFileDetails();
}

void CTheDocument::SetFileDetails(const DetailsValues& values)
{
    m_backEnd->SetFileDetails(values);
}

void CTheDocument::SetFileDetail(const QString& fieldKey, const VARIANT& value)
{
    // Passes a single field and its value, where SetFileDetails passes a whole record.
    m_backEnd->SetFileDetail(fieldKey, value);
}

TextSet CTheDocument::GetFileTags() const
{
    return m_backEnd->GetFileTags();
}

void CTheDocument::SetFileTags(const TextSet& tags)
{
    m_backEnd->SetFileTags(tags);
}
