// CSqlFindImageDlg: "Find image", a search of the images of every active job by the beginning of
// their name or of their id.
#pragma once

#include "plenwick/database/dialogs/SqlFindDlg.h"

/// Typing in "edit4013" (name) or "edit4014" (id) empties the other edit and lists the matching
/// images as "name, job" in "list4015"; OK hands back the chosen ImageID.
class CSqlFindImageDlg : public CSqlFindDlg
{
    Q_OBJECT

public:
    CSqlFindImageDlg(QWidget* parent, sql::Server& server);

protected:
    QString RowText(sql::Result& row, int32_t& id) const override;

private:
    void OnNameChanged();
    void OnIdChanged();

    QLineEdit* m_name;
    QLineEdit* m_id;
};
