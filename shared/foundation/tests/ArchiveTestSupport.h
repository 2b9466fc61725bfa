// Helpers of the archive tests: byte vectors, VARIANT builders and an archive over bytes.
#pragma once

#include "shared/foundation/Archive.h"

#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

/// The bytes an owning memory archive holds.
inline Bytes Contents(const ArchiveMemory& archive)
{
    return Bytes(archive.Data(), archive.Data() + archive.Size());
}

/// `count` copies of `byte`, appended to `prefix`.
inline Bytes Concat(Bytes prefix, const Bytes& tail)
{
    prefix.insert(prefix.end(), tail.begin(), tail.end());
    return prefix;
}

/// An owning VARIANT that clears itself.
struct Var : VARIANT
{
    Var() { VariantInit(this); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    ~Var() { VariantClear(this); }
};

/// A one-dimensional array of `vt` over `bytes` (element size must divide the byte count).
inline SAFEARRAY* MakeVector(VARTYPE vt, LONG lower, const Bytes& bytes)
{
    ULONG size = SafeArrayElementSize(vt);
    SAFEARRAY* array = SafeArrayCreateVector(vt, lower, static_cast<ULONG>(bytes.size() / size));
    void* data = nullptr;
    if (array && !bytes.empty() && SUCCEEDED(SafeArrayAccessData(array, &data)))
    {
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
        SafeArrayUnaccessData(array);
    }
    return array;
}
