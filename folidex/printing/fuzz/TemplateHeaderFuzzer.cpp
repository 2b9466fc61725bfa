// Fuzz target: arbitrary bytes as a template's "@Header" stream are checked as the viewer checks
// the templates it lists; a header it accepts starts with the marker, schema 1.x and kind 2.
#include "folidex/printing/TemplateFiles.h"
#include "platform/storage/StorageApi.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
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
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    const bool accepted = folidex::CheckTemplateHeader(stream.Get());
    if (accepted && (size < 35 || std::memcmp(data, "@qvk@", 5) != 0 || data[6] != 1 || data[7] != 2 ||
                     data[8] != 0 || data[9] != 0 || data[10] != 0))
        std::abort();
    return 0;
}
