// The round trip of a record reader's fuzz target: what the reader accepts is written, read
// again and written again. The second reading must succeed and both writings must be the same
// bytes, since a record that does not come back as it was written is changed or lost at the
// next save.
#pragma once

#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/MyException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz
{
/// Reads `T` from the bytes with `read(Archive&, T&)`; input that the reader refuses ends the run
/// quietly, a record that does not survive the round trip aborts.
template <class T, class Read, class Write>
int RoundTrip(const uint8_t* data, size_t size, const char* what, Read read, Write write)
{
    std::vector<uint8_t> bytes(data, data + size);
    ArchiveMemory in(bytes.data(), static_cast<int>(bytes.size()));
    T first;
    try
    {
        read(in, first);
    }
    catch (const Archive::Exception&)
    {
        return 0;
    }
    catch (const CMyException&)
    {
        return 0;
    }
    auto written = [&](const T& record)
    {
        ArchiveMemory out;
        write(out, record);
        return std::vector<uint8_t>(out.Data(), out.Data() + out.Size());
    };
    const std::vector<uint8_t> once = written(first);
    std::vector<uint8_t> copy = once;
    ArchiveMemory back(copy.data(), static_cast<int>(copy.size()));
    T second;
    try
    {
        read(back, second);
    }
    catch (...)
    {
        std::fprintf(stderr, "%s: what was written does not read back\n", what);
        std::abort();
    }
    if (written(second) != once)
    {
        std::fprintf(stderr, "%s: a record read back is written differently\n", what);
        std::abort();
    }
    return 0;
}
} // namespace fuzz
