// Fuzz target: a template header stream of arbitrary bytes is read, leniently and strictly; it
// gives a header, the empty header or a refusal, and a header that reads writes back and reads
// again to the same texts.
#include "platform/storage/StorageApi.h"
#include "shared/design/DesignFile.h"
#include "shared/foundation/Archive.h"

#include <cstdlib>

namespace
{
ComPtr<IStorage> StorageWithHeader(const uint8_t* data, size_t size)
{
    ComPtr<ILockBytes> bytes;
    CreateILockBytesOnMemory(nullptr, 0, bytes.ReleaseAndGetAddressOf());
    ComPtr<IStorage> root;
    StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                 root.ReleaseAndGetAddressOf());
    ComPtr<IStream> stream;
    root->CreateStream(u"@Header", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                       stream.ReleaseAndGetAddressOf());
    ULONG written = 0;
    stream->Write(data, ULONG(size), &written);
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const ComPtr<IStorage> root = StorageWithHeader(data, size);
    DesignHeader header;
    try
    {
        header = ReadDesignHeader(root.Get(), false);
        ReadDesignHeader(root.Get(), true);
    }
    catch (const Archive::Exception&)
    {
        return 0;
    }
    catch (const CMyException&)
    {
        return 0;
    }
    if (header.kind == -1)
        return 0;
    const ComPtr<IStorage> again = StorageWithHeader(nullptr, 0);
    WriteDesignHeader(again.Get(), header);
    const DesignHeader back = ReadDesignHeader(again.Get(), true);
    if (back.kind != header.kind || back.description != header.description || back.key != header.key ||
        back.priceCode != header.priceCode || back.defaultItem != header.defaultItem)
        std::abort();
    return 0;
}
