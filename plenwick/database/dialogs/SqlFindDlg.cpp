/*
 * Runs a search as the user types and fills the list without blocking the window. Search opens a
 * result and posts AddRowMessage; WindowProc passes it to AddNextRow, which adds one row and posts
 * the message again until the result ends. Each search has its own number in m_generation, and a
 * message with an older number is dropped. Derived classes supply the statements and the row text,
 * and must call MakeButtons before a search can run, because UpdateOk uses m_ok.
 */
#include "plenwick/database/dialogs/SqlFindDlg.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/dialogs/PickListKeys.h"
#include "shared/controls/PickList.h"
#include "shared/window/SystemInfo.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

CSqlFindDlg::CSqlFindDlg(QWidget* parent, sql::Server& server, int listId)
    : QDialog(parent), m_server(server), m_listId(listId)
{
    CPickList::RegisterWindowClass();
    m_list = new CPickList;
    m_list->Create(0, WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 360, 180}, this, UINT(listId));
    m_list->setObjectName(QStringLiteral("list%1").arg(listId));
    m_list->setMinimumSize(360, 180);
    // The high word is the height of the system font's characters; an eighth is added for spacing,
    // so 16 gives 18.
    m_list->SetItemHeight(HIWORD(uintptr_t(GetDialogBaseUnits())) * 9 / 8);
}

// Defined here because the header only declares sql::Result, and the unique_ptr member needs the
// full type to delete it.
CSqlFindDlg::~CSqlFindDlg() = default;

// The list must exist already, as the key filter keeps a pointer to it. The filter belongs to the
// edit, so nothing here deletes it.
QLineEdit* CSqlFindDlg::MakeSearchEdit(int id, std::function<void()> changed)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    connect(edit, &QLineEdit::textChanged, this, [changed] { RunReported(changed); });
    new PickListKeys(edit, m_list, [this] { UpdateOk(); });
    return edit;
}

QWidget* CSqlFindDlg::MakeButtons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("button1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSqlFindDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSqlFindDlg::reject);
    return buttons;
}

// The old result is dropped and the number raised before the new statement runs, so messages still
// queued for the old search find nothing to do even if this one fails. Typing "Sm" binds "Sm%".
void CSqlFindDlg::Search(const QByteArray& statement, const QString& typed)
{
    m_list->ResetContent();
    m_rows.reset();
    ++m_generation;
    if (typed.isEmpty())
        return;
    auto prepared = m_server.Prepare(statement, 1);
    prepared->SetParam(0, sql::Value(typed + QLatin1Char('%')));
    m_rows = prepared->Execute();
    ::PostMessage(this, AddRowMessage, m_generation);
}

// One row per message lets keystrokes be handled between rows. A message of search 4 that arrives
// after search 5 began returns without posting again, which ends the chain of search 4. When the
// rows run out, a single hit is selected at once.
void CSqlFindDlg::AddNextRow(WPARAM generation)
{
    if (generation != m_generation || !m_rows)
        return; // a row of a search that was replaced
    if (m_rows->Next())
    {
        int32_t id = 0;
        const QString text = RowText(*m_rows, id);
        const int index = m_list->AddItem(text);
        m_list->SetItemValue(index, Variant(LONG(id)));
        ::PostMessage(this, AddRowMessage, generation);
    }
    else
    {
        m_rows.reset();
        if (m_list->GetCount() == 1)
            m_list->SetCurSel(0);
    }
    UpdateOk();
}

void CSqlFindDlg::UpdateOk()
{
    m_ok->setEnabled(m_list->GetCurSel() >= 0);
}

LRESULT CSqlFindDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == AddRowMessage)
    {
        AddNextRow(wParam);
        return 0;
    }
    if (message == WM_NOTIFY)
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (int(header->idFrom) != m_listId)
            return 0;
        if (header->code == 1)
            UpdateOk();
        else if (header->code == NM_DBLCLK)
            accept();
    }
    return 0;
}

// With no current item the dialog closes as rejected, so the caller takes no id from it.
void CSqlFindDlg::accept()
{
    const int current = m_list->GetCurSel();
    if (current < 0)
    {
        QDialog::reject();
        return;
    }
    const Variant value = m_list->GetItemValue(current);
    m_chosenId = sql::Value(int32_t(value.vt == VT_I4 ? value.lVal : 0));
    QDialog::accept();
}
