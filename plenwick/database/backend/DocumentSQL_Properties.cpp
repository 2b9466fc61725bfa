// The job properties of a database job: its name, season, workspace, account and offer, as
// the chooser's properties form changes them. Each change is written to the Jobs row at once.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/PathFunctions.h"

namespace
{
// "UPDATE Jobs SET <column>=? WHERE JobID=?" with an id (NULL for 0).
void UpdateJobId(StatementCache& statements, const QByteArray& column, int32_t value, int32_t jobId)
{
    // The column name is joined into the text because a placeholder can stand only for a value.
    // Each column therefore has its own statement text, and the name must come from a fixed list,
    // as the table in EditProperties gives it.
    auto statement = statements.Prepare("UPDATE Jobs SET " + column + "=? WHERE JobID=?", 2);
    if (value == 0)
        statement->SetParam(0);
    else
        statement->SetParam(0, sql::Value(value));
    statement->SetParam(1, sql::Value(jobId));
    statement->Execute();
}
} // namespace

// Returns true once the form is accepted, even when nothing differed; PropertiesChangeEvent is
// fired only after a real change, and once for all of them together.
bool CTheDocumentSQL::EditProperties(QWidget* parent)
{
    SqlJobPropertiesRequest request;
    request.parent = parent;
    request.title = QStringLiteral("File Properties");
    request.jobName = m_jobName;
    request.jobId = m_jobId;
    request.seasonId = m_seasonId;
    request.workspaceId = m_workspaceId;
    request.accountId = m_accountId;
    request.offerId = m_offerId;
    request.auxiliaryName = m_auxiliaryName;
    request.auxiliaryPath = m_auxiliaryPath.isEmpty() ? QString() : FolderOf(m_auxiliaryPath);
    SqlJobChoice answer;
    if (!GetSqlJobUi().EditJobProperties(Server(), request, answer))
        return false;

    bool changed = false;
    if (answer.jobName != m_jobName)
    {
        auto rename = m_statements->Prepare("UPDATE Jobs SET Name=? WHERE JobID=?", 2);
        rename->SetParam(0, sql::Value(answer.jobName));
        rename->SetParam(1, sql::Value(m_jobId));
        rename->Execute();
        m_jobName = answer.jobName;
        GetSqlJobUi().SetMainFrameTitle(GetFileName());
        changed = true;
    }
    // One row per id property. The member is held by reference, so the loop below updates the
    // document's own field.
    struct Choice
    {
        int32_t chosen;
        int32_t& member;
        const char* column;
        CodeCache& codes;
    };
    const Choice choices[] = {
        {answer.seasonId, m_seasonId, "SeasonID", m_seasonCode},
        {answer.workspaceId, m_workspaceId, "WorkspaceID", m_workspaceCode},
        {answer.accountId, m_accountId, "AccountID", m_accountCode},
        {answer.offerId, m_offerId, "OfferID", m_offerCode},
    };
    for (const Choice& choice : choices)
    {
        // -1 means that the form made no choice. 0 is a choice: with the member at 7, a chosen 0
        // passes this test and UpdateJobId stores NULL.
        if (choice.chosen == -1 || choice.chosen == choice.member)
            continue;
        UpdateJobId(*m_statements, choice.column, choice.chosen, m_jobId);
        choice.member = choice.chosen;
        // The cached code was read for the previous id and must not outlive it.
        choice.codes.Reset();
        // Comparing addresses, not values, picks out the offer's row, as two properties may hold
        // equal ids.
        if (&choice.member == &m_offerId)
            m_offerStale = true; // the next GetOffer reads the new offer
        changed = true;
    }
    if (ApplyAuxiliaryChoice(answer))
        changed = true;
    if (changed)
        FireEvent(PropertiesChangeEvent());
    return true;
}
