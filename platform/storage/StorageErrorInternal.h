// The exception the compound-file engine throws inside the layer; the COM edge turns it into
// its HRESULT. Corruption records the source line where it was found, for fuzz findings.
#pragma once

#include "platform/storage/StorageLogInternal.h"
#include "platform/win/HResult.h"

#include <string>

namespace pw::storage
{
struct StorageError
{
    HRESULT hr;
    int line;
    std::string what;
};

/// The debug line of an error that becomes an HRESULT.
inline void LogStorageError(const StorageError& error)
{
    DebugLine(kStorageLog, "error 0x%08x (line %d) %s", static_cast<unsigned>(error.hr), error.line,
              error.what.c_str());
}

[[noreturn]] inline void ThrowStorage(HRESULT hr, int line, std::string what = {})
{
    throw StorageError{hr, line, std::move(what)};
}
} // namespace pw::storage

/// The file's structure is damaged: STG_E_DOCFILECORRUPT with the line that noticed it.
#define PW_CORRUPT(what) ::pw::storage::ThrowStorage(STG_E_DOCFILECORRUPT, __LINE__, what)
/// The header is not one of a compound file this layer reads.
#define PW_BAD_HEADER(what) ::pw::storage::ThrowStorage(STG_E_INVALIDHEADER, __LINE__, what)
