// Power loss and failing disks during real job saves. A recording medium between the compound
// file and the disk keeps every write, size change and flush of one change-and-save; the save is
// then cut at each flush as a power loss would cut it: of what was written since the last flush
// each sector reaches the disk or not, the size change or not, and one sector may hold garbage.
// Every cut file must open as the job before the save or the job after it, never a mix. A disk
// without atomic sector writes may also leave the header sector torn (a part of its 512 bytes
// written): such a cut may leave a file that does not open, but never a mixed job.
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace imagestest;

namespace
{
constexpr size_t kSector = 512;

struct Operation
{
    enum Kind
    {
        Write,
        Size,
        Flush
    } kind;
    uint64_t offset = 0; // the write's offset, or the new size
    std::vector<uint8_t> bytes;
};

// Passes everything to the file; records what changes it once armed.
class RecordingBytes final : public ComObject<ILockBytes>
{
public:
    explicit RecordingBytes(ComPtr<ILockBytes> inner) : m_inner(std::move(inner)) {}
    HRESULT ReadAt(ULARGE_INTEGER o, void* pv, ULONG cb, ULONG* r) override
    {
        return m_inner->ReadAt(o, pv, cb, r);
    }
    HRESULT WriteAt(ULARGE_INTEGER o, const void* pv, ULONG cb, ULONG* w) override
    {
        if (armed)
        {
            const auto* p = static_cast<const uint8_t*>(pv);
            operations.push_back({Operation::Write, o.QuadPart, std::vector<uint8_t>(p, p + cb)});
        }
        return m_inner->WriteAt(o, pv, cb, w);
    }
    HRESULT Flush() override
    {
        if (armed)
            operations.push_back({Operation::Flush, 0, {}});
        return m_inner->Flush();
    }
    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        if (armed)
            operations.push_back({Operation::Size, cb.QuadPart, {}});
        return m_inner->SetSize(cb);
    }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG* st, DWORD flag) override { return m_inner->Stat(st, flag); }

    bool armed = false;
    std::vector<Operation> operations;

private:
    ComPtr<ILockBytes> m_inner;
};

// Fails the n-th write (a write fault), or from the n-th write on refuses every write and every
// growth of the file (a full disk), or fails the n-th flush. Armed by the test.
class FailingBytes final : public ComObject<ILockBytes>
{
public:
    FailingBytes(ComPtr<ILockBytes> inner, int failAt, bool diskFull, int failFlushAt = 0)
        : m_inner(std::move(inner)), m_failAt(failAt), m_diskFull(diskFull), m_failFlushAt(failFlushAt)
    {
    }
    HRESULT ReadAt(ULARGE_INTEGER o, void* pv, ULONG cb, ULONG* r) override
    {
        return m_inner->ReadAt(o, pv, cb, r);
    }
    HRESULT WriteAt(ULARGE_INTEGER o, const void* pv, ULONG cb, ULONG* w) override
    {
        if (armed && ++writes >= m_failAt && (m_diskFull || writes == m_failAt))
        {
            if (w)
                *w = 0;
            failed = true;
            return m_diskFull ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
        }
        return m_inner->WriteAt(o, pv, cb, w);
    }
    HRESULT Flush() override
    {
        if (armed && ++flushes == m_failFlushAt)
        {
            failed = true;
            return STG_E_WRITEFAULT;
        }
        return m_inner->Flush();
    }
    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        uint64_t size = 0;
        STATSTG st{};
        if (SUCCEEDED(m_inner->Stat(&st, STATFLAG_NONAME)))
            size = st.cbSize.QuadPart;
        if (armed && m_diskFull && writes >= m_failAt && cb.QuadPart > size)
            return STG_E_MEDIUMFULL;
        return m_inner->SetSize(cb);
    }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG* st, DWORD flag) override { return m_inner->Stat(st, flag); }

    bool armed = false;
    bool failed = false;
    int writes = 0;
    int flushes = 0;

private:
    ComPtr<ILockBytes> m_inner;
    int m_failAt;
    bool m_diskFull;
    int m_failFlushAt;
};

