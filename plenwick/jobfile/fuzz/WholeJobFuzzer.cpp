// Fuzz target of a whole job file: the input is the file. It is opened through the job-file
// back end (the compound file and every stream the open reads); a job that opens is saved,
// closed and opened again, which must succeed and give the same records (folders, subjects,
// families, images, their links and relationships), since a save that leaves a file the back
// end cannot read, or reads differently, loses the job.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/engine/Engine.h"
#include "plenwick/document/FamiliesList.h"
#include "plenwick/document/FoldersList.h"
#include "plenwick/document/ImagesList.h"
#include "plenwick/document/ItemsList.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace
{
// Answers every question with No and chooses no file, quietly.
class QuietUi : public UiServices
{
public:
    int MessageBox(const QString&, const QString&, unsigned) override { return IDNO; }
};

const QString& JobPath()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pw-wholejob-XXXXXX"));
    static const QString path = folder.filePath(QStringLiteral("job.zqb"));
    return path;
}

// Opens the job at `path`; false when the back end refuses it (with an exception or false).
bool Open(CTheDocumentZQB& job, const QString& path, QString& why)
{
    try
    {
        return job.OpenFile(path, 0);
    }
    catch (const CMyException& e)
    {
        why = QString::fromUtf8(e.what());
    }
    catch (const Archive::Exception&)
    {
        why = QStringLiteral("archive");
    }
    return false;
}

// The job's records as their writers lay them out, with the links between them: equal for two
// jobs that hold the same records.
QByteArray Records(CTheDocumentZQB& job)
{
    ArchiveMemory out;
    auto text = [&](const QString& t) { out.WriteString(t); };
    auto ids = [&](const ObjectIDList& list)
    {
        out.WriteValue(static_cast<int32_t>(list.size()));
        for (const ObjectID& id : list)
            text(id.Text());
    };
    const ObjectIDList folders = job.GetFolders();
    ids(folders);
    for (const ObjectID& folder : folders)
    {
        FoldersList::WriteFolder(out, job.GetFolderRecord(folder));
        text(job.GetParentFolder(folder).Text());
        ids(job.GetFolderSubjects(folder));
    }
    const ObjectIDList subjects = job.GetSubjects();
    ids(subjects);
    for (const ObjectID& subject : subjects)
    {
        ItemsList::WriteItem(out, job.GetSubjectRecord(subject));
        const ObjectIDList related = job.GetSubjectRelationshipFolders(subject);
        ids(related);
        for (const ObjectID& folder : related)
            text(job.GetSubjectRelationship(subject, folder));
    }
    const ObjectIDList families = job.GetFamilies();
    ids(families);
    for (const ObjectID& family : families)
    {
        FamiliesList::WriteFamily(out, job.GetFamilyRecord(family));
        text(job.GetFamilyFolder(family).Text());
        ids(job.GetFamilyMembers(family));
    }
    const ObjectIDList images = job.GetAllImages();
    ids(images);
    for (const ObjectID& image : images)
    {
        const int type = job.GetImageType(image);
        out.WriteValue(static_cast<int32_t>(type));
        WriteImageRecord(out, job.GetImageRecord(image), type == -1);
    }
    return QByteArray(reinterpret_cast<const char*>(out.Data()), out.Size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static QuietUi ui;
    static const bool ready = []
    {
        jvxImage::RegisterEngineClasses();
        SetUiServices(&ui);
        return true;
    }();
    (void)ready;
    const QString& path = JobPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                static_cast<qint64>(size))
            std::abort();
    }
    QString why;
    bool saved = false;
    QByteArray before;
    {
        CTheDocumentZQB job(nullptr);
        if (!Open(job, path, why))
            return 0;
        try
        {
            // A job whose records cannot all be read is not compared; it must still open again.
            before = Records(job);
        }
        catch (const CMyException&)
        {
        }
        catch (const Archive::Exception&)
        {
        }
        try
        {
            saved = !job.IsReadOnly() && job.Save();
        }
        catch (const CMyException&)
        {
        }
        job.Close();
    }
    if (!saved)
        return 0;
    CTheDocumentZQB again(nullptr);
    if (!Open(again, path, why))
    {
        std::fprintf(stderr, "a saved job does not open again: %s\n", why.toUtf8().constData());
        std::abort();
    }
    if (!before.isEmpty() && Records(again) != before)
    {
        std::fprintf(stderr, "the job opened again holds other records than the job saved\n");
        std::abort();
    }
    again.Close();
    return 0;
}
