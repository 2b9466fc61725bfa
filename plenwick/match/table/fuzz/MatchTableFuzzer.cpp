// Feeds arbitrary bytes to the match table's stream reader; a table read whole must write
// back bytes that read again into the same bytes.
#include "plenwick/match/table/MatchTable.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/MyException.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
    MatchTable table;
    try
    {
        table.Read(ar);
    }
    catch (const Archive::Exception&)
    {
        return 0;
    }
    catch (const CMyException&)
    {
        return 0;
    }
    ArchiveMemory first;
    table.Write(first);
    first.Seek(0, 0);
    MatchTable again;
    again.Read(first);
    ArchiveMemory second;
    again.Write(second);
    if (first.Size() != second.Size() || std::memcmp(first.Data(), second.Data(), first.Size()) != 0)
        std::abort();
    return 0;
}
