// CImageRecordBackEnd: the base of the job-file and the database back end that answers what an
// image's record says the same way for both: its record and key, its corrections,
// chroma key, turn and marks, its status flags and preference, its detail values and extras.
#pragma once

#include "plenwick/document/TheDocumentImpl.h"

/// Answers the operations of kind record of TheDocumentOperations.def from the record of the
/// image as the back end holds it (`StoredImageRecord`); a back end writes the others itself.
class CImageRecordBackEnd : public CTheDocumentImpl
{
public:
    using CTheDocumentImpl::CTheDocumentImpl;

#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_RECORD(kind, result name params qualifier override;)
#include "plenwick/document/TheDocumentOperations.def"

protected:
    /// The record of image `id` as the back end holds it; what an id that names no image of the
    /// job gives is the back end's.
    virtual const ImageRecord& StoredImageRecord(const ObjectID& id) const = 0;
};
