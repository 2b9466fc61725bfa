// CTheDocumentZQB: the open, save and clear sequences of the job file, element by element.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/win/Files.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/MyException.h"

namespace
{
// Names of streams directly under the root storage. Reading and writing share them, so a changed
// name would no longer find the stream in existing files.
const QString kHeader = QStringLiteral("@Header");
const QString kUsage = QStringLiteral("@Usage");
const QString kAttributes = QStringLiteral("@Attributes");
const QString kImageViews = QStringLiteral("@ImageViews");
const QString kHeightSettings = QStringLiteral("@HeightSettings");

[[noreturn]] void ThrowInvalidFile()
{
    throw CMyException(E_FILE_INVALID, JobFileString(572));
}

// Carries the same error code as ThrowInvalidFile; only the message tells the user which case it
// is.
[[noreturn]] void ThrowNewerVersion()
{
    throw CMyException(E_FILE_INVALID, JobFileString(573));
}
} // namespace

// Needs m_root to be open. Archive errors leave as CMyException, while other exceptions pass
// through unchanged. Nothing is rolled back here: what the earlier steps read stays in the members
// until ClearJobData empties them.
void CTheDocumentZQB::ReadJobFile()
{
    // The job's lists and links name the same ids many times: one copy of each.
    const ObjectIDPool ids;
    try
    {
        // The header is checked first, so a file that is damaged or too new is refused before the
        // other elements are read.
        ReadRootStreams();
        IStorage* root = m_root.Get();
        ReadProductsAndOffer(root);
        LoadImages(root);
        LoadDetailsStorage(root);
        ReadGraphicsIndex(root);
        LoadMasks(root);
        LoadBackgroundsStorage(root);
        ResetColorProfileEntries();
        RefreshReferencedGraphics();
    }
    catch (const Archive::BadValue&)
    {
        // A value no version stores: the file is damaged, not newer.
        ThrowInvalidFile();
    }
    catch (const Archive::BadSchema&)
    {
        ThrowNewerVersion();
    }
    catch (const Archive::EndOfFile&)
    {
        ThrowInvalidFile();
    }
}

// Only the header is required. When the attributes, image views or height settings stream is
// absent, its member keeps the value it had before the call.
void CTheDocumentZQB::ReadRootStreams()
{
    IStorage* root = m_root.Get();
    if (!SubStreamExists(root, kHeader))
        ThrowInvalidFile();
    {
        ArchiveStream ar(OpenSubStream(root, kHeader, false).Get(), ArchiveStream::Buffering::Whole);
        JobHeader header;
        switch (header.Read(ar))
        {
        // Both helpers never return, so these cases need no break, and the members below are set
        // only from a header that read as Ok.
        case JobHeader::ReadResult::BadMagic:
        case JobHeader::ReadResult::BadVersion:
            ThrowInvalidFile();
        case JobHeader::ReadResult::UnknownVersion:
            ThrowNewerVersion();
        case JobHeader::ReadResult::Ok:
            break;
        }
        m_gid = header.gid;
        m_key = header.key;
        m_saveCount = header.saveCount;
    }

    // ClearJobData does not touch the stamps, so they are emptied here; otherwise a file without
    // usage stream would show those of the job read before.
    m_creationStamp.Clear();
    m_lastSaveStamp.Clear();
    if (SubStreamExists(root, kUsage))
    {
        ArchiveStream ar(OpenSubStream(root, kUsage, false).Get(), ArchiveStream::Buffering::Whole);
        JobUsage::Read(ar, m_creationStamp, m_lastSaveStamp);
    }
    if (SubStreamExists(root, kAttributes))
    {
        ArchiveStream ar(OpenSubStream(root, kAttributes, false).Get(), ArchiveStream::Buffering::Whole);
        m_attributes.Read(ar);
    }
    ReadAspectRatiosStream(root);
    if (SubStreamExists(root, kImageViews))
    {
        ArchiveStream ar(OpenSubStream(root, kImageViews, false).Get(), ArchiveStream::Buffering::Whole);
        JobImageViews::Read(ar, m_imageViews);
    }
    if (SubStreamExists(root, kHeightSettings))
    {
        ArchiveStream ar(OpenSubStream(root, kHeightSettings, false).Get(), ArchiveStream::Buffering::Whole);
        JobHeightSettings::Read(ar, m_heightSettings);
    }
}

