// CTheDocumentZQB: the colour profile of each image type: the "@ICM" stream of the type's
// storage (a 4-byte kind, then for kind -2 the ICC data), read when first asked for; profile
// data set since the job was opened waits in a private temporary file until the next save.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/icm/ColorProfiles.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
const QString kIcm = QStringLiteral("@ICM");
constexpr uint32_t kPiece = 0x40000; // profile data moves in pieces of 256 KiB
constexpr int32_t kEmbeddedKind = -2;
constexpr HRESULT kInvalidProfile = MakeHResult(0x800707DB); // system error 2011
constexpr const char* kSource = "DocumentColorProfileZQB";

[[noreturn]] void ThrowLastError(int line)
{
    throw CMyException(HRESULT_FROM_WIN32(GetLastError()), "HRESULT_FROM_WIN32(GetLastError())", kSource,
                       line);
}

[[noreturn]] void ThrowErrno(int error, int line)
{
    SetLastErrorFromErrno(error);
    ThrowLastError(line);
}

// The kind of the first bytes of an "@ICM" stream: fewer than 4 bytes, and kind -2 without
// data after it, mean that no colour space was set.
int32_t KindOfHeader(const uint8_t* bytes, ULONG count)
{
    if (count < 4)
        return 0;
    int32_t kind = 0;
    std::memcpy(&kind, bytes, 4);
    if (kind == kEmbeddedKind && count == 4)
        return 0;
    return kind;
}

void ReadHeader(IStream* stream, uint8_t (&bytes)[5], ULONG& count)
{
    count = 0;
    const HRESULT hr = stream->Read(bytes, sizeof bytes, &count);
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, __LINE__);
}

void SeekStream(IStream* stream, int64_t offset)
{
    LARGE_INTEGER target{};
    target.QuadPart = offset;
    const HRESULT hr = stream->Seek(target, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, __LINE__);
}

void WriteAll(int fd, const uint8_t* bytes, size_t count)
{
    while (count > 0)
    {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            ThrowErrno(put < 0 ? errno : ENOSPC, __LINE__);
        bytes += put;
        count -= static_cast<size_t>(put);
    }
}

// Reads at most `count` bytes at `offset`; the number read (0 at the end).
size_t ReadAt(int fd, uint8_t* bytes, size_t count, off_t offset)
{
    for (;;)
    {
        const ssize_t got = ::pread(fd, bytes, count, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowErrno(errno, __LINE__);
        return static_cast<size_t>(got);
    }
}

// A temporary file of profile data that this code made: closed and deleted unless kept.
struct ProfileTempFile
{
    std::u16string path;
    UniqueFd fd;

    ProfileTempFile() = default;
    ProfileTempFile(const ProfileTempFile&) = delete;
    ProfileTempFile& operator=(const ProfileTempFile&) = delete;
    ~ProfileTempFile()
    {
        if (fd)
        {
            fd.Reset();
            DeleteFileW(path);
        }
    }
};

// A new, empty temporary file in the temporary folder, made exclusively with mode 0600 and
// used through its descriptor only; three attempts.
void CreateProfileTempFile(ProfileTempFile& file)
{
    std::u16string folder;
    if (GetTempPathW(folder) == 0)
        ThrowLastError(__LINE__);
    if (folder.size() > MAX_PATH)
        throw CMyException(CO_E_PATHTOOLONG, "CO_E_PATHTOOLONG", kSource, __LINE__);
    for (int attempt = 0; attempt < 3 && !file.fd; ++attempt)
        file.fd = CreateTempFile(folder, u"ICM", file.path);
    if (!file.fd)
        ThrowLastError(__LINE__);
}

// Copies the rest of `stream` into the file.
void CopyStreamToFile(IStream* stream, int fd)
{
    std::vector<uint8_t> buffer(kPiece);
    for (;;)
    {
        ULONG got = 0;
        const HRESULT hr = stream->Read(buffer.data(), kPiece, &got);
        if (FAILED(hr))
            throw CMyException(hr, "hr", kSource, __LINE__);
        if (got == 0)
            return;
        WriteAll(fd, buffer.data(), got);
    }
}

// Hands `count` bytes to the sink; false when it stops.
bool Deliver(IStream* sink, const uint8_t* bytes, ULONG count)
{
    ULONG written = 0;
    return SUCCEEDED(sink->Write(bytes, count, &written)) && written == count;
}
} // namespace

// ---- Entries

