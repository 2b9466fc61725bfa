// Feeds arbitrary bytes to the reader of the job's mask list.
#include "plenwick/document/Masks.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/MyException.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
    Masks list;
    try
    {
        list.Read(ar);
        // What was read writes again and reads back the same.
        ArchiveMemory out;
        list.Write(out);
        out.Seek(0, 0);
        Masks back;
        back.Read(out);
        if (back.GetCount() != list.GetCount())
            __builtin_trap();
    }
    catch (const Archive::Exception&)
    {
    }
    catch (const CMyException&)
    {
    }
    return 0;
}
