// Feeds arbitrary bytes to the reader of the pages' drag blocks: the first byte says whether the
// block holds the family container (the subjects' and families' blocks) or not (the folders').
#include "plenwick/details/dragdata/DetailsDragData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const QByteArray block(reinterpret_cast<const char*>(data + 1), int(size - 1));
    DetailsDragData read;
    ReadDetailsDragData(block, (data[0] & 1) != 0, read);
    // Every id read needs at least a byte of the block.
    if (read.ids.size() > block.size())
        __builtin_trap();
    return 0;
}
