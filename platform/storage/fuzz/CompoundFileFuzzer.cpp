// Fuzz target of the compound-file reader: the structural check, a read of every element, and a
// small change committed to a copy, after which the copy must pass the check.
#include "platform/storage/StorageApi.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Feeds arbitrary bytes to the compound-file code in three stages over one ILockBytes: check,
// read, then change and commit. ReadAll walks the element tree and reads the streams to their end,
// throwing the data away, since the aim is to run the reading code. Its depth limit and the budget
// shared by all levels of the recursion bound the work on hostile or tangled trees. A refused
// input is a normal end; a successful commit whose result fails the check aborts.
void ReadAll(IStorage* storage, int depth, size_t& budget)
{
    ComPtr<IEnumSTATSTG> e;
    if (depth > 32 || FAILED(storage->EnumElements(0, nullptr, 0, e.ReleaseAndGetAddressOf())))
        return;
    STATSTG st{};
    while (budget > 0 && e->Next(1, &st, nullptr) == S_OK)
    {
        // Passed by reference, so an element found in a substorage uses up the same allowance as
        // one in the root.
        --budget;
        if (st.type == STGTY_STREAM)
        {
            ComPtr<IStream> stream;
            if (SUCCEEDED(storage->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                              stream.ReleaseAndGetAddressOf())))
            {
                uint8_t buffer[8192];
                ULONG got = 0;
                while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
                    ;
            }
        }
        else
        {
            ComPtr<IStorage> sub;
            if (SUCCEEDED(storage->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                               nullptr, 0, sub.ReleaseAndGetAddressOf())))
                ReadAll(sub.Get(), depth + 1, budget);
        }
        // Next allocated the name for the caller; it is freed after both branches have used it to
        // open the element.
        CoTaskMemFree(st.pwcsName);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ComPtr<ILockBytes> bytes;
    if (FAILED(CreateILockBytesOnMemory(data, size, bytes.ReleaseAndGetAddressOf())))
        return 0;
    // The result is ignored, as most inputs are damaged; the call just has to return.
    ValidateCompoundFile(bytes.Get());
    {
        // The block releases the read-only root before the same bytes are opened for writing.
        ComPtr<IStorage> root;
        if (FAILED(StgOpenStorageOnILockBytes(bytes.Get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                              nullptr, 0, root.ReleaseAndGetAddressOf())))
            return 0;
        size_t budget = 10000;
        ReadAll(root.Get(), 0, budget);
    }
    // Whatever the reader accepted, the writer turns into a sound file.
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorageOnILockBytes(bytes.Get(), nullptr,
                                          STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                          root.ReleaseAndGetAddressOf())))
        return 0;
    ComPtr<IStream> stream;
    // STGM_CREATE replaces an element "fuzz" the input may already hold. If creation fails, the
    // commit below still runs, without a change.
    if (SUCCEEDED(root->CreateStream(u"fuzz", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                     stream.ReleaseAndGetAddressOf())))
        stream->Write("changed", 7, nullptr);
    stream = nullptr;
    HRESULT committed = root->Commit(STGC_DEFAULT);
    root = nullptr;
    std::string problems;
    // A commit may be refused without being an error of this target; the check applies after a
    // successful one.
    if (SUCCEEDED(committed) && FAILED(ValidateCompoundFile(bytes.Get(), &problems)))
    {
        std::fprintf(stderr, "committed file fails the check:\n%s", problems.c_str());
        std::abort();
    }
    return 0;
}
