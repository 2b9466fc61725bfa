// Helpers of the tests of the job file's details, subjects, families and folders: a back end
// that shows its link tables and match table, a job in a temporary folder, and raw access to
// streams inside storages.
#pragma once

#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Archive.h"

#include <memory>
#include <set>

/// The job-file back end with the tables other kinds of job data keep, and images that exist
/// when a test says so.
class DetailsDocument : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    using CTheDocumentZQB::m_compositeLinks;
    using CTheDocumentZQB::m_folderImageLinks;
    using CTheDocumentZQB::m_groupLinks;
    using CTheDocumentZQB::m_imageFolderLinks;
    using CTheDocumentZQB::m_matchTable;

    std::set<QString> images;             // ids ImageExists knows
    std::map<QString, ObjectIDList> rows; // match rows of an object id
    std::map<int, ObjectID> numbers;      // individual images by number
    int rebuilds = 0;
    bool primaryFirst = false;

    bool IsPrimaryImageFirst() const override { return primaryFirst; }

    bool ImageExists(const ObjectID& id) const override { return images.count(id.Text()) != 0; }
    ObjectIDList GetSubjectMatches(const ObjectID& id) const override { return RowsOf(id); }
    ObjectIDList GetFamilyMatches(const ObjectID& id) const override { return RowsOf(id); }
    ObjectIDList GetFolderMatches(const ObjectID& id) const override { return RowsOf(id); }
    ObjectID GetImageByNumber(int number, int) const override
    {
        const auto it = numbers.find(number);
        return it == numbers.end() ? ObjectID() : it->second;
    }

protected:
    void RebuildMatchTable() override { ++rebuilds; }

private:
    ObjectIDList RowsOf(const ObjectID& id) const
    {
        const auto it = rows.find(id.Text());
        return it == rows.end() ? ObjectIDList() : it->second;
    }
};

/// Opens `names` below the root of the file at `path` (each a storage, the last a stream) and
/// returns the stream's bytes; empty when any of them is missing.
inline QByteArray ReadStreamAt(const QString& path, const QStringList& names)
{
    // The root must outlive the storages opened below it.
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(Ole(path).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_NONE, nullptr, 0,
                              root.ReleaseAndGetAddressOf())))
        return {};
    std::vector<ComPtr<IStorage>> chain{root};
    for (int i = 0; i + 1 < names.size(); ++i)
    {
        ComPtr<IStorage> inner;
        if (FAILED(chain.back()->OpenStorage(Ole(names[i]).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                             nullptr, 0, inner.ReleaseAndGetAddressOf())))
            return {};
        chain.push_back(inner);
    }
    const std::vector<uint8_t> bytes = ReadRootStream(chain.back().Get(), names.last());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

/// Replaces (or, with `remove`, deletes) the stream `names` of the file at `path` and commits.
inline void RewriteStreamAt(const QString& path, const QStringList& names, const QByteArray& bytes,
                            bool remove = false)
{
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr,
                             STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, nullptr, 0,
                             root.ReleaseAndGetAddressOf()),
              S_OK);
    std::vector<ComPtr<IStorage>> chain{root};
    for (int i = 0; i + 1 < names.size(); ++i)
    {
        ComPtr<IStorage> inner;
        ASSERT_EQ(chain.back()->OpenStorage(Ole(names[i]).c_str(), nullptr,
                                            STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                            inner.ReleaseAndGetAddressOf()),
                  S_OK);
        chain.push_back(inner);
    }
    IStorage* parent = chain.back().Get();
    if (remove)
    {
        ASSERT_EQ(parent->DestroyElement(Ole(names.last()).c_str()), S_OK);
    }
    else
    {
        ComPtr<IStream> stream;
        ASSERT_EQ(parent->CreateStream(Ole(names.last()).c_str(),
                                       STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       stream.ReleaseAndGetAddressOf()),
                  S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(bytes.constData(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        ASSERT_EQ((*it)->Commit(STGC_DEFAULT), S_OK);
}

/// The bytes of a record written into a memory archive, after the stream version 0x0100.
template <class Write> QByteArray StreamBytes(Write write)
{
    ArchiveMemory ar(4000);
    ar.WriteSchema(0x0100);
    write(ar);
    return QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size());
}

inline uint16_t VersionOf(const QByteArray& bytes)
{
    return bytes.size() < 2 ? 0
                            : static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) |
                                                    (static_cast<uint8_t>(bytes[1]) << 8));
}

/// A new empty job in a temporary folder whose back end fires into a logged document.
class DetailsJobTest : public ::testing::Test
{
protected:
    DetailsJobTest()
    {
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        owner.Connect(&log);
        doc = std::make_unique<DetailsDocument>(&owner);
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        EXPECT_TRUE(doc->NewFile(path, 0, properties, false));
        log.names.clear();
    }
    ~DetailsJobTest() override
    {
        if (doc && doc->IsOpen())
            doc->Close();
        doc.reset();
        owner.Disconnect(&log);
        GetOptions().filesPath = m_oldFilesPath;
    }

    /// Saves and closes the job, then opens it again in a new back end.
    void SaveAndReopen()
    {
        ASSERT_TRUE(doc->Save());
        Reopen();
    }
    void Reopen()
    {
        if (doc->IsOpen())
        {
            ASSERT_TRUE(doc->Close());
        }
        doc = std::make_unique<DetailsDocument>(&owner);
        doc->images = images;
        ASSERT_TRUE(doc->OpenFile(path, 0));
        log.names.clear();
    }
    /// Saves the job, reads one stream of the file and opens the job again (an open job holds
    /// its file exclusively).
    QByteArray SavedStream(const QStringList& names)
    {
        EXPECT_TRUE(doc->Save());
        EXPECT_TRUE(doc->Close());
        const QByteArray bytes = ReadStreamAt(path, names);
        Reopen();
        return bytes;
    }
    /// The events fired by `action`.
    QStringList EventsOf(const std::function<void()>& action)
    {
        log.names.clear();
        action();
        return log.names;
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("job.zqb"));
    ScriptedUi ui;
    CTheDocument owner{BackEndNone};
    testsupport::EventRecorder log;
    std::unique_ptr<DetailsDocument> doc;
    std::set<QString> images; // the images the reopened back end knows
    QString m_oldFilesPath;
};
