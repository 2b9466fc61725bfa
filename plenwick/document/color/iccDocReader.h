// iccDocReader: the bytes of the job's embedded profile of one image type, fetched once.
#pragma once

#include "shared/color/Icc.h"

#include <vector>

class CTheDocument;

class iccDocReader : public jvx::iccReader
{
public:
    iccDocReader(CTheDocument* document, int imageType) : m_document(document), m_imageType(imageType) {}

    /// The first call fetches the profile from the document (-1 when it reports failure; the
    /// next call tries again); a range past the end answers -2.
    int read(uint32_t offset, const uint8_t*& buffer, uint32_t length) override;

private:
    CTheDocument* m_document;
    int m_imageType;
    std::vector<uint8_t> m_bytes;
};

/// Writes the job's embedded profile of `imageType` into `out`; false when the document has none
/// or fails.
bool FetchDocumentProfile(CTheDocument* document, int imageType, std::vector<uint8_t>& out);
