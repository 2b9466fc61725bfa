/*
 * Searches images by name or by id with two edits that exclude each other. Each edit's handler
 * empties the other one and passes its own statement to the base class's Search, which fills the
 * list through RowText. Both statements return the id, image name and job name in that order, and
 * RowText relies on it.
 */
#include "plenwick/database/dialogs/SqlFindImageDlg.h"

#include "plenwick/database/SqlServer.h"
#include "shared/controls/PickList.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{
// The test on Jobs.IsActive also drops images without a job: the LEFT JOIN gives them NULL there,
// and NULL!=0 is not true.
const char* const kByName = "SELECT ImageID,Images.Name,Jobs.Name FROM Images LEFT JOIN Jobs ON "
                            "Jobs.JobID=Images.JobID WHERE Images.Name LIKE ? AND Jobs.IsActive!=0 "
                            "ORDER BY Images.Name";
// The images' id is their database key; its decimal text is what the user types.
const char* const kById = "SELECT ImageID,Images.Name,Jobs.Name FROM Images LEFT JOIN Jobs ON "
                          "Jobs.JobID=Images.JobID WHERE CAST(ImageID AS CHAR) LIKE ? AND Jobs.IsActive!=0 "
                          "ORDER BY ImageID";
} // namespace

CSqlFindImageDlg::CSqlFindImageDlg(QWidget* parent, sql::Server& server) : CSqlFindDlg(parent, server, 4015)
{
    setWindowTitle(QStringLiteral("Find image"));
    m_name = MakeSearchEdit(4013, [this] { OnNameChanged(); });
    m_id = MakeSearchEdit(4014, [this] { OnIdChanged(); });
    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("&Name"), m_name);
    edits->addRow(QStringLiteral("&ID"), m_id);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(edits);
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeButtons());
    m_name->setFocus();
}

// The blocker keeps clear() from running OnIdChanged, which would empty the name just typed and
// replace this search with an empty one.
void CSqlFindImageDlg::OnNameChanged()
{
    {
        const QSignalBlocker blocker(m_id);
        m_id->clear();
    }
    Search(kByName, m_name->text());
}

// The mirror of OnNameChanged. The id is compared as text, so typing "12" finds 12 as well as 120
// and 1234.
void CSqlFindImageDlg::OnIdChanged()
{
    {
        const QSignalBlocker blocker(m_name);
        m_name->clear();
    }
    Search(kById, m_id->text());
}

QString CSqlFindImageDlg::RowText(sql::Result& row, int32_t& id) const
{
    sql::Value imageId, name, job;
    row.Get(0, &imageId);
    row.Get(1, &name);
    row.Get(2, &job);
    id = imageId.ToInt();
    return name.ToString() + QStringLiteral(", ") + job.ToString();
}