// Puts `make(file)` between the file layer and every file opened while it lives.
class WrapFiles
{
public:
    explicit WrapFiles(FileLockBytesWrapper wrap) { m_previous = SetFileLockBytesWrapper(std::move(wrap)); }
    ~WrapFiles() { SetFileLockBytesWrapper(std::move(m_previous)); }

private:
    FileLockBytesWrapper m_previous;
};

using Bytes = std::vector<uint8_t>;

void Apply(Bytes& image, const Operation& op)
{
    if (op.kind == Operation::Size)
        image.resize(op.offset);
    else if (op.kind == Operation::Write)
    {
        if (image.size() < op.offset + op.bytes.size())
            image.resize(op.offset + op.bytes.size());
        std::copy(op.bytes.begin(), op.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(op.offset));
    }
}

// What the disk holds after a power loss in flush interval `cut` (0: before the first flush;
// the last: after the last flush). Everything of earlier intervals is durable. Of the interval's
// own writes each sector is there or not, the size change is there or not, and sometimes one
// sector holds garbage. The header is one aligned 512-byte write, which the disk writes whole
// or not at all, unless `tearHeader`: then only a part of it (its first 1 to 511 bytes) reaches
// the disk; a multi-sector write may tear anywhere.
Bytes CutAt(const Bytes& before, const std::vector<Operation>& ops, int cut, std::mt19937& random,
            bool tearHeader = false)
{
    Bytes durable = before;
    size_t i = 0;
    for (int interval = 0; interval < cut; ++i)
    {
        if (ops[i].kind == Operation::Flush)
            ++interval;
        else
            Apply(durable, ops[i]);
    }
    Bytes pending = durable;
    std::set<uint64_t> dirty;
    for (; i < ops.size() && ops[i].kind != Operation::Flush; ++i)
    {
        Apply(pending, ops[i]);
        if (ops[i].kind == Operation::Write)
            for (uint64_t s = ops[i].offset / kSector; s * kSector < ops[i].offset + ops[i].bytes.size(); ++s)
                dirty.insert(s);
    }
    std::bernoulli_distribution coin(0.5);
    Bytes result = durable;
    if (coin(random))
        result.resize(pending.size());
    std::vector<uint64_t> reached;
    for (uint64_t s : dirty)
    {
        if (s * kSector >= pending.size() || !coin(random))
            continue;
        const size_t end = std::min<size_t>((s + 1) * kSector, pending.size());
        if (result.size() < end)
            result.resize(end);
        std::copy(pending.begin() + static_cast<std::ptrdiff_t>(s * kSector),
                  pending.begin() + static_cast<std::ptrdiff_t>(end),
                  result.begin() + static_cast<std::ptrdiff_t>(s * kSector));
        reached.push_back(s);
    }
    if (tearHeader && dirty.count(0) && pending.size() >= kSector)
    {
        if (result.size() < kSector)
            result.resize(kSector);
        std::copy(durable.begin(),
                  durable.begin() + static_cast<std::ptrdiff_t>(std::min(kSector, durable.size())),
                  result.begin());
        const size_t part = std::uniform_int_distribution<size_t>(1, kSector - 1)(random);
        std::copy(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(part), result.begin());
    }
    std::vector<uint64_t> tearable;
    for (uint64_t s : dirty)
        if (s != 0 && s * kSector < pending.size())
            tearable.push_back(s);
    if (!tearable.empty() && coin(random))
    {
        const uint64_t s = tearable[std::uniform_int_distribution<size_t>(0, tearable.size() - 1)(random)];
        if (result.size() < (s + 1) * kSector)
            result.resize((s + 1) * kSector);
        for (size_t k = 0; k < kSector; ++k)
            result[s * kSector + k] = static_cast<uint8_t>(random());
    }
    return result;
}

// True when flush interval `cut` writes into the header sector.
bool WritesHeader(const std::vector<Operation>& ops, int cut)
{
    int interval = 0;
    for (const Operation& op : ops)
    {
        if (op.kind == Operation::Flush)
            ++interval;
        else if (interval == cut && op.kind == Operation::Write && op.offset < kSector)
            return true;
    }
    return false;
}

int FlushCount(const std::vector<Operation>& ops)
{
    return static_cast<int>(std::count_if(ops.begin(), ops.end(),
                                          [](const Operation& op) { return op.kind == Operation::Flush; }));
}

