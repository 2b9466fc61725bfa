// Fuzz target: a cut-mark record of arbitrary bytes reads or is refused with an archive error,
// and what reads writes back to a record that reads equal.
#include "shared/design/CutMarks.h"
#include "shared/foundation/ArchiveMemory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    bytes.reserve(size + 1);
    CutMarks marks;
    try
    {
        ArchiveMemory ar(bytes.data(), int(size));
        ReadCutMarks(ar, marks);
    }
    catch (const Archive::Exception&)
    {
        return 0;
    }
    ArchiveMemory out;
    WriteCutMarks(out, marks);
    out.Seek(0, 0);
    CutMarks again;
    ReadCutMarks(out, again);
    // NaN offsets never compare equal; the bytes must still agree.
    ArchiveMemory second;
    WriteCutMarks(second, again);
    if (second.Size() != out.Size() || std::memcmp(second.Data(), out.Data(), size_t(out.Size())) != 0)
        std::abort();
    return 0;
}
