// The facade's forwarders, one per operation of the table: each passes its arguments to the
// back end's operation of the same name and returns its result.
#include "plenwick/document/TheDocument.h"

#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_FORWARDED(                                                                                     \
        kind, result CTheDocument::name params qualifier { return BackEnd(#name).name args; })
#include "plenwick/document/TheDocumentOperations.def"
