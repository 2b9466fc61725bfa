// Feeds arbitrary bytes to the document's record readers: the first byte picks the record.
#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/Backgrounds.h"
#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsTags.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/FileStamp.h"
#include "plenwick/document/ObjectLinks.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/MyException.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

// Turns one input into one reader call: the rest of the bytes become a memory archive, a fresh
// record is read from it and then thrown away. Archive::Exception and CMyException count as the
// reader refusing bad input and end the run normally. Any other exception leaves the function, so
// the fuzzer reports it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no byte to pick a record with. The upper bound of 1048576 bytes also
    // keeps the later cast of the size to int lossless.
    if (size < 1 || size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
    try
    {
        // Remainders 0 to 7 have their own case and 8 falls to the default: a first byte of 17
        // gives 17 % 9 = 8 and reads a FileStamp. A new reader needs a larger divisor too, which
        // changes the record that existing inputs reach.
        switch (data[0] % 9)
        {
        case 0:
        {
            ObjectLinksManyMany l;
            l.Read(ar);
            break;
        }
        case 1:
        {
            ObjectLinksOneMany l;
            l.Read(ar);
            break;
        }
        case 2:
        {
            ObjectLinksOneOne l;
            l.Read(ar);
            break;
        }
        case 3:
        {
            DetailsFields f;
            f.Read(ar);
            break;
        }
        case 4:
        {
            DetailsTags t;
            t.Read(ar);
            break;
        }
        case 5:
        {
            DetailsValues v;
            v.Read(ar);
            break;
        }
        case 6:
        {
            AspectRatios a;
            AspectRatios::Read(ar, a);
            break;
        }
        case 7:
        {
            Backgrounds b;
            Backgrounds::Read(ar, b);
            break;
        }
        default:
        {
            FileStamp s;
            s.Read(ar);
            break;
        }
        }
    }
    catch (const Archive::Exception&)
    {
    }
    catch (const CMyException&)
    {
    }
    return 0;
}
