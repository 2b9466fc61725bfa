// Fuzz entry point of the archive reader: reads a sequence of values from arbitrary bytes, as a
// record reader would, and checks that corrupt input only ever ends in an archive error.
#include "shared/foundation/Archive.h"

#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <cstddef>
#include <cstdint>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // The first byte chooses the value kinds to read, two bits each.
    ArchiveMemory archive(const_cast<uint8_t*>(data), static_cast<int>(size));
    uint8_t plan = 0;
    try
    {
        archive.ReadByte(&plan);
        for (int step = 0; step < 64; ++step)
        {
            switch ((plan >> (2 * (step % 4))) & 3)
            {
            case 0:
            {
                VARIANT value;
                VariantInit(&value);
                archive.ReadVariant(value);
                VariantClear(&value);
                break;
            }
            case 1:
            {
                QString text;
                archive.ReadString(text);
                break;
            }
            case 2:
            {
                SAFEARRAY* array = nullptr;
                archive.ReadSafeArray(&array);
                SafeArrayDestroy(array);
                break;
            }
            default:
            {
                QByteArray text;
                archive.ReadStringA(text);
                archive.ReadSchema();
                break;
            }
            }
        }
    }
    catch (const Archive::Exception&)
    {
        // The expected end of corrupt or exhausted input.
    }
    return 0;
}
