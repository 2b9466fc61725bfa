/*
 * Searches subjects by last name, ID or key, where the columns for name and ID are not fixed but
 * named in the database's Fields table. ReadFieldNames looks these names up once in the
 * constructor and turns them into quoted column expressions. For each search, Statement puts the
 * expressions into one of three patterns and the base class runs it. The first column of each
 * pattern is a constant that tells RowText which search a row came from.
 */
#include "plenwick/database/dialogs/SqlFindItemDlg.h"

#include "plenwick/database/SqlServer.h"
#include "shared/controls/PickList.h"
#include "shared/foundation/ErrorReporting.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{
// The special codes of the subjects' detail fields.
constexpr int32_t kIdField = 6;
constexpr int32_t kLastNameField = 3;
constexpr int32_t kFirstNameField = 2;

// Takes only fields that belong to no season, workspace, account or job; the parameter is one of
// the special codes above.
const char* const kFieldName = "SELECT Name FROM Fields WHERE SeasonID IS NULL AND WorkspaceID IS NULL AND "
                               "AccountID IS NULL AND JobID IS NULL AND Type=0 AND SPECIAL=?";

// The patterns return eight columns each, and RowText reads them by position. Columns 3 to 5 are
// the ones shown first, so their order differs: here last name, first name, ID.
const char* const kByName =
    "SELECT 1,details.SubjectID,Subjects.SubjectKey,{lastname},{firstname},{id},Folders.Name,Jobs.Name FROM "
    "SubjectDetails AS details LEFT JOIN Subjects ON Subjects.SubjectID=details.SubjectID LEFT JOIN Folders "
    "ON "
    "Folders.FolderID=Subjects.FolderID LEFT JOIN Jobs ON Jobs.JobID=Subjects.JobID WHERE {lastname} LIKE ? "
    "AND "
    "Jobs.IsActive!=0 ORDER BY {lastname},{firstname}";
// Puts the ID before the first and last name, since it is what the user searched for.
const char* const kById =
    "SELECT 2,details.SubjectID,Subjects.SubjectKey,{id},{firstname},{lastname},Folders.Name,Jobs.Name FROM "
    "SubjectDetails AS details LEFT JOIN Subjects ON Subjects.SubjectID=details.SubjectID LEFT JOIN Folders "
    "ON "
    "Folders.FolderID=Subjects.FolderID LEFT JOIN Jobs ON Jobs.JobID=Subjects.JobID WHERE {id} LIKE ? AND "
    "Jobs.IsActive!=0 ORDER BY {id}";
// Starts from Subjects instead of SubjectDetails, so a subject that has no details row can still
// be found by its key.
const char* const kByKey =
    "SELECT 3,Subjects.SubjectID,Subjects.SubjectKey,{lastname},{firstname},{id},Folders.Name,Jobs.Name FROM "
    "Subjects LEFT JOIN SubjectDetails AS details ON details.SubjectID=Subjects.SubjectID LEFT JOIN Folders "
    "ON "
    "Folders.FolderID=Subjects.FolderID LEFT JOIN Jobs ON Jobs.JobID=Subjects.JobID WHERE "
    "Subjects.SubjectKey "
    "LIKE ? AND Jobs.IsActive!=0 ORDER BY {lastname},{firstname}";
} // namespace

CSqlFindItemDlg::CSqlFindItemDlg(QWidget* parent, sql::Server& server) : CSqlFindDlg(parent, server, 4012)
{
    setWindowTitle(QStringLiteral("Find subject"));
    m_name = MakeSearchEdit(4011, [this] { OnNameChanged(); });
    m_id = MakeSearchEdit(4010, [this] { OnIdChanged(); });
    m_key = MakeSearchEdit(4013, [this] { OnKeyChanged(); });
    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("&Name"), m_name);
    edits->addRow(QStringLiteral("&ID"), m_id);
    edits->addRow(QStringLiteral("&Key"), m_key);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(edits);
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeButtons());

    // Has to come before the enabling below, which depends on the names it reads. The key edit
    // needs no such field and stays usable in any case.
    ReadFieldNames();
    m_name->setEnabled(!m_lastNameField.isEmpty());
    m_id->setEnabled(!m_idField.isEmpty());
    if (m_name->isEnabled())
        m_name->setFocus();
    else if (m_id->isEnabled())
        m_id->setFocus();
    else
        m_key->setFocus();
    // No search has run yet, so UpdateOk has not set the button, and a new button is enabled.
    m_ok->setEnabled(false);
}