// Commit comes last so that it covers what every step wrote.
void CTheDocumentZQB::WriteJobFile()
{
    WriteRootStreams();
    IStorage* root = m_root.Get();
    WriteProductsAndOffer(root);
    // Runs before the graphics index is written, so that the index is made from what is left after
    // the purge.
    PurgeUnreferencedGraphics();
    SaveImages(root);
    SaveDetailsStorage(root);
    WriteGraphicsIndex(root);
    SaveMasks(root);
    SaveBackgroundsStorage(root);
    WriteColorProfileStreams(root);
    const HRESULT hr = root->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        throw CMyException(hr, "hr", kJobFileSourceName, __LINE__);
}

void CTheDocumentZQB::WriteRootStreams()
{
    IStorage* root = m_root.Get();
    {
        ArchiveStream ar(OpenSubStream(root, kHeader, true).Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        JobHeader header;
        header.gid = m_gid;
        header.key = m_key;
        // The count is written as it stands; it is not raised here.
        header.saveCount = m_saveCount;
        header.Write(ar);
        ar.Truncate();
    }
    {
        // The save stamp is renewed on every call, the creation stamp only filled while empty. On
        // a first save both are therefore equal, and later saves keep the older one.
        m_lastSaveStamp.Fill();
        if (m_creationStamp.empty)
            m_creationStamp = m_lastSaveStamp;
        ArchiveStream ar(OpenSubStream(root, kUsage, true).Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        JobUsage::Write(ar, m_creationStamp, m_lastSaveStamp);
        ar.Flush();
    }
    {
        ArchiveStream ar(OpenSubStream(root, kAttributes, true).Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        m_attributes.Write(ar);
        // Writing starts at 0 over the former content, so the rest must be cut: 200 bytes written
        // over 300 would otherwise leave 100 old ones at the end.
        ar.Truncate();
    }
    WriteAspectRatiosStream(root);
    {
        ArchiveStream ar(OpenSubStream(root, kImageViews, true).Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        JobImageViews::Write(ar, m_imageViews);
        ar.Flush();
    }
    {
        ArchiveStream ar(OpenSubStream(root, kHeightSettings, true).Get(), ArchiveStream::Buffering::Whole);
        ar.Seek(0, 0);
        JobHeightSettings::Write(ar, m_heightSettings);
        ar.Flush();
    }
}

void CTheDocumentZQB::ClearJobData()
{
    ClearImages();
    ClearDetailsData();
    ClearGraphics();
    ClearMasks();
    ClearBackgrounds();
    ResetColorProfileEntries();
    m_imageCache.Clear();
    m_backgroundCache.Clear();
    m_backgroundPictureCache.Clear();
    // The storage is released before DeleteTemporaryFile runs, since Windows does not delete a
    // file that is held open without delete sharing.
    m_root.Reset();
    m_attributes.primaryIsFirst = false;
    m_open = false;
    m_path.clear();
    DeleteTemporaryFile();
    m_imageViews.clear();
    m_heightSettings = HeightSettings();
    m_products.clear();
    m_offer = Offer();
    // Comes last, so that a change mark set by one of the steps above does not survive.
    SetDirty(false);
}

void CTheDocumentZQB::DeleteTemporaryFile()
{
    if (m_tempPath.isEmpty())
        return;
    DeleteFileW(m_tempPath.toStdU16String());
    // Forgetting the path makes a second call do nothing.
    m_tempPath.clear();
}
