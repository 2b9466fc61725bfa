// CTheDocumentNull: a back end that holds no job and answers every operation with the fixed
// result of an unsupported one.
#pragma once

#include "plenwick/document/DetailsSetup.h"
#include "plenwick/document/TheDocumentImpl.h"

/// Answers every operation that only a back end can answer with false, nothing, S_OK, an empty
/// id, text, list or record, or a null pointer; the details setup is its own (empty unless
/// filled). The base operations answer as CTheDocumentImpl does. Tests derive from it and
/// override what they need.
class CTheDocumentNull : public CTheDocumentImpl
{
public:
    explicit CTheDocumentNull(CTheDocument* owner) : CTheDocumentImpl(owner) {}

#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_PURE(kind, result name params qualifier override;)
#include "plenwick/document/TheDocumentOperations.def"

protected:
    DetailsSetup m_detailsSetup; // the answer of GetDetailsSetup
};
