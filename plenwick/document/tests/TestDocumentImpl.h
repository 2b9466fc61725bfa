// A back end for tests that answers every operation as an unsupported one; tests derive from it
// and override only what they need, and fill the details setup directly.
#pragma once

#include "plenwick/document/TheDocumentImplDefaults.h"

class TestDocumentImpl : public CTheDocumentImplDefaults
{
public:
    explicit TestDocumentImpl(CTheDocument* owner) : CTheDocumentImplDefaults(owner) {}

    DetailsSetup& m_setup = m_detailsSetup;
};