// Runs one prepared statement three times, for the ID, last name and first name in that order. A
// failure is reported and ends the loop: if the last name fails, the ID name is kept while both
// other names stay empty, and the dialog opens with what it has.
void CSqlFindItemDlg::ReadFieldNames()
{
    try
    {
        auto statement = m_server.Prepare(kFieldName, 1);
        const std::pair<int32_t, QString*> fields[] = {
            {kIdField, &m_idField}, {kLastNameField, &m_lastNameField}, {kFirstNameField, &m_firstNameField}};
        for (const auto& [special, name] : fields)
        {
            statement->SetParam(0, sql::Value(special));
            const QString read = statement->Execute()->GetScalar().ToString();
            // A name no column can have is refused here, so it never reaches a statement.
            if (!read.isEmpty())
                m_server.QuoteIdentifier(read);
            *name = read;
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
    // A missing field becomes the empty text constant, so the statement stays valid and keeps its
    // eight columns.
    const auto column = [this](const QString& field) -> QByteArray
    { return field.isEmpty() ? QByteArray("''") : "details." + m_server.QuoteIdentifier(field); };
    m_idColumn = column(m_idField);
    m_lastNameColumn = column(m_lastNameField);
    m_firstNameColumn = column(m_firstNameField);
}

// One pass over the pattern: a column put in is never read again, so a field name that holds
// "{lastname}" or any other token stays part of its own quoted identifier.
QByteArray CSqlFindItemDlg::Statement(const char* pattern) const
{
    const std::pair<QByteArray, const QByteArray*> tokens[] = {
        {"{id}", &m_idColumn}, {"{lastname}", &m_lastNameColumn}, {"{firstname}", &m_firstNameColumn}};
    const QByteArray source(pattern);
    QByteArray text;
    text.reserve(source.size() + 3 * 72);
    // For "{id} LIKE ?" the token matches at 0, the ID column is appended and the position moves
    // to 4; the rest is copied byte by byte. A brace that begins no known token is copied like
    // other text.
    for (int at = 0; at < source.size();)
    {
        bool replaced = false;
        if (source[at] == '{')
        {
            for (const auto& [token, column] : tokens)
            {
                if (source.mid(at, token.size()) == token)
                {
                    text += *column;
                    at += token.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            text += source[at++];
    }
    return text;
}

// An empty text posts no row message, so AddNextRow does not run to refresh OK; it is switched off
// here instead.
void CSqlFindItemDlg::SearchWith(const char* pattern, const QString& typed)
{
    Search(Statement(pattern), typed);
    if (typed.isEmpty())
        m_ok->setEnabled(false);
}

// Blocked so that emptying the ID does not start OnIdChanged, which would clear the name being
// typed.
void CSqlFindItemDlg::OnNameChanged()
{
    {
        const QSignalBlocker blocker(m_id);
        m_id->clear();
    }
    SearchWith(kByName, m_name->text());
}

void CSqlFindItemDlg::OnIdChanged()
{
    {
        const QSignalBlocker blocker(m_name);
        m_name->clear();
    }
    SearchWith(kById, m_id->text());
}

void CSqlFindItemDlg::OnKeyChanged()
{
    {
        const QSignalBlocker blocker(m_id);
        m_id->clear();
    }
    SearchWith(kByKey, m_key->text());
}

// The key leads the text in a key search and ends it in the others. Kind 3 gives "K77: Smith,
// Anna, 1042 (3B) Spring", kind 1 gives "Smith, Anna, 1042 (3B) Spring  K77". A NULL key is left
// out together with its separator.
QString CSqlFindItemDlg::RowText(sql::Result& row, int32_t& id) const
{
    sql::Value values[8];
    for (int column = 0; column < 8; ++column)
        row.Get(column, &values[column]);
    const int kind = values[0].ToInt();
    id = values[1].ToInt();
    const sql::Value& key = values[2];
    QString text;
    if (kind == 3 && !key.IsNull())
        text = key.ToString() + QStringLiteral(": ");
    text += values[3].ToString() + QStringLiteral(", ") + values[4].ToString() + QStringLiteral(", ") +
            values[5].ToString();
    text += QStringLiteral(" (") + values[6].ToString() + QStringLiteral(") ") + values[7].ToString();
    if (kind != 3 && !key.IsNull())
        text += QStringLiteral("  ") + key.ToString();
    return text;
}