// Every type but group images shares the storage of individual images, so it shares their
// entry too: two entries of one stream could only disagree.
CTheDocumentZQB::JobFileColorProfileEntry& CTheDocumentZQB::ColorProfileEntry(int imageType) const
{
    return m_colorProfiles[imageType == GroupImageType ? GroupImageType : IndividualImageType];
}

CTheDocumentZQB::JobFileColorProfileEntry& CTheDocumentZQB::ReadColorProfileEntry(int imageType) const
{
    JobFileColorProfileEntry& entry = ColorProfileEntry(imageType);
    if (entry.state != 0)
        return entry;
    IStorage* root = m_root.Get();
    const QString storageName = ImagesStorageName(imageType);
    if (SubStorageExists(root, storageName))
    {
        const ComPtr<IStorage> storage = OpenSubStorage(root, storageName, false);
        if (SubStreamExists(storage.Get(), kIcm))
        {
            const ComPtr<IStream> stream = OpenSubStream(storage.Get(), kIcm, false);
            uint8_t header[5];
            ULONG count = 0;
            ReadHeader(stream.Get(), header, count);
            entry.kind = KindOfHeader(header, count);
            entry.state = 1;
            return entry;
        }
    }
    if (imageType == GroupImageType)
    {
        entry.kind = 0;
        entry.state = 1;
        return entry;
    }
    ReadLegacyColorProfile(entry);
    return entry;
}

// Older files kept the profile of individual images at the root. It is taken over as a
// pending change, so that the next save moves it into "@Images-Individual".
int32_t CTheDocumentZQB::ReadLegacyColorProfile(JobFileColorProfileEntry& entry) const
{
    IStorage* root = m_root.Get();
    if (!SubStreamExists(root, kIcm))
    {
        entry.kind = 0;
        entry.state = 1;
        return 0;
    }
    const ComPtr<IStream> stream = OpenSubStream(root, kIcm, false);
    uint8_t header[5];
    ULONG count = 0;
    ReadHeader(stream.Get(), header, count);
    const int32_t kind = KindOfHeader(header, count);
    ProfileTempFile file;
    if (kind == kEmbeddedKind)
    {
        SeekStream(stream.Get(), 4);
        CreateProfileTempFile(file);
        CopyStreamToFile(stream.Get(), file.fd.Get());
    }
    ClearColorProfileEntry(entry);
    entry.kind = kind;
    entry.state = 2;
    if (file.fd)
    {
        entry.tempPath = QString::fromStdU16String(file.path);
        entry.tempFile = std::move(file.fd);
    }
    return kind;
}

CTheDocumentZQB::JobFileColorProfileEntry::~JobFileColorProfileEntry()
{
    ClearColorProfileEntry(*this);
}

void CTheDocumentZQB::ResetColorProfileEntry(int imageType)
{
    ClearColorProfileEntry(ColorProfileEntry(imageType));
}

// Closes the entry's temporary file and deletes it: every path an entry holds names a file
// that this back end made.
void CTheDocumentZQB::ClearColorProfileEntry(JobFileColorProfileEntry& entry)
{
    if (entry.tempFile)
    {
        entry.tempFile.Reset();
        if (!entry.tempPath.isEmpty())
            DeleteFileW(entry.tempPath.toStdU16String());
    }
    entry.tempPath.clear();
    entry.state = 0;
    entry.kind = 0;
}

void CTheDocumentZQB::ResetColorProfileEntries()
{
    ResetColorProfileEntry(IndividualImageType);
    ResetColorProfileEntry(GroupImageType);
}

QStringList CTheDocumentZQB::GetColorProfileTempPaths() const
{
    QStringList paths;
    for (const auto& [type, entry] : m_colorProfiles)
    {
        if (entry.tempFile)
            paths << entry.tempPath;
    }
    return paths;
}

// ---- Back-end operations

int CTheDocumentZQB::GetColorProfileKind(int imageType) const
{
    return ReadColorProfileEntry(imageType).kind;
}

// Kinds 0 and -2 are refused; the stored kind again changes nothing.
bool CTheDocumentZQB::SetColorProfileKind(int kind, int imageType)
{
    return SetColorProfileKindEx(kind, true, imageType);
}

// Embeds the profile file at `path` (a bare name is looked up in the ICC folders); false
// when it cannot be found or opened.
bool CTheDocumentZQB::SetColorProfile(const QString& path, int imageType)
{
    return SetColorProfileFile(path, true, imageType);
}

