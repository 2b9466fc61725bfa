// CMD5_IStream: a memory stream whose content can be digested, for content keys.
#pragma once

#include "shared/foundation/Bytes_IStream.h"

#include <cstdint>

/// A CBytes_IStream on its own array; GetDigest gives the MD5 of every byte it holds.
class CMD5_IStream : public CBytes_IStream
{
public:
    CMD5_IStream() = default;
    /// The MD5 digest of all bytes the stream's array holds, whatever the position.
    void GetDigest(uint8_t (&digest)[16]) const;
};
