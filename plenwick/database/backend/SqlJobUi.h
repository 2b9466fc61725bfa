// SqlJobUi: the windows the database back end shows for job choice and lookups, behind one
// seam. The program installs the real dialogs; tests install scripted answers.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

namespace sql
{
class Server;
}

/// What the job chooser was asked: a new job (the creation form) or an open (the selection
/// form), the initial job name and whether "no offer" may be chosen.
struct SqlJobChoiceRequest
{
    QWidget* parent = nullptr;
    QString title;
    bool newJob = false;
    QString initialName;
    bool noOffer = false;
};

/// The chooser's answer after OK. Ids are 0 when nothing was chosen; the auxiliary name and
/// folder are empty unless the auxiliary choice is on.
struct SqlJobChoice
{
    int32_t jobId = 0;
    QString jobName;
    int32_t seasonId = 0;
    int32_t workspaceId = 0;
    int32_t accountId = 0;
    int32_t subSampleId = 0;
    int32_t offerId = 0;
    QString auxiliaryName;
    QString auxiliaryPath;
};

/// What the properties form of the job chooser starts from: the open job's name, id and
/// choices, and its auxiliary file name and folder (both empty for the server store).
struct SqlJobPropertiesRequest
{
    QWidget* parent = nullptr;
    QString title;
    QString jobName;
    int32_t jobId = 0;
    int32_t seasonId = 0;
    int32_t workspaceId = 0;
    int32_t accountId = 0;
    int32_t offerId = 0;
    QString auxiliaryName;
    QString auxiliaryPath;
    bool noOffer = false;
};

class SqlJobUi
{
public:
    virtual ~SqlJobUi();
    /// True when the job database's connection is open (asking for it as the program does).
    /// The default is EnsureMySqlConnection.
    virtual bool EnsureConnection();
    /// Shows the job chooser over `server`; true with `answer` filled for OK. The default
    /// shows nothing and answers false.
    virtual bool ChooseJob(sql::Server& server, const SqlJobChoiceRequest& request, SqlJobChoice& answer);
    /// Shows the chooser's properties form over `server`; true with `answer` filled for OK:
    /// the name, each id (0 for "[none]", -1 where nothing is chosen; the sub-sample -1 until
    /// one is chosen) and the auxiliary name and folder. The default shows nothing and answers
    /// false.
    virtual bool EditJobProperties(sql::Server& server, const SqlJobPropertiesRequest& request,
                                   SqlJobChoice& answer);
    /// The "Find image" and "Find subject" searches over `server`; true with the chosen id for
    /// OK. The defaults show nothing and answer false.
    virtual bool FindImage(sql::Server& server, QString& imageId);
    virtual bool FindSubject(sql::Server& server, QString& subjectId);
    /// The image preview sizes of an image type; true with the chosen size (KiB) for OK. The
    /// default shows nothing and answers false.
    virtual bool ChooseImagePreviewSize(int imageType, int& size);
    /// The same question with the type's current size (0: the thumbnail) and the sizes its
    /// job stores (KiB, in the store's order); the default asks the form above.
    virtual bool ChooseImagePreviewSize(int imageType, int current, const std::vector<int>& sizes, int& size);
    /// Gives the main window's title the job's name (the default does nothing).
    virtual void SetMainFrameTitle(const QString& title);
};

/// The installed seam, or the default.
SqlJobUi& GetSqlJobUi();
/// Installs `ui` (not owned; null restores the default) and answers the previous one (null
/// for the default).
SqlJobUi* SetSqlJobUi(SqlJobUi* ui);
