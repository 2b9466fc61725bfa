// CSqlFindDlg: what the two find dialogs share: a pick list filled one row per posted message
// from the search the user's typing started, its keys, and OK handing back the chosen row's id.
#pragma once

#include "plenwick/database/SqlValue.h"
#include "shared/window/Wnd.h"

#include <QDialog>

#include <functional>
#include <memory>

class CPickList;
class QLineEdit;
class QPushButton;

namespace sql
{
class Result;
class Server;
} // namespace sql

class CSqlFindDlg : public QDialog, public MessageTarget
{
    Q_OBJECT

public:
    ~CSqlFindDlg() override;

    /// The chosen row's id after OK (int32 0 before).
    const sql::Value& ChosenId() const { return m_chosenId; }
    /// The chosen id as text.
    QString GetSelectedId() const { return m_chosenId.ToString(); }

    CPickList* List() const { return m_list; }

    void accept() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The message the dialog posts to itself to add the next found row to the list.
    static constexpr UINT AddRowMessage = WM_USER + 100;

protected:
    /// `server` must outlive the dialog.
    CSqlFindDlg(QWidget* parent, sql::Server& server, int listId);

    /// A search edit named "edit<id>" whose changes run `changed`; its Page and arrow keys move
    /// the list.
    QLineEdit* MakeSearchEdit(int id, std::function<void()> changed);
    /// The list (made by the constructor) and the OK and Cancel buttons, named "button1" and
    /// "button2".
    QWidget* MakeButtons();
    /// Empties the list and runs `statement` with parameter 0 the typed text followed by "%"
    /// (the text is the beginning of a LIKE pattern; it is always bound). An empty text only
    /// drops the open search.
    void Search(const QByteArray& statement, const QString& typed);
    /// The list text and id of the current row of `row`.
    virtual QString RowText(sql::Result& row, int32_t& id) const = 0;
    /// Enables OK when a list item is current.
    void UpdateOk();

    sql::Server& m_server;
    CPickList* m_list = nullptr;
    QPushButton* m_ok = nullptr;

private:
    void AddNextRow(WPARAM generation);

    int m_listId;
    std::unique_ptr<sql::Result> m_rows; // the open search
    WPARAM m_generation = 0;             // which search the posted messages belong to
    sql::Value m_chosenId{int32_t(0)};
};
