// Helpers of the storage tests.
#include "platform/storage/tests/StorageTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace storage_test
{
TempFolder::TempFolder(const std::string& base)
{
    // mkdtemp replaces the six X in place and returns a pointer into this string, so the string
    // must be writable and must outlive the use of the result.
    std::string templ = base + "/pw-storage-XXXXXX";
    const char* made = mkdtemp(templ.data());
    if (!made)
        ADD_FAILURE() << "mkdtemp failed in " << base;
    m_path = made ? made : base;
}

TempFolder::~TempFolder()
{
    // With an error_code, remove_all reports a failed deletion here instead of throwing it out of
    // the destructor; the result is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Turns UTF-8 into UTF-16. The top bits of the lead byte give the length, and each following byte
// adds six bits: E2 82 AC gives 2, then 130, then 0x20AC. The input must be well formed, as bad
// bytes are not reported.
std::u16string Wide(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();)
    {
        uint8_t c = uint8_t(text[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80)
            cp = c, len = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, len = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, len = 3;
        else
            cp = c & 0x07, len = 4;
        // The second condition stops a sequence cut off at the end of the text from reading past
        // it.
        for (size_t k = 1; k < len && i + k < text.size(); ++k)
            cp = (cp << 6) | (uint8_t(text[i + k]) & 0x3F);
        i += len;
        // Values above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D
        // and 0xDE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(char16_t(cp));
    }
    return out;
}

// The same size and salt give the same bytes, so tests recompute the expected data instead of
// keeping it. A shorter pattern is the beginning of a longer one with the same salt.
std::vector<uint8_t> Pattern(size_t size, uint32_t salt)
{
    std::vector<uint8_t> bytes(size);
    // The multiplier is odd, so different salts give different starting values even after the
    // 32-bit wrap.
    uint32_t x = salt * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i)
    {
        x = x * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        bytes[i] = uint8_t(x >> 24);
    }
    return bytes;
}

// Replaces a stream that already has the name. A failed ASSERT leaves this function but not the
// calling test, which goes on.
void WriteStream(IStorage* parent, const std::u16string& name, const std::vector<uint8_t>& data)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(parent->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                   stream.ReleaseAndGetAddressOf()),
              S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(data.data(), ULONG(data.size()), &written), S_OK);
    ASSERT_EQ(written, data.size());
}

std::vector<uint8_t> ReadStream(IStorage* parent, const std::u16string& name)
{
    ComPtr<IStream> stream;
    HRESULT hr = parent->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                    stream.ReleaseAndGetAddressOf());
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr))
        return {};
    STATSTG st{};
    EXPECT_EQ(stream->Stat(&st, STATFLAG_NONAME), S_OK);
    // One byte more than the recorded size: the buffer is not empty even for an empty stream, and
    // the read tries to go past the end. For 3000 bytes it asks for 3001 and must get 3000.
    std::vector<uint8_t> data(size_t(st.cbSize.QuadPart) + 1);
    ULONG got = 0;
    EXPECT_EQ(stream->Read(data.data(), ULONG(data.size()), &got), S_OK);
    EXPECT_EQ(got, st.cbSize.QuadPart);
    data.resize(got);
    return data;
}

ComPtr<IStorage> MakeStorage(IStorage* parent, const std::u16string& name)
{
    ComPtr<IStorage> storage;
    EXPECT_EQ(parent->CreateStorage(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                    storage.ReleaseAndGetAddressOf()),
              S_OK);
    return storage;
}

// Returns a null pointer after recording a failure, so callers check the result before they use it
// where the test could go on.
ComPtr<IStorage> OpenSub(IStorage* parent, const std::u16string& name, DWORD mode)
{
    ComPtr<IStorage> storage;
    EXPECT_EQ(parent->OpenStorage(name.c_str(), nullptr, mode, nullptr, 0, storage.ReleaseAndGetAddressOf()),
              S_OK);
    return storage;
}

ComPtr<IStorage> CreateFile(const std::string& path, DWORD mode)
{
    ComPtr<IStorage> root;
    EXPECT_EQ(StgCreateDocfile(Wide(path).c_str(), mode, 0, root.ReleaseAndGetAddressOf()), S_OK);
    return root;
}

ComPtr<IStorage> OpenFile(const std::string& path, DWORD mode)
{
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, mode, nullptr, 0, root.ReleaseAndGetAddressOf()),
              S_OK)
        << path;
    return root;
}

// Keeps the order of the enumerator, which the tests compare as well as the names.
std::vector<std::u16string> ElementNames(IStorage* storage)
{
    std::vector<std::u16string> names;
    ComPtr<IEnumSTATSTG> e;
    EXPECT_EQ(storage->EnumElements(0, nullptr, 0, e.ReleaseAndGetAddressOf()), S_OK);
    STATSTG st{};
    while (e && e->Next(1, &st, nullptr) == S_OK)
    {
        // push_back copies the text, so the name can be freed straight afterwards.
        names.push_back(st.pwcsName);
        CoTaskMemFree(st.pwcsName);
    }
    return names;
}

// A file that cannot be opened comes back as the error code alone. Structural problems are also
// recorded as a test failure with their text, since the code would not tell what is broken.
HRESULT ValidateFile(const std::string& path)
{
    ComPtr<ILockBytes> bytes;
    HRESULT hr = CreateILockBytesOnFile(Wide(path).c_str(), STGM_READ | STGM_SHARE_DENY_NONE,
                                        bytes.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    std::string problems;
    hr = ValidateCompoundFile(bytes.Get(), &problems);
    if (!problems.empty())
        ADD_FAILURE() << "structure of " << path << ":\n" << problems;
    return hr;
}

// A file that cannot be opened gives an empty vector, like an empty file.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces existing content. The file is closed when out goes out of scope, so it is complete once
// the call returns.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
} // namespace storage_test