using Tree = std::map<std::u16string, Bytes>;

void Walk(IStorage* storage, const std::u16string& prefix, Tree& tree)
{
    ComPtr<IEnumSTATSTG> elements;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf()), S_OK);
    STATSTG st{};
    while (elements->Next(1, &st, nullptr) == S_OK)
    {
        const std::u16string name = prefix + u"/" + st.pwcsName;
        CoTaskMemFree(st.pwcsName);
        if (st.type == STGTY_STORAGE)
        {
            ComPtr<IStorage> sub;
            ASSERT_EQ(storage->OpenStorage(name.substr(prefix.size() + 1).c_str(), nullptr,
                                           STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                           sub.ReleaseAndGetAddressOf()),
                      S_OK);
            tree[name + u"/"];
            Walk(sub.Get(), name, tree);
        }
        else
        {
            ComPtr<IStream> stream;
            ASSERT_EQ(storage->OpenStream(name.substr(prefix.size() + 1).c_str(), nullptr,
                                          STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                          stream.ReleaseAndGetAddressOf()),
                      S_OK);
            Bytes& bytes = tree[name];
            bytes.resize(static_cast<size_t>(st.cbSize.QuadPart));
            ULONG read = 0;
            ASSERT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
            ASSERT_EQ(read, bytes.size());
        }
    }
}

// Every element of the file with its bytes; false when the file does not open or is unsound.
bool TreeOf(const Bytes& image, Tree& tree)
{
    tree.clear();
    ComPtr<ILockBytes> memory;
    if (FAILED(CreateILockBytesOnMemory(image.data(), image.size(), memory.ReleaseAndGetAddressOf())))
        return false;
    if (ValidateCompoundFile(memory.Get()) != S_OK)
        return false;
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorageOnILockBytes(memory.Get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                                          0, root.ReleaseAndGetAddressOf())))
        return false;
    Walk(root.Get(), u"", tree);
    return !::testing::Test::HasFatalFailure();
}

Bytes ReadFileBytes(const QString& path)
{
    const QByteArray bytes = FileBytes(path);
    return Bytes(bytes.begin(), bytes.end());
}

void WriteFileBytes(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

class PowerLossTest : public ImagesTest
{
protected:
    // The changes saved one after the other; each grows, shrinks or rewrites the file.
    std::vector<std::function<void(TestJob&)>> Changes()
    {
        return {
            [](TestJob& job)
            {
                job.SetImageTagged(job.GetImages(IndividualImageType).first(), true);
                job.AddSubject(ObjectID(), QStringLiteral("Ann"), {});
            },
            [this](TestJob& job) { AddPictures(job, 6); },
            [](TestJob& job)
            {
                // The newest pictures lie at the end of the file: the commit cuts it.
                const ObjectIDList ids = job.GetImages(IndividualImageType);
                job.DeleteImages(ids.mid(ids.size() - 10));
            },
            [this](TestJob& job)
            {
                AddPictures(job, 2);
                job.SetSubjectLabel(job.GetSubjects().first(), QStringLiteral("Anna"));
            },
        };
    }

    void MakeJob(const QString& path)
    {
        TestJob job(&owner);
        ASSERT_TRUE(job.NewFile(path, CTheDocumentZQB::kNewSequentialNumbering, {}, false));
        AddPictures(job, 12);
        job.AddSubject(ObjectID(), QStringLiteral("Bo"), {});
        ASSERT_TRUE(job.Save());
        job.Close();
    }

    // The number of individual images of the job at `path`, or -1 when it does not open.
    int ImagesOfJob(const QString& path)
    {
        TestJob job(&owner);
        try
        {
            job.OpenFile(path, CTheDocumentZQB::kOpenReadOnly);
        }
        catch (const CMyException&)
        {
            return -1;
        }
        const int count = job.GetImageCount(IndividualImageType);
        job.Close();
        return count;
    }
};
} // namespace

