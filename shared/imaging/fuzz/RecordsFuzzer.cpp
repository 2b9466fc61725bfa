// Feeds outside bytes to the readers of the image correction records: the first byte picks the
// record, the rest is the record. Readers may throw archive errors, never crash.
#include "shared/foundation/Archive.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/CropScale.h"
#include "shared/imaging/LutList.h"
#include "shared/imaging/SharpenValues.h"

#include <cstdint>
#include <vector>

// Runs one record reader per input: the first byte selects it and the remaining bytes become an
// in-memory archive. Four of the five branches also use the object after reading it, so odd values
// that parse still reach the table, rectangle, text and table-loading code. An exception derived
// from std::exception counts as a normal rejection.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // data[0] needs at least one byte, and the 1 MiB limit keeps the length cast to int exact.
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
    try
    {
        // Byte 7 selects case 2; bytes 4 and 9 both reach the default.
        switch (data[0] % 5)
        {
        case 0:
        {
            ColorCorrect cc;
            ReadColorCorrect(ar, cc);
            (void)cc.BuildTables();
            break;
        }
        case 1:
        {
            CropScale cs;
            ReadCropScale(ar, cs);
            (void)cs.ApplyToRect(RECT{0, 0, 640, 480});
            break;
        }
        case 2:
        {
            ChromaKey key;
            ReadChromaKey(ar, key);
            (void)FormatChromaKeySamples(key.firstSamples);
            break;
        }
        case 3:
        {
            SharpenValues v;
            v.Read(ar);
            break;
        }
        default:
        {
            LutList list;
            ReadLutList(ar, list);
            for (const LutRef& lut : list.luts)
            {
                Lut object;
                Lut::Load(lut.SavedLut(), object);
            }
            break;
        }
        }
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
