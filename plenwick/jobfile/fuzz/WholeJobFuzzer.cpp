// Fuzz target of a whole job file: the input is the file. It is opened through the job-file
// back end (the compound file and every stream the open reads); a job that opens is saved,
// closed and opened again, which must succeed, since a save that leaves a file the back end
// cannot read loses the job.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/engine/Engine.h"
#include "shared/foundation/Archive.h"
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
    {
        CTheDocumentZQB job(nullptr);
        if (!Open(job, path, why))
            return 0;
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
    again.Close();
    return 0;
}
