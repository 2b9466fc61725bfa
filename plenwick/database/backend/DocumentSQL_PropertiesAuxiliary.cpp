// The auxiliary store in a database job's properties: switching between the server's store and
// a file of the job's own, moving or renaming the file, and the size steps of the individual
// images. A switch leaves the pictures stored so far behind, so the user is asked first.
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QFile>

namespace
{
bool IsPlainName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    return true;
}

// True when the user agrees to leave the pictures of `store` behind.
bool AgreeToLeavePictures(const QString& store)
{
    const QString text =
        QStringLiteral("The pictures stored so far stay in %1; this job will not show them any "
                       "more.\n\nDo you want to switch the job's auxiliary store?")
            .arg(store);
    return GetUiServices().MessageBox(text, ApplicationName(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
} // namespace

void CTheDocumentSQL::SetJobAuxiliary(const QString& name)
{
    auto update = m_statements->Prepare("UPDATE Jobs SET Auxiliary=? WHERE JobID=?", -1);
    update->SetParam(0, name.isEmpty() ? sql::Value() : sql::Value(name));
    update->SetParam(1, sql::Value(static_cast<uint32_t>(m_jobId)));
    update->Execute();
}

bool CTheDocumentSQL::ApplyAuxiliaryChoice(const SqlJobChoice& answer)
{
    const QString& name = answer.auxiliaryName;
    const QString& folder = answer.auxiliaryPath;
    const int32_t subSample = answer.subSampleId == -1 ? 0 : answer.subSampleId;
    if (!name.isEmpty() && !IsPlainName(name))
        throw CMyException(E_INVALIDARG, QStringLiteral("Cannot create auxiliary file: ") + name);
    const auto pathIn = [&](const QString& chosenFolder) {
        return AddTrailingSeparator(ExpandPathTemplate(chosenFolder).second) + name +
               AuxiliaryFileExtension();
    };

    bool changed = false;
    if (m_auxiliaryName.isEmpty())
    {
        if (!name.isEmpty() && !folder.isEmpty() &&
            AgreeToLeavePictures(QStringLiteral("the server's auxiliary store")) &&
            CreateAuxiliaryStore(name, pathIn(folder), subSample))
        {
            SetJobAuxiliary(name);
            changed = true;
        }
    }
    else if (name.isEmpty())
    {
        // The old file stays on disk with its pictures.
        const QString old =
            m_auxiliaryPath.isEmpty() ? m_auxiliaryName + AuxiliaryFileExtension() : m_auxiliaryPath;
        if (AgreeToLeavePictures(old) && CreateAuxiliaryStore(QString(), QString(), subSample))
        {
            SetJobAuxiliary(QString());
            changed = true;
        }
    }
    else if (name != m_auxiliaryName || !folder.isEmpty())
    {
        const QString path = pathIn(folder.isEmpty() ? FolderOf(m_auxiliaryPath) : folder);
        if (m_auxiliaryPath.isEmpty())
        {
            // The job's file was not found: a new store takes its place.
            if (CreateAuxiliaryStore(name, path, subSample))
            {
                SetJobAuxiliary(name);
                changed = true;
            }
        }
        else if (path.compare(m_auxiliaryPath, Qt::CaseInsensitive) != 0)
        {
            // The pictures move with the file; a file already at the new path is never replaced.
            m_auxiliary.connection.reset();
            m_auxiliary.writable = false;
            if (CreateDirectoryPath(FolderOf(path)) && QFile::rename(m_auxiliaryPath, path))
            {
                m_auxiliaryPath = path;
                if (name != m_auxiliaryName)
                {
                    m_auxiliaryName = name;
                    SetJobAuxiliary(name);
                    changed = true;
                }
                m_hasAuxiliary = true;
            }
        }
    }

    if (m_hasAuxiliary && answer.subSampleId != -1)
    {
        if (std::unique_ptr<Auxiliary> store = GetAuxiliaryStore(true, false))
        {
            CopyImageSizes(*store, -2, answer.subSampleId);
            changed = true;
        }
    }
    return changed;
}
