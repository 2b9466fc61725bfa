// The data exchange functions over Qt's standard controls.
#include "shared/window/DataExchange.h"

#include "shared/window/Wnd.h"

#include "shared/foundation/UiServices.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>

namespace
{
// Callers show the message before calling CDataExchange::Fail, because Fail throws and nothing
// after it runs.
void Message(const QString& text)
{
    GetUiServices().MessageBox(text, ApplicationName(), MB_OK | MB_ICONWARNING);
}

// Takes the text from the first matching control type; a widget matching none of them gives its
// window title. `w` must not be null, which PrepareCtrl ensures by throwing.
QString TextOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* wnd = dynamic_cast<Wnd*>(w))
        return wnd->GetWindowText();
    return w->windowTitle();
}

// Unlike TextOf, this has no window title fallback: a widget of no listed type is left unchanged.
void SetTextOf(QWidget* w, const QString& text)
{
    // A control with a set-text rule of its own (an up-down edit rewrites a number into its
    // form) gets the text as the program's WM_SETTEXT; one that does not answer it gets it here.
    if (dynamic_cast<MessageTarget*>(w) && !dynamic_cast<Wnd*>(w) &&
        ::SendMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&text)) != 0)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
    {
        // A fixed list can only show one of its items, so the text is looked up; with no match
        // findText gives -1, which clears the selection.
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
    }
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* wnd = dynamic_cast<Wnd*>(w))
        wnd->SetWindowText(text);
}
} // namespace

// Remembers the control so that a later Fail can focus it. The DDV_ functions take no id, so each
// must directly follow the DDX_ call for its value, or the focus lands on another control.
QWidget* CDataExchange::PrepareCtrl(int id)
{
    QWidget* control = GetDlgItem(m_pDlgWnd, id);
    if (!control)
        throw DataExchangeFailure();
    m_lastControl = control;
    return control;
}

// Never returns: the DDX_ functions rely on the throw to skip the assignment that follows a failed
// parse.
void CDataExchange::Fail()
{
    if (m_lastControl)
    {
        m_lastControl->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(m_lastControl))
            e->selectAll();
    }
    throw DataExchangeFailure();
}

void DDX_Text(CDataExchange* dx, int id, QString& value)
{
    QWidget* w = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(w);
    else
        SetTextOf(w, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    QWidget* w = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate)
    {
        SetTextOf(w, QString::number(value));
        return;
    }
    bool ok = false;
    // Blanks around the number are accepted, so " 42 " gives 42; empty text, "4.5" or a number too
    // large for an int clears `ok`.
    int parsed = TextOf(w).trimmed().toInt(&ok);
    if (!ok)
    {
        Message(QStringLiteral("Please enter an integer."));
        dx->Fail();
    }
    // Assigned only after a successful parse, so bad input leaves the caller's variable as it was.
    value = parsed;
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    QWidget* w = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate)
    {
        // Fifteen significant digits show 0.1 as "0.1"; digits beyond that are lost when the text
        // is read back.
        SetTextOf(w, QString::number(value, 'g', 15));
        return;
    }
    bool ok = false;
    double parsed = TextOf(w).trimmed().toDouble(&ok);
    if (!ok)
    {
        Message(QStringLiteral("Please enter a number."));
        dx->Fail();
    }
    value = parsed;
}

// A missing control throws in PrepareCtrl, but one of another type is skipped and `value` stays
// unchanged.
void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* box = qobject_cast<QCheckBox*>(dx->PrepareCtrl(id));
    if (!box)
        return;
    if (dx->m_bSaveAndValidate)
        value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
    else
    {
        // The third state is turned on here but not off again when a later value is 0 or 1.
        if (value == 2)
            box->setTristate(true);
        box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    }
}

// `value` is a position in the group, not an id: with buttons 101, 102 and 103 and `id` 101,
// checking 102 gives 1. With none checked it is -1.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    auto* first = qobject_cast<QRadioButton*>(dx->PrepareCtrl(id));
    if (!first || !first->parentWidget())
        return;
    // The group: the radio buttons of the same parent from the first one on, in id order.
    std::vector<std::pair<int, QRadioButton*>> group;
    for (QRadioButton* b :
         first->parentWidget()->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (GetDlgCtrlID(b) >= id)
            group.emplace_back(GetDlgCtrlID(b), b);
    // findChildren does not return the buttons by id, and the index depends on that order.
    std::sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (dx->m_bSaveAndValidate)
    {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i].second->isChecked())
                value = int(i);
        return;
    }
    for (size_t i = 0; i < group.size(); ++i)
    {
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
        // meanwhile; otherwise -1 could not clear the group.
        group[i].second->setAutoExclusive(false);
        group[i].second->setChecked(int(i) == value);
        group[i].second->setAutoExclusive(true);
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    auto* combo = qobject_cast<QComboBox*>(dx->PrepareCtrl(id));
    if (!combo)
        return;
    // An index of -1 means no selection in both directions.
    if (dx->m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    auto* list = qobject_cast<QListWidget*>(dx->PrepareCtrl(id));
    if (!list)
        return;
    if (dx->m_bSaveAndValidate)
        index = list->currentRow();
    else
        list->setCurrentRow(index);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum)
{
    // Both limits are allowed: for 1 to 10, 10 passes and 11 fails. Nothing is checked when values
    // are loaded into the controls.
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    Message(QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum));
    dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const QString& value, int count)
{
    // QString counts UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two.
    if (!dx->m_bSaveAndValidate || value.size() <= count)
        return;
    Message(QStringLiteral("Please enter no more than %1 characters.").arg(count));
    dx->Fail();
}
