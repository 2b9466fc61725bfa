// CSqlJobSelectDlg: the database job chooser, in which the user describes a new job, picks a job
// to open, or changes the open job's choices.
#pragma once

#include "plenwick/database/backend/SqlJobUi.h"
#include "shared/window/Wnd.h"

#include <QDialog>

#include <memory>

class CPickList;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace sql
{
class Result;
class Server;
} // namespace sql

/// The three forms of the job chooser.
enum class SqlJobSelectMode
{
    NewJob = 0,     // the new job's name and choices; existing jobs listed greyed for reference
    OpenJob = 1,    // pick an active job, filtered by season, workspace and account
    Properties = 2, // the open job's choices, for changing them
};

/// Option bit of the chooser: no offer may be chosen (the offer list is disabled, the result 0).
constexpr unsigned SqlJobSelectNoOffer = 0x1;

/// The three forms: the new-job and properties forms hold the job name, the
/// season, workspace, account, sub-sample and offer lists and the auxiliary file (name and
/// folder); the open form holds the season, workspace and account filters and the job name.
/// All list the active jobs whose names begin with the typed name (greyed in the new-job and
/// properties forms, for reference). The dialog only reads the database; the caller writes.
///
/// The lists are filled when the dialog is made: a failing query throws the connection's error
/// from the constructor. Later queries (typing, choosing a filter) report their failures and
/// leave the dialog open.
///
/// Child widgets are named after their control ids: "edit4000" job name, "list4001" job list (a
/// CPickList), "combo4002" season, "combo4003" workspace, "combo4004" account, "combo4005"
/// offer, "combo4009" sub-sample, "check4006" auxiliary file, "edit4007" file name, "combo4008"
/// folder, "button1" OK, "button2" Cancel.
class CSqlJobSelectDlg : public QDialog, public MessageTarget
{
    Q_OBJECT

public:
    /// `server` must outlive the dialog. The presets (job id, season, workspace, account and
    /// offer) are those of the properties form; the open form starts from the last season,
    /// workspace and account chosen in it, the new-job form from the default rows. The auxiliary
    /// file box starts checked when an auxiliary name is given.
    CSqlJobSelectDlg(QWidget* parent, const QString& title, const QString& jobName, sql::Server& server,
                     SqlJobSelectMode mode, unsigned options, uint32_t jobId = 0, int32_t seasonId = 0,
                     int32_t workspaceId = 0, int32_t accountId = 0, int32_t offerId = 0,
                     const QString& auxiliaryName = QString(), const QString& auxiliaryPath = QString());
    ~CSqlJobSelectDlg() override;

    /// The answer after OK. The open form gives the job id and name; the other two give the
    /// name and the choices: an id per list (0 for "[none]"; -1 in the properties form for a
    /// list with nothing chosen, there also the sub-sample until one is chosen) and the
    /// auxiliary file name and folder, both empty unless the auxiliary file box is checked.
    const SqlJobChoice& Choice() const { return m_choice; }
    QString GetAuxiliaryName() const { return m_choice.auxiliaryName; }
    QString GetAuxiliaryPath() const { return m_choice.auxiliaryPath; }

    CPickList* JobList() const { return m_list; }

    void accept() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The message the dialog posts to itself to add the next job row to the list.
    static constexpr UINT AddRowMessage = WM_USER + 100;

private:
    bool IsNewOrProperties() const { return m_mode != SqlJobSelectMode::OpenJob; }
    QString NoneText() const;
    /// The data of the list's current item; none current: -1 in the properties form, else 0.
    int32_t ChosenId(const QComboBox* combo) const;
    /// The chosen id as a filter: 0 (no filter) for none and for nothing chosen.
    int32_t FilterId(const QComboBox* combo) const;

    void BuildNewJobForm();
    void BuildOpenJobForm();
    QComboBox* MakeCombo(int id);
    void FillScope(QComboBox* combo, const char* statement, int32_t preset);
    void FillSubSamples();
    void FillOffers();
    void FillPaths();
    void RefreshJobs();
    void AddNextJob(WPARAM generation);

    void OnJobNameChanged();
    void OnScopeChanged();
    void OnAuxiliaryChecked();
    void OnListSelectionChanged();
    void UpdateOk();

    bool AuxiliaryChanged() const;
    bool AuxiliaryInvalid() const;
    QString AuxiliaryName() const;
    QString AuxiliaryFolder() const;
    /// Asks a Yes/No question; true for Yes.
    static bool Ask(const QString& question);

    SqlJobSelectMode m_mode;
    unsigned m_options;
    sql::Server& m_server;
    int32_t m_presetSeason;
    int32_t m_presetWorkspace;
    int32_t m_presetAccount;
    int32_t m_presetOffer;
    QString m_givenAuxiliaryName;
    QString m_givenAuxiliaryPath;

    QLineEdit* m_jobEdit = nullptr;
    CPickList* m_list = nullptr;
    QComboBox* m_season = nullptr;
    QComboBox* m_workspace = nullptr;
    QComboBox* m_account = nullptr;
    QComboBox* m_offer = nullptr;
    QComboBox* m_subSample = nullptr;
    QCheckBox* m_auxiliaryCheck = nullptr;
    QLineEdit* m_auxiliaryName = nullptr;
    QComboBox* m_auxiliaryPath = nullptr;
    QPushButton* m_ok = nullptr;

    std::unique_ptr<sql::Result> m_jobs; // the open job-list query
    WPARAM m_generation = 0;             // which query the posted messages belong to
    bool m_selecting = false;            // the dialog itself makes a list item current
    SqlJobChoice m_choice;
};