// Embeds the profile data of `source`; false when the source fails. A source without a
// byte throws the invalid-profile error.
bool CTheDocumentZQB::SetColorProfileFromStream(IStream* source, int imageType)
{
    if (!source)
        return false;
    return EmbedColorProfileData(
        [source](void* buffer, uint32_t& count)
        {
            ULONG got = 0;
            const HRESULT hr = source->Read(buffer, count, &got);
            count = got;
            return SUCCEEDED(hr);
        },
        true, imageType);
}

bool CTheDocumentZQB::SetColorProfileKindEx(int kind, bool markModified, int imageType)
{
    if (kind == 0 || kind == kEmbeddedKind)
        return false;
    JobFileColorProfileEntry& entry = ColorProfileEntry(imageType);
    if ((entry.state == 1 || entry.state == 2) && entry.kind == kind)
        return true;
    ResetColorProfileEntry(imageType);
    entry.kind = kind;
    entry.state = 2;
    if (markModified)
        SetDirty();
    emit icmChanged();
    return true;
}

bool CTheDocumentZQB::EmbedColorProfileData(const ColorProfileSource& source, bool markModified,
                                            int imageType)
{
    ProfileTempFile file;
    CreateProfileTempFile(file);
    std::vector<uint8_t> buffer(kPiece);
    uint64_t total = 0;
    for (;;)
    {
        uint32_t count = kPiece;
        if (!source(buffer.data(), count))
            return false; // the file is closed and deleted; the last error stays the source's
        if (count == 0)
            break;
        WriteAll(file.fd.Get(), buffer.data(), std::min(count, kPiece));
        total += count;
    }
    if (total == 0)
        throw CMyException(kInvalidProfile, "HRESULT_FROM_WIN32(2011L )", kSource, __LINE__);

    ResetColorProfileEntry(imageType);
    JobFileColorProfileEntry& entry = ColorProfileEntry(imageType);
    entry.tempPath = QString::fromStdU16String(file.path);
    entry.tempFile = std::move(file.fd);
    entry.kind = kEmbeddedKind;
    entry.state = 2;
    if (markModified)
        SetDirty();
    emit icmChanged();
    return true;
}

bool CTheDocumentZQB::SetColorProfileFile(const QString& path, bool markModified, int imageType)
{
    std::u16string profile = path.toStdU16String();
    if (!ResolveColorProfilePath(profile))
        return false;
    const UniqueFd fd(::open(ToNativePath(profile).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
    {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // The size is taken once: the copy ends there even when the file grows meanwhile.
    struct stat info
    {
    };
    if (::fstat(fd.Get(), &info) != 0)
        ThrowErrno(errno, __LINE__);
    uint64_t remaining = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    off_t offset = 0;
    return EmbedColorProfileData(
        [&](void* buffer, uint32_t& count)
        {
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, remaining));
            const size_t got =
                wanted == 0 ? 0 : ReadAt(fd.Get(), static_cast<uint8_t*>(buffer), wanted, offset);
            offset += static_cast<off_t>(got);
            remaining -= got;
            count = static_cast<uint32_t>(got);
            return true;
        },
        markModified, imageType);
}

// Copies the type's profile data to `sink`; false for a kind other than -2, when the sink
// stops, or when the job holds no data.
bool CTheDocumentZQB::WriteColorProfile(IStream* sink, int imageType)
{
    if (GetColorProfileKind(imageType) != kEmbeddedKind || !sink)
        return false;
    const JobFileColorProfileEntry& entry = ColorProfileEntry(imageType);
    std::vector<uint8_t> buffer(kPiece);
    if (entry.state == 2 && entry.tempFile)
    {
        off_t offset = 0;
        for (;;)
        {
            const size_t got = ReadAt(entry.tempFile.Get(), buffer.data(), kPiece, offset);
            if (got == 0)
                return true;
            if (!Deliver(sink, buffer.data(), static_cast<ULONG>(got)))
                return false;
            offset += static_cast<off_t>(got);
        }
    }
    if (entry.state == 1 || entry.state == 2)
        return CopyStoredColorProfile(sink, imageType);
    throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kSource, __LINE__);
}