TEST_F(PowerLossTest, EveryCutOfARealSaveLeavesTheJobBeforeOrAfterIt)
{
    const QString path = Path("power.zqb");
    const QString cutPath = Path("cut.zqb");
    MakeJob(path);
    constexpr int kStartsPerCut = 20;
    int cuts = 0, broken = 0, mixed = 0, older = 0, newer = 0;
    int tornCuts = 0, tornBroken = 0, tornMixed = 0, tornOlder = 0, tornNewer = 0;
    std::mt19937 random(7); // a fixed start value: the same cuts on every run
    for (const auto& change : Changes())
    {
        // One change and its save, recorded.
        ComPtr<RecordingBytes> recorder;
        const Bytes before = ReadFileBytes(path);
        int imagesBefore = 0, imagesAfter = 0;
        {
            WrapFiles wrap(
                [&](ComPtr<ILockBytes> file)
                {
                    recorder = ComPtr<RecordingBytes>(new RecordingBytes(std::move(file)));
                    return ComPtr<ILockBytes>(recorder.Get());
                });
            TestJob job(&owner);
            ASSERT_TRUE(job.OpenFile(path, 0));
            imagesBefore = job.GetImageCount(IndividualImageType);
            recorder->armed = true;
            change(job);
            ASSERT_TRUE(job.Save());
            imagesAfter = job.GetImageCount(IndividualImageType);
            recorder->armed = false;
            job.Close();
        }
        const Bytes after = ReadFileBytes(path);
        Tree oldTree, newTree;
        ASSERT_TRUE(TreeOf(before, oldTree));
        ASSERT_TRUE(TreeOf(after, newTree));
        ASSERT_NE(oldTree, newTree);
        Bytes replayed = before;
        for (const Operation& op : recorder->operations)
            Apply(replayed, op);
        ASSERT_EQ(replayed, after) << "the record misses a change of the file";

        const int intervals = FlushCount(recorder->operations) + 1;
        ASSERT_GE(intervals, 3); // before the header, the header, after it
        for (int cut = 0; cut < intervals; ++cut)
        {
            for (int start = 0; start < kStartsPerCut; ++start, ++cuts)
            {
                const Bytes image = CutAt(before, recorder->operations, cut, random);
                Tree tree;
                if (!TreeOf(image, tree))
                {
                    ++broken;
                    ADD_FAILURE() << "cut " << cut << " of save " << cuts / (intervals * kStartsPerCut)
                                  << ": the file does not open";
                    continue;
                }
                if (tree != oldTree && tree != newTree)
                {
                    ++mixed;
                    ADD_FAILURE() << "cut " << cut << ": neither the old nor the new job";
                    continue;
                }
                tree == newTree ? ++newer : ++older;
                // Once the last flush is through, the save is on the disk.
                if (cut == intervals - 1)
                {
                    EXPECT_EQ(tree, newTree) << "a cut after the last flush of save "
                                             << cuts / (intervals * kStartsPerCut) << " lost it";
                }
                // The job itself opens with the images of its state, every few cuts.
                if (start % 5 == 0)
                {
                    WriteFileBytes(cutPath, image);
                    EXPECT_EQ(ImagesOfJob(cutPath), tree == newTree ? imagesAfter : imagesBefore);
                }
            }
            // The same interval with the header sector torn, where the interval writes it.
            for (int start = 0; WritesHeader(recorder->operations, cut) && start < kStartsPerCut; ++start)
            {
                const Bytes image = CutAt(before, recorder->operations, cut, random, true);
                ++tornCuts;
                Tree tree;
                if (!TreeOf(image, tree))
                    ++tornBroken;
                else if (tree != oldTree && tree != newTree)
                {
                    ++tornMixed;
                    ADD_FAILURE() << "cut " << cut << " with a torn header: neither the old nor the new job";
                }
                else
                    tree == newTree ? ++tornNewer : ++tornOlder;
            }
        }
    }
    EXPECT_GE(cuts, 200);
    EXPECT_EQ(broken + mixed, 0);
    // Both outcomes occur: the cuts reach the header write.
    EXPECT_GT(older, 0);
    EXPECT_GT(newer, 0);
    std::printf("power-loss cuts: %d, broken %d, mixed %d (old job %d, new job %d)\n", cuts, broken, mixed,
                older, newer);
    // A torn header leaves the file unreadable or as one of the two jobs, never as a mix.
    EXPECT_GT(tornCuts, 0);
    EXPECT_EQ(tornMixed, 0);
    std::printf("torn-header cuts: %d, broken %d, mixed %d (old job %d, new job %d)\n", tornCuts, tornBroken,
                tornMixed, tornOlder, tornNewer);
}

