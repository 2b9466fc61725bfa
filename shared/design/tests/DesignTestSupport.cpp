// Helpers of the template file tests.
#include "shared/design/tests/DesignTestSupport.h"

#include "platform/engine/ImageElement.h"
#include "shared/testsupport/TestBitmaps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace designtest
{
namespace
{
// The code makes compound files in memory, reads storages and files back as bytes, and fills
// layouts, so that tests can compare whole contents. Contents opens a file and hands its root to
// Collect, which walks down the storages and takes each stream's bytes from StreamBytes. FormOf
// goes the other way: the layout saves itself into a VectorStream, a write-only sink whose
// collected bytes are the result. Failures are reported through the test macros, and an ASSERT
// ends the helper it stands in, not the calling test.
class VectorStream : public ComObject<IStream>
{
public:
    std::vector<uint8_t> bytes;
    HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Write(const void* pv, ULONG cb, ULONG* written) override
    {
        const auto* p = static_cast<const uint8_t*>(pv);
        bytes.insert(bytes.end(), p, p + cb);
        if (written)
            *written = cb;
        return S_OK;
    }
    // Nothing moves here: whatever offset and origin are asked for, the answer is the end of the
    // bytes, because Write can only append. After 10 written bytes the reported position is 10.
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* pos) override
    {
        if (pos)
            pos->QuadPart = bytes.size();
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};
} // namespace

ComPtr<IStorage> MemoryStorage()
{
    ComPtr<ILockBytes> bytes;
    EXPECT_EQ(CreateILockBytesOnMemory(nullptr, 0, bytes.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IStorage> root;
    EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                           0, root.ReleaseAndGetAddressOf()),
              S_OK);
    return root;
}

// A stream of zero length also gives an empty array, so the result alone does not tell it from a
// missing one.
QByteArray StreamBytes(IStorage* storage, const char16_t* name)
{
    ComPtr<IStream> stream;
    if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                   stream.ReleaseAndGetAddressOf())))
        return {};
    QByteArray out;
    char buffer[4096];
    ULONG got = 0;
    // A read at the end of a stream still succeeds, so the zero count is what ends the loop. A
    // stream of 5000 bytes arrives as 4096, then 904, then 0.
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0)
        out.append(buffer, int(got));
    return out;
}

// STGM_CREATE replaces a stream of the same name. Committing the storage is left to the caller.
void PutStream(IStorage* storage, const char16_t* name, const QByteArray& bytes)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                    stream.ReleaseAndGetAddressOf()),
              S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.constData(), ULONG(bytes.size()), &written), S_OK);
}

namespace
{
// Recurses into sub-storages with the path so far as prefix: stream "Default" in storage "@Images"
// is filed as "@Images/Default". A storage without streams leaves no entry.
void Collect(IStorage* storage, const std::u16string& prefix, std::map<std::u16string, QByteArray>& out)
{
    ComPtr<IEnumSTATSTG> e;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, e.ReleaseAndGetAddressOf()), S_OK);
    STATSTG stat;
    ULONG got = 0;
    while (e->Next(1, &stat, &got) == S_OK && got == 1)
    {
        // The enumerator allocates the name and the caller must free it. Copying and freeing at
        // once keeps the ASSERT below from leaking it.
        const std::u16string name = stat.pwcsName;
        CoTaskMemFree(stat.pwcsName);
        if (stat.type == STGTY_STORAGE)
        {
            ComPtr<IStorage> sub;
            ASSERT_EQ(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                                           0, sub.ReleaseAndGetAddressOf()),
                      S_OK);
            Collect(sub.Get(), prefix + name + u"/", out);
        }
        else
        {
            out[prefix + name] = StreamBytes(storage, name.c_str());
        }
    }
}
} // namespace

std::map<std::u16string, QByteArray> Contents(const QString& path)
{
    std::map<std::u16string, QByteArray> out;
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(path.toStdU16String().c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                             nullptr, 0, root.ReleaseAndGetAddressOf()),
              S_OK);
    // A file that did not open has already failed the test above. The null root then yields an
    // empty map instead of a crash.
    if (root)
        Collect(root.Get(), u"", out);
    return out;
}

std::vector<uint8_t> FileBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    // Stream buffer iterators take the bytes raw, without skipping white space. A missing file
    // gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const QString& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Pictures come first, and each element differs by its index. With 2 pictures, 1 plain and seed 3,
// the bitmaps are 40 and 41 wide with seeds 3 and 4, the third element gets no content, and the
// flags run 0, 1, 2. The bitmap seed wraps at 256.
void Populate(jvxImage::IComposite* layout, int pictures, int plain, int seed)
{
    for (int i = 0; i < pictures + plain; ++i)
    {
        ComPtr<jvxImage::ImageElement> element = MakeCom<jvxImage::ImageElement>();
        if (i < pictures)
            element->SetContent(testsupport::MakeBitmap(40 + i, 30, uint8_t(seed + i)).Get());
        element->SetFlags(i);
        const jvxImage::TJvxFrame frame{kUnitInch, 0.5 + i * 0.1, 0.5 + seed, 0.4, 0.3, i * 0.05};
        ASSERT_EQ(layout->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &frame), S_OK);
    }
}

std::vector<uint8_t> FormOf(jvxImage::IComposite* layout)
{
    ComPtr<VectorStream> stream = MakeCom<VectorStream>();
    EXPECT_EQ(layout->SaveToStream(stream.Get()), S_OK);
    return stream->bytes;
}
} // namespace designtest
