// Fuzz target: the graphics index record read from arbitrary bytes must either load or be
// refused with an archive error, and what loads must write back and read again to the same rows.
#include "shared/design/GraphicsIndex.h"

#include "shared/foundation/Archive.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    bytes.reserve(size + 1);
    GraphicsIndex index;
    try
    {
        ArchiveMemory ar(bytes.data(), int(size));
        index.Read(ar);
    }
    catch (const Archive::Exception&)
    {
        return 0;
    }
    ArchiveMemory out;
    index.Write(out);
    out.Seek(0, 0);
    GraphicsIndex again;
    again.Read(out);
    if (again.Rows() != index.Rows())
        std::abort();
    return 0;
}
