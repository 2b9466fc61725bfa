// CSqlFindItemDlg: "Find subject", a search of the subjects of every active job by the beginning
// of their last name, their ID detail or their key.
#pragma once

#include "plenwick/database/dialogs/SqlFindDlg.h"

#include <QByteArray>

/// Typing in "edit4011" (last name), "edit4010" (ID) or "edit4013" (key) lists the matching
/// subjects in "list4012"; a name or key empties the ID, an ID empties the name. The detail
/// fields are those the database marks as the ID, last-name and first-name fields; without a
/// last-name field the name edit is disabled, without an ID field the ID edit. OK hands back the
/// chosen SubjectID.
class CSqlFindItemDlg : public CSqlFindDlg
{
    Q_OBJECT

public:
    CSqlFindItemDlg(QWidget* parent, sql::Server& server);

    /// The names of the ID, last-name and first-name fields (empty when the database has none).
    const QString& IdField() const { return m_idField; }
    const QString& LastNameField() const { return m_lastNameField; }
    const QString& FirstNameField() const { return m_firstNameField; }

protected:
    QString RowText(sql::Result& row, int32_t& id) const override;

private:
    void ReadFieldNames();
    /// A search statement with "{id}", "{lastname}" and "{firstname}" replaced by the detail
    /// columns (each field's name quoted as an identifier) or by an empty text constant.
    QByteArray Statement(const char* pattern) const;
    void OnNameChanged();
    void OnIdChanged();
    void OnKeyChanged();
    void SearchWith(const char* pattern, const QString& typed);

    QLineEdit* m_name;
    QLineEdit* m_id;
    QLineEdit* m_key;
    QString m_idField;
    QString m_lastNameField;
    QString m_firstNameField;
    QByteArray m_idColumn = "''";
    QByteArray m_lastNameColumn = "''";
    QByteArray m_firstNameColumn = "''";
};
