// CDetailsTagsDlg: "Details Tag Text": the identifying, match-table, sort and friendly tag texts
// of one object kind, edited as specific texts. The insert-field button puts "@<name>" tokens
// into the focused text. OK writes parts 1 to 4 (part 0 becomes a copy of part 1) and keeps
// the flags.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsTags.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CDetailsTagsDlg : public QDialog
{
public:
    /// `fields` may be null (no insert menu).
    CDetailsTagsDlg(DetailsTags& tags, const DetailsFields* fields, QWidget* parent);

    /// The edit of tag part 1 to 4.
    QPlainTextEdit* Edit(int part) const { return m_edits[part - 1]; }
    /// The "Use default" (0) or "Specific" (1) button of part 1 to 4.
    QRadioButton* Radio(int part, int which) const { return m_radios[part - 1][which]; }
    QPushButton* InsertFieldButton() const { return m_insert; }

    /// The field menu at the cursor; the chosen token replaces the focused edit's selection.
    void OnInsertField();
    void accept() override;

private:
    DetailsTags& m_tags;
    DetailsFields m_fields;
    bool m_hasFields;
    QPlainTextEdit* m_edits[4];
    QRadioButton* m_radios[4][2];
    QPushButton* m_insert;
};
