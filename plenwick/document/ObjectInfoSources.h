// The info sources of one subject, family, folder or image: what templates, text expansion,
// exports and display texts read of an object, falling back to its folders, its family and
// the job.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/InfoSource.h"
#include "plenwick/document/ObjectID.h"

#include <vector>

class CTheDocument;
class CTheDocumentImpl;

/// What the object sources share: the document (not owned), the context image, the details
/// loaded on the first GetValue and kept (later changes of the job are not seen), and the
/// lookups that walk them. Main thread only; make a new source for each request.
class CObjectInfoSource : public CInfoSource
{
public:
    bool GetValue(const QString* source, const QString& name, int flags, VARIANT& result, int mode) final;

protected:
    CObjectInfoSource(CTheDocument& document, const ObjectID& image);

    /// Fills the details once; the back end is there.
    virtual void Load(CTheDocumentImpl& backEnd) = 0;
    virtual bool Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name, int flags,
                        VARIANT& result, int mode) = 0;

    /// The field lookup in one details pair: true when answered (with or without a value).
    static bool Lookup(CTheDocumentImpl& backEnd, const Details& details, const QString& name, int flags,
                       VARIANT& result, int mode);
    /// The field lookup, true only when answered with a value.
    static bool LookupValue(CTheDocumentImpl& backEnd, const Details& details, const QString& name, int flags,
                            VARIANT& result, int mode);
    /// The field lookup answered with a value in a folder's details and then in those of each
    /// ancestor, nearest first; nothing for an empty folder id.
    bool LookupFolders(CTheDocumentImpl& backEnd, const ObjectID& folder, const Details& details,
                       const QString& name, int flags, VARIANT& result, int mode);

    /// The context image: the given one, else `primary`; kept only when the image exists.
    void LoadContextImage(CTheDocumentImpl& backEnd, const ObjectID& primary);
    /// The image's details: its field list and values merged with its extra fields.
    static Details LoadImageDetails(CTheDocumentImpl& backEnd, const ObjectID& image);
    /// Text mode: the names "imageno", "imageno0", "imagetag", "imagefilename",
    /// "imagepathfilename" and "pose" of the context image; true when answered with a text.
    bool AnswerContextImage(CTheDocumentImpl& backEnd, const QString& name, VARIANT& result) const;

    /// The name a folder, family or subject is shown by; empty when it does not exist.
    static QString FolderName(CTheDocumentImpl& backEnd, const ObjectID& folder);

    CTheDocument& m_document;
    ObjectID m_image;
    Details m_imageDetails;
    Details m_jobDetails;

private:
    bool m_loaded = false;
    // The ancestors of the folder the walk starts at, nearest first, as far as fetched.
    ObjectID m_chainStart;
    std::vector<std::pair<ObjectID, Details>> m_ancestors;
    bool m_chainComplete = false;
};

/// A subject with its context image (the subject's primary image when none is given).
class CItemInfoSource : public CObjectInfoSource
{
public:
    CItemInfoSource(CTheDocument& document, const ObjectID& subject, const ObjectID& image = {});

protected:
    void Load(CTheDocumentImpl& backEnd) override;
    bool Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name, int flags,
                VARIANT& result, int mode) override;

private:
    ObjectID m_subject;
    bool m_exists = false;
    ObjectID m_folder; // home folder, kept when it exists
    ObjectID m_family; // first family, kept when it exists
    Details m_details;
    Details m_folderDetails;
    Details m_familyDetails;
};

/// A family with its context image (the family's primary image when none is given).
class CFamilyInfoSource : public CObjectInfoSource
{
public:
    CFamilyInfoSource(CTheDocument& document, const ObjectID& family, const ObjectID& image = {});

protected:
    void Load(CTheDocumentImpl& backEnd) override;
    bool Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name, int flags,
                VARIANT& result, int mode) override;

private:
    ObjectID m_family;
    bool m_exists = false;
    ObjectID m_set;
    ObjectID m_folder; // kept when it exists
    Details m_details;
    Details m_folderDetails;
};

/// A folder with its context image (the folder's primary image when none is given).
class CFolderInfoSource : public CObjectInfoSource
{
public:
    CFolderInfoSource(CTheDocument& document, const ObjectID& folder, const ObjectID& image = {});

protected:
    void Load(CTheDocumentImpl& backEnd) override;
    bool Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name, int flags,
                VARIANT& result, int mode) override;

private:
    ObjectID m_folder;
    bool m_exists = false;
    Details m_details;
};

/// An image: its own details, its folder and the job.
class CImageInfoSource : public CObjectInfoSource
{
public:
    CImageInfoSource(CTheDocument& document, const ObjectID& image);

protected:
    void Load(CTheDocumentImpl& backEnd) override;
    bool Answer(CTheDocumentImpl& backEnd, const QString* source, const QString& name, int flags,
                VARIANT& result, int mode) override;

private:
    ObjectID m_given;
    ObjectID m_folder; // kept when it exists
    Details m_folderDetails;
};

/// The colour correction of an image as "I+5/C0/R-3/G0/B0/S+10".
QString ColorCorrectionText(int intensity, int contrast, int red, int green, int blue, int saturation);