// The profile data of the type's "@ICM" stream in the job file, after its kind.
bool CTheDocumentZQB::CopyStoredColorProfile(IStream* sink, int imageType) const
{
    const ComPtr<IStorage> storage = OpenSubStorage(m_root.Get(), ImagesStorageName(imageType), false);
    const ComPtr<IStream> stream = OpenSubStream(storage.Get(), kIcm, false);
    SeekStream(stream.Get(), 4);
    std::vector<uint8_t> buffer(kPiece);
    bool delivered = false;
    for (;;)
    {
        ULONG got = 0;
        const HRESULT hr = stream->Read(buffer.data(), kPiece, &got);
        if (FAILED(hr))
            throw CMyException(hr, "hr", kSource, __LINE__);
        if (got == 0)
            return delivered;
        if (!Deliver(sink, buffer.data(), got))
            return false;
        delivered = true;
    }
}

// ---- Save

void CTheDocumentZQB::WriteColorProfileStream(IStorage* root, int imageType)
{
    JobFileColorProfileEntry& entry = ColorProfileEntry(imageType);
    if (entry.state != 2)
        return;
    const ComPtr<IStorage> storage = OpenSubStorage(root, ImagesStorageName(imageType), true);
    try
    {
        {
            const ComPtr<IStream> stream = OpenSubStream(storage.Get(), kIcm, true);
            SeekStream(stream.Get(), 0);
            const bool embedded = entry.kind == kEmbeddedKind && entry.tempFile;
            const int32_t kind = entry.kind == kEmbeddedKind && !embedded ? 0 : entry.kind;
            ULONG written = 0;
            HRESULT hr = stream->Write(&kind, 4, &written);
            if (FAILED(hr))
                throw CMyException(hr, "hr", kSource, __LINE__);
            uint64_t size = 4;
            if (embedded)
            {
                std::vector<uint8_t> buffer(kPiece);
                for (;;)
                {
                    const size_t got =
                        ReadAt(entry.tempFile.Get(), buffer.data(), kPiece, static_cast<off_t>(size - 4));
                    if (got == 0)
                        break;
                    hr = stream->Write(buffer.data(), static_cast<ULONG>(got), &written);
                    if (FAILED(hr))
                        throw CMyException(hr, "hr", kSource, __LINE__);
                    size += got;
                }
            }
            ULARGE_INTEGER length{};
            length.QuadPart = size;
            hr = stream->SetSize(length);
            if (FAILED(hr))
                throw CMyException(hr, "hr", kSource, __LINE__);
        }
        if (imageType != GroupImageType)
        {
            const HRESULT hr = RemoveSubElement(root, kIcm);
            if (FAILED(hr))
                throw CMyException(hr, "hr", kSource, __LINE__);
        }
    }
    catch (...)
    {
        // No half-written profile stays behind for the commit.
        RemoveSubElement(storage.Get(), kIcm);
        throw;
    }
    entry.state = 1;
}

void CTheDocumentZQB::WriteColorProfileStreams(IStorage* root)
{
    WriteColorProfileStream(root, IndividualImageType);
    WriteColorProfileStream(root, GroupImageType);
}

// ---- Default colour spaces

bool CTheDocumentZQB::ApplyDefaultColorSpace(bool markModified, int imageType)
{
    const ColorManagementSettings& settings = GetColorManagementSettings();
    if (settings.BitmapSpace == kEmbeddedKind)
        return SetColorProfileFile(QString::fromStdU16String(settings.BitmapSpaceIccFile), markModified,
                                   imageType);
    return SetColorProfileKindEx(settings.BitmapSpace, markModified, imageType);
}

void CTheDocumentZQB::ApplyDefaultColorSpaces(bool newJob)
{
    if (!newJob && !GetColorManagementSettings().Enabled)
        return;
    const bool markModified = !newJob && !m_readOnly;
    bool applied = false;
    bool whileReading = false;
    try
    {
        for (const int type : {IndividualImageType, GroupImageType})
        {
            whileReading = true;
            const bool needed = newJob || GetColorProfileKind(type) == 0;
            whileReading = false;
            if (needed)
            {
                applied = true;
                ApplyDefaultColorSpace(markModified, type);
            }
        }
    }
    catch (...)
    {
        if (!newJob)
        {
            for (const int type : {IndividualImageType, GroupImageType})
            {
                if (ColorProfileEntry(type).kind == 0)
                    SetColorProfileKind(-1, type);
            }
        }
        GetUiServices().MessageBox(JobFileString(whileReading ? 1809 : 1810), QString(),
                                   MB_OK | MB_ICONWARNING);
        return;
    }
    if (applied && !newJob)
        GetUiServices().MessageBox(JobFileString(1808), QString(), MB_OK | MB_ICONINFORMATION);
}