TEST_F(PowerLossTest, AFailingWriteOrAFullDiskFailsTheSaveAndLeavesTheFileAsItWas)
{
    const QString path = Path("fail.zqb");
    MakeJob(path);
    const Bytes base = ReadFileBytes(path);
    Tree oldTree;
    ASSERT_TRUE(TreeOf(base, oldTree));
    // The writes of the whole save, counted once; the failures come at the first ones, at points
    // spread over the rest and at the last ones.
    int saveWrites = 0;
    const auto saveWith = [&](int failAt, bool diskFull, bool& saved, QString& error, bool& failed)
    {
        WriteFileBytes(path, base);
        ComPtr<FailingBytes> failing;
        WrapFiles wrap(
            [&](ComPtr<ILockBytes> file)
            {
                failing = ComPtr<FailingBytes>(new FailingBytes(std::move(file), failAt, diskFull));
                return ComPtr<ILockBytes>(failing.Get());
            });
        TestJob job(&owner);
        ASSERT_TRUE(job.OpenFile(path, 0));
        AddPictures(job, 3);
        job.SetSubjectLabel(job.GetSubjects().first(), QStringLiteral("Bob"));
        failing->armed = true;
        try
        {
            saved = job.Save();
        }
        catch (const std::exception& e)
        {
            error = QString::fromLocal8Bit(e.what());
        }
        if (failAt == 1 << 30)
            saveWrites = failing->writes;
        failed = failing->failed;
        if (!saved)
        {
            // The file holds the job as it was before the save...
            Tree untouched;
            EXPECT_TRUE(TreeOf(ReadFileBytes(path), untouched)) << "write " << failAt;
            EXPECT_EQ(untouched, oldTree) << "write " << failAt;
            // ...and the job in memory is still whole: with the disk back it saves.
            failing->armed = false;
            EXPECT_TRUE(job.Save()) << "write " << failAt;
            EXPECT_EQ(job.GetImageCount(IndividualImageType), 15);
        }
        job.Close();
    };
    {
        bool saved = false, failed = false;
        QString error;
        saveWith(1 << 30, false, saved, error, failed);
        ASSERT_TRUE(saved) << error.toStdString();
        ASSERT_GT(saveWrites, 1);
    }
    std::set<int> points;
    for (int n = 1; n <= saveWrites; ++n)
        if (n <= 8 || n > saveWrites - 4 || n % std::max(1, saveWrites / 40) == 0)
            points.insert(n);
    int failures = 0, savedAnyway = 0;
    for (const bool diskFull : {false, true})
    {
        for (const int failAt : points)
        {
            bool saved = false, failed = false;
            QString error;
            saveWith(failAt, diskFull, saved, error, failed);
            if (HasFatalFailure())
                return;
            if (!failed)
                continue; // this save wrote less than the first (its time stamps are shorter)
            // A full disk fails every save. A single failed write may be one of the write-only
            // copy of the subjects list, which is left empty while the save goes on.
            if (saved)
                EXPECT_FALSE(diskFull) << "write " << failAt;
            else
                EXPECT_FALSE(error.isEmpty()) << "write " << failAt << (diskFull ? " of a full disk" : "");
            EXPECT_EQ(ImagesOfJob(path), 15) << "write " << failAt;
            saved ? ++savedAnyway : ++failures;
        }
    }
    EXPECT_GT(failures, 2 * 8);
    std::printf("failed saves: %d, saved past a failed copy: %d (%d writes each)\n", failures, savedAnyway,
                saveWrites);
}

