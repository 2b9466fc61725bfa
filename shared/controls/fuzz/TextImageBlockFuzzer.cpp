// Reads any bytes as a text-image clipboard block; a block that reads back is written and read
// again and must give the same contents.
#include "shared/controls/TextImageClipboard.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<TextImageBlock> block = ReadTextImageBlock(data, size);
    if (!block)
        return 0;
    const std::vector<std::uint8_t> bytes = WriteTextImageBlock(*block);
    const std::optional<TextImageBlock> again = ReadTextImageBlock(bytes.data(), bytes.size());
    if (!again || again->text != block->text || again->runs != block->runs ||
        again->paragraphs != block->paragraphs)
        std::abort();
    return 0;
}
