// The info sources of folders and images.
#include "plenwick/document/ObjectInfoSources.h"

#include "plenwick/details/values/DetailNames.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/ObjectInfoSourcesInternal.h"
#include "plenwick/document/TheDocument.h"

using namespace info_internal;

// ---- folders

CFolderInfoSource::CFolderInfoSource(CTheDocument& document, const ObjectID& folder, const ObjectID& image)
    : CObjectInfoSource(document, image), m_folder(folder)
{
}

// Unlike the other loads, this one leaves m_folder set when the folder is missing, so m_exists and
// not the id tells Answer whether the folder can be asked.
void CFolderInfoSource::Load(CTheDocumentImpl& backEnd)
{
    const DetailsSetup& setup = backEnd.GetDetailsSetup();
    // A deleted folder has empty details, as every missing object.
    m_exists = !m_folder.IsEmpty() && backEnd.FolderExists(m_folder);
    if (m_exists)
        m_details = Details{setup.folderFields, backEnd.GetFolderDetails(m_folder)};
    // The file's details are read whether or not the folder exists, so they remain available as a
    // fallback.
    m_jobDetails = Details{setup.fileFields, backEnd.GetFileDetails()};
    LoadContextImage(backEnd, m_exists ? backEnd.GetFolderPrimaryImage(m_folder) : ObjectID());
}

bool CFolderInfoSource::Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name,
                               int flags, VARIANT& result, int mode)
{
    // Only "file" is known as a source here; with any other, "folder" included, the && gives false
    // without a lookup.
    if (source)
        return Is(*source, "file") && Lookup(backEnd, m_jobDetails, name, flags, result, mode);
    // The image's names are tried before the folder's own and only in text mode; a name that is
    // not answered there goes on below.
    if (mode == kTextMode && AnswerContextImage(backEnd, name, result))
        return true;
    // Name and key are texts in either mode.
    if (Is(name, "folder"))
        return info_internal::Answer(result, m_exists ? backEnd.GetFolderName(m_folder) : QString());
    // A missing folder answers with an empty text, so the search ends here and the document is not
    // asked for a key.
    if (Is(name, "key") || Is(name, "folderkey"))
        return info_internal::Answer(result, m_exists ? backEnd.GetFolderKey(m_folder) : QString());
    // Since m_folder may still hold the id of a missing folder, the folder lookup gets an empty id
    // in that case.
    const ObjectID chain = m_exists ? m_folder : ObjectID();
    // The folder's own value goes before what LookupFolders finds, and the file's value comes
    // last.
    if (LookupValue(backEnd, m_details, name, flags, result, mode) ||
        LookupFolders(backEnd, chain, m_details, name, flags, result, mode) ||
        LookupValue(backEnd, m_jobDetails, name, flags, result, mode))
        return true;
    return m_document.GetValue(nullptr, name, flags, result, mode);
}

// ---- images

CImageInfoSource::CImageInfoSource(CTheDocument& document, const ObjectID& image)
    : CObjectInfoSource(document, image), m_given(image)
{
}

// m_given keeps the id as it was passed in, while m_image doubles as the sign that the image
// exists: it is emptied for a missing one, and Answer tests it before using the image's own names.
void CImageInfoSource::Load(CTheDocumentImpl& backEnd)
{
    const DetailsSetup& setup = backEnd.GetDetailsSetup();
    // Read before the early return, so a missing image can still be answered from the file's
    // details.
    m_jobDetails = Details{setup.fileFields, backEnd.GetFileDetails()};
    if (m_given.IsEmpty() || !backEnd.ImageExists(m_given))
    {
        m_image = ObjectID();
        return;
    }
    m_folder = backEnd.GetImageFolder(m_given);
    m_imageDetails = LoadImageDetails(backEnd, m_given);
    if (!m_folder.IsEmpty() && backEnd.FolderExists(m_folder))
        m_folderDetails = Details{setup.folderFields, backEnd.GetFolderDetails(m_folder)};
    else
        m_folder = ObjectID();
}

// Runs from the image's own names through its details, folder and file to the document. Only
// "folder" is accepted as a named source; any other gives false.
bool CImageInfoSource::Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name,
                              int flags, VARIANT& result, int mode)
{
    if (source)
        return Is(*source, "folder") && Lookup(backEnd, m_folderDetails, name, flags, result, mode);
    const bool text = mode == kTextMode;
    if (text && !m_image.IsEmpty())
    {
        // The image's own names, each also without the "image" in front.
        static const std::pair<const char*, const char*> kNames[] = {
            {"imageno", "no"},
            {"imagetag", "tag"},
            {"imagefilename", "filename"},
            {"imagepathfilename", "pathfilename"},
        };
        // Either word of a pair is passed on as the full one: "tag" and "imagetag" both ask for
        // "imagetag". When that gives no answer, the search continues with the steps below.
        for (const auto& [full, shortName] : kNames)
        {
            if ((Is(name, full) || Is(name, shortName)) &&
                AnswerContextImage(backEnd, QLatin1String(full), result))
                return true;
        }
        if (Is(name, "corrections") || Is(name, "imagecorrections"))
        {
            const ColorCorrect c = backEnd.GetImageColorCorrection(m_image);
            // This returns directly, so an empty correction text ends the search with false. The
            // folder name below differs: when it is empty, the lookups further down still run.
            return SetNonEmpty(
                result, ColorCorrectionText(c.intensity, c.contrast, c.red, c.green, c.blue, c.saturation));
        }
        if (Is(name, "folder") && SetNonEmpty(result, FolderName(backEnd, m_folder)))
            return true;
    }
    // A stored "name" field wins; otherwise text mode joins first and last name from the image's
    // details and answers even if both are empty, so the folder's or file's "name" is not used.
    if (Is(name, "name"))
    {
        if (Lookup(backEnd, m_imageDetails, name, flags, result, mode))
            return true;
        if (text)
        {
            const FieldsView fields(m_imageDetails.fields);
            const ValuesView values(m_imageDetails.values);
            return info_internal::Answer(
                result, JoinNames(GetFirstName(fields, values), GetLastName(fields, values)));
        }
    }
    // The image's value hides the folder's, which hides the file's; the document is asked only
    // when all three fail.
    if (LookupValue(backEnd, m_imageDetails, name, flags, result, mode) ||
        LookupFolders(backEnd, m_folder, m_folderDetails, name, flags, result, mode) ||
        LookupValue(backEnd, m_jobDetails, name, flags, result, mode))
        return true;
    return m_document.GetValue(nullptr, name, flags, result, mode);
}