TEST_F(PowerLossTest, AFailingFlushFailsTheSaveAndLeavesAWholeJob)
{
    const QString path = Path("flush.zqb");
    MakeJob(path);
    const Bytes base = ReadFileBytes(path);
    // Saves the same change with the n-th flush failing (0: none); the flushes of the save.
    const auto saveWith = [&](int failFlushAt, bool& saved, QString& error, int& images)
    {
        WriteFileBytes(path, base);
        ComPtr<FailingBytes> failing;
        int flushes = 0;
        {
            WrapFiles wrap(
                [&](ComPtr<ILockBytes> file)
                {
                    failing =
                        ComPtr<FailingBytes>(new FailingBytes(std::move(file), 1 << 30, false, failFlushAt));
                    return ComPtr<ILockBytes>(failing.Get());
                });
            TestJob job(&owner);
            EXPECT_TRUE(job.OpenFile(path, 0));
            AddPictures(job, 3);
            failing->armed = true;
            try
            {
                saved = job.Save();
            }
            catch (const std::exception& e)
            {
                error = QString::fromLocal8Bit(e.what());
            }
            flushes = failing->flushes;
            failing->armed = false;
            // The file as the failed save left it, opened beside the job, which holds it.
            const Bytes left = ReadFileBytes(path);
            Tree tree;
            EXPECT_TRUE(TreeOf(left, tree)) << "flush " << failFlushAt;
            WriteFileBytes(Path("flush-left.zqb"), left);
            images = ImagesOfJob(Path("flush-left.zqb"));
            if (!saved)
            {
                // With the disk back the job in memory saves.
                EXPECT_TRUE(job.Save()) << "flush " << failFlushAt;
                EXPECT_EQ(job.GetImageCount(IndividualImageType), 15);
            }
            job.Close();
        }
        return flushes;
    };
    bool saved = false;
    QString error;
    int images = 0;
    const int flushes = saveWith(0, saved, error, images);
    ASSERT_TRUE(saved) << error.toStdString();
    ASSERT_GE(flushes, 2); // before the header and after it
    int older = 0, newer = 0;
    for (int n = 1; n <= flushes; ++n)
    {
        bool savedAnyway = false;
        QString failure;
        int imagesOnDisk = 0;
        saveWith(n, savedAnyway, failure, imagesOnDisk);
        // A flush that fails is never a save that succeeded, and the file is one whole job.
        EXPECT_FALSE(savedAnyway) << "flush " << n;
        EXPECT_FALSE(failure.isEmpty()) << "flush " << n;
        EXPECT_TRUE(imagesOnDisk == 12 || imagesOnDisk == 15) << "flush " << n;
        imagesOnDisk == 15 ? ++newer : ++older;
    }
    EXPECT_GT(older, 0);
    std::printf("failed flushes: %d, each failing its save (the file left: old job %d, new job %d)\n",
                flushes, older, newer);
}

// The renames of Save As (an untitled job's file moves to the chosen name) and of compaction (the
// compacted copy replaces the job's file) are on the disk when they return: a power loss right
// after them finds the job under its name. A rename is durable once its folder is synced; until
// then a cut may still find the folder as it was, which holds a whole job as well.
TEST_F(PowerLossTest, SaveAsAndCompactionRenamesAreOnTheDiskWhenTheyReturn)
{
    std::vector<std::pair<std::string, std::string>> events;
    const FileMoveObserver previous = SetFileMoveObserver([&](const char* what, const std::string& path)
                                                          { events.emplace_back(what, path); });
    const auto durable = [&](const QString& path)
    {
        const std::string target = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
        const std::string folder = target.substr(0, target.find_last_of('/'));
        const auto rename =
            std::find(events.rbegin(), events.rend(), std::make_pair(std::string("rename"), target));
        return rename != events.rend() &&
               std::find(events.rbegin(), rename, std::make_pair(std::string("sync"), folder)) != rename;
    };

    const QString chosen = Path("saved-as.zqb");
    {
        TestJob job(&owner);
        ASSERT_TRUE(job.NewFile(QString(), CTheDocumentZQB::kNewSequentialNumbering, {}, false));
        AddPictures(job, 3);
        ui.files = {chosen};
        ASSERT_TRUE(job.SaveAs());
        EXPECT_TRUE(durable(chosen)) << "Save As returned before its rename reached the disk";
        events.clear();
        ASSERT_TRUE(job.CloseAndCompact());
        EXPECT_TRUE(durable(chosen)) << "the compaction returned before its rename reached the disk";
    }
    SetFileMoveObserver(previous);
    EXPECT_EQ(ImagesOfJob(chosen), 3);
}
