/*
 * Runs a cell's edit from its first key to the report sent to the grid. A key press goes through
 * keyPressEvent to OnKeyDown, and what that leaves over becomes characters for OnChar, which
 * inserts, rejects or ends. Ending means moving the focus: EndWith stores the key and gives the
 * focus away, then focusOutEvent sends GVN_ENDEDIT and schedules the deletion. m_ended keeps this
 * to one report, whichever way the focus went. The derived classes store their starting value
 * before CreateOver and supply the text to report and to restore.
 */
#include "shared/controls/InPlaceEdit.h"

#include "shared/controls/GridCellValues.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/InPlaceStart.h"
#include "shared/window/Keys.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

CInPlaceEditBase::CInPlaceEditBase() = default;
CInPlaceEditBase::~CInPlaceEditBase() = default;

bool CInPlaceEditBase::CreateOver(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                                  const QString& shown, UINT startChar)
{
    // On failure the object schedules its own deletion, so the caller must neither delete it nor
    // keep the pointer.
    if (!grid || !grid->IsWindow())
    {
        deleteLater();
        return false;
    }
    // The cell, id and grid are stored before the editor takes the focus, because losing it again
    // at once would already report them.
    m_grid = grid;
    m_row = row;
    m_col = col;
    m_id = id;
    m_editRect = rect;
    setParent(grid);
    setObjectName(QStringLiteral("edit%1").arg(id));
    setFrame(true);
    setGeometry(rect.left, rect.top, std::max<LONG>(1, rect.right - rect.left),
                std::max<LONG>(1, rect.bottom - rect.top));
    setAlignment((style & ES_RIGHT)    ? Qt::AlignRight
                 : (style & ES_CENTER) ? Qt::AlignHCenter
                                       : Qt::AlignLeft);
    setFont(grid->DisplayFont());
    setText(shown);
    show();
    setFocus(Qt::OtherFocusReason);
    // The opening key decides the start. 'A' (65) selects the text and is then fed, so it replaces
    // the contents; 8 puts the caret at the end and is fed, so it removes the last character; 13
    // only puts the caret at the end.
    const InPlaceStart start = InPlaceStartFor(startChar);
    m_exitOnArrows = start.exitOnArrows;
    if (start.selectAll)
        selectAll();
    else
        end(false);
    if (start.feed != 0)
        OnChar(start.feed);
    return true;
}

// The key is stored first because moving the focus runs focusOutEvent inside this call, and that
// reads m_lastKey for the report. The clearFocus is for the case where the grid did not take the
// focus; without it the edit would stay open.
void CInPlaceEditBase::EndWith(UINT key)
{
    m_lastKey = key;
    if (m_grid)
        m_grid->setFocus(Qt::OtherFocusReason);
    if (hasFocus())
        clearFocus();
}

void CInPlaceEditBase::OnChar(UINT ch)
{
    switch (ch)
    {
    case 9:
    case 10:
        EndWith(ch);
        return;
    case 13:
        // OnKeyDown has set the flag for Shift+Enter or keypad Enter in a multi-line editor; the
        // line break is kept as a pilcrow because the line edit holds a single line.
        if (m_lineBreakPending)
        {
            insert(QString(QChar(grid::Pilcrow)));
            AfterChar();
            return;
        }
        EndWith(13);
        return;
    case 27:
        // The starting text must be back before the edit ends, since the report is built from the
        // text shown at that moment.
        RestoreStart();
        EndWith(27);
        return;
    case 8:
        m_exitOnArrows = false;
        backspace();
        AfterChar();
        return;
    default:
        break;
    }
    // Control characters are sorted out before Accepts, so a shortcut such as Ctrl+C works in the
    // numeric modes too, and an unhandled one is dropped without a beep.
    if (ch < 32)
    {
        OnControlChar(ch);
        return;
    }
    if (!Accepts(ch))
    {
        QApplication::beep();
        return;
    }
    // Once something is typed, Left and Right move the caret instead of leaving the cell.
    m_exitOnArrows = false;
    insert(QString(QChar(char16_t(ch))));
    AfterChar();
}

// True means the key is used up. Return gives false even when it sets the line break flag, because
// the character 13 must still reach OnChar, which either inserts the break or ends the edit.
bool CInPlaceEditBase::OnKeyDown(UINT vk, bool shift, bool keypad)
{
    switch (vk)
    {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        EndWith(vk);
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        if (m_exitOnArrows)
        {
            EndWith(vk);
            return true;
        }
        return false;
    case VK_END:
    case VK_HOME:
        m_exitOnArrows = false;
        return false;
    case VK_RETURN:
        if (TakesLineBreaks() && (shift || keypad))
            m_lineBreakPending = true;
        return false;
    default:
        return false;
    }
}

bool CInPlaceEditBase::event(QEvent* event)
{
    // The editor wants all keys: Tab and Shift+Tab end the edit instead of moving the focus.
    if (event->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CInPlaceEditBase::keyPressEvent(QKeyEvent* event)
{
    const UINT vk = VirtualKeyOfQtKey(event->key(), event->modifiers());
    if (event->modifiers() & Qt::AltModifier)
    {
        // Alt+letter stays here while editing: no menu or mnemonic sees it.
        event->accept();
        return;
    }
    // One key can bring several characters, and OnChar can end the edit, whose report runs the
    // grid's handler. The guard and m_ended stop the loop before a finished or deleted editor is
    // touched.
    const QPointer<CInPlaceEditBase> alive(this);
    if (OnKeyDown(vk, event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::KeypadModifier))
        return;
    // These keys are carried out by QLineEdit itself, including selecting with Shift; the
    // characters of other keys go through OnChar.
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END || vk == VK_DELETE)
    {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString characters = CharactersOfKey(*event);
    if (characters.isEmpty())
    {
        // An ignored key event would travel on to the parent, here the grid, which could act on it
        // while the cell is being edited.
        event->accept();
        return;
    }
    for (QChar c : characters)
    {
        if (!alive || m_ended)
            return;
        OnChar(c.unicode());
    }
}

void CInPlaceEditBase::keyReleaseEvent(QKeyEvent* event)
{
    // The flag lasts until Enter is released; left set, it would turn the next plain Enter into a
    // line break instead of ending the edit.
    if (m_lineBreakPending && VirtualKeyOfQtKey(event->key(), event->modifiers()) == VK_RETURN)
    {
        m_lineBreakPending = false;
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

// Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22, X is 24 and Z
// is 26.
bool CInPlaceEditBase::OnControlChar(UINT ch)
{
    switch (ch)
    {
    case 3:
        copy();
        return true;
    case 22:
        paste();
        return true;
    case 24:
        cut();
        return true;
    case 26:
        undo();
        return true;
    default:
        return false;
    }
}

void CInPlaceEditBase::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the editor's own context menu, a menu of the program) takes Qt's focus while it
    // is open and gives it back when it closes: the window system would leave the focus here,
    // so the edit goes on.
    if (m_ended || event->reason() == Qt::PopupFocusReason)
        return;
    // Set before the message goes out, because the grid's handler may move the focus and hide()
    // may do so as well; either would otherwise report a second time.
    m_ended = true;
    if (m_grid && m_grid->IsWindow())
    {
        // The record lives on the stack and SendMessage passes its address, so a receiver must
        // copy what it wants to keep. The extra member carries the ending key, or 0 when the focus
        // was lost without EndWith.
        CGridCtrl::EDITNOTIFY notify;
        notify.hdr.hwndFrom = this;
        notify.hdr.idFrom = m_id;
        notify.hdr.code = UINT(grid::GVN_ENDEDIT);
        notify.item.row = m_row;
        notify.item.col = m_col;
        notify.item.mask = grid::MaskText | grid::MaskExtra;
        notify.item.text = ReportedText();
        notify.item.noText = false;
        notify.item.extra = int(m_lastKey);
        ::SendMessage(m_grid, WM_NOTIFY, WPARAM(m_id), reinterpret_cast<LPARAM>(&notify));
    }
    hide();
    // Deferred because this runs inside the editor's own event handler, often with EndWith and
    // OnChar still on the call stack.
    deleteLater();
}

bool CInPlaceEdit::Create(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                          const QString& text, int mode, bool multiLine, UINT startChar)
{
    // Text, mode and line flag must be set before CreateOver, which may feed the opening character
    // through OnChar and so through Accepts, which reads m_mode.
    m_initialText = grid::CarriageReturnsToPilcrows(text);
    m_mode = mode;
    m_multiLine = multiLine;
    return CreateOver(grid, rect, style, id, row, col, m_initialText, startChar);
}

QString CInPlaceEdit::ReportedText() const
{
    return grid::PilcrowsToCarriageReturns(text());
}

void CInPlaceEdit::RestoreStart()
{
    setText(m_initialText);
}

bool CInPlaceEdit::Accepts(UINT ch) const
{
    const bool digit = ch >= '0' && ch <= '9';
    switch (m_mode)
    {
    case 1:
        return digit || ch == '-' || ch == '+';
    case 2:
        // Codes 43 to 46 are plus, comma, minus and point, so both decimal separators pass.
        return digit || (ch >= 43 && ch <= 46);
    default:
        return true;
    }
}

void CInPlaceEdit::AfterChar()
{
    // The editor grows to the right to show its text and two blanks, up to the grid's edge.
    if (!m_grid)
        return;
    // With a cell from 100 to 160, a text needing 90 pixels and a grid edge at 180, the right end
    // becomes min(190, 180) = 180. The new end is kept in m_editRect, so later characters measure
    // against the grown width, and deleting text does not narrow the editor again.
    const int needed = fontMetrics().horizontalAdvance(text() + QStringLiteral("  "));
    const int width = m_editRect.right - m_editRect.left;
    if (needed <= width)
        return;
    RECT client;
    m_grid->GetClientRect(&client);
    const int right = std::min<int>(m_editRect.left + needed, client.right);
    m_editRect.right = right;
    setGeometry(m_editRect.left, m_editRect.top, right - m_editRect.left, m_editRect.bottom - m_editRect.top);
}

// The clipboard keys are taken over so that pilcrows are translated on the way out and in; the
// rest, such as undo, stays with the base class.
bool CInPlaceEdit::OnControlChar(UINT ch)
{
    switch (ch)
    {
    case 3:
        Copy();
        return true;
    case 22:
        Paste();
        return true;
    case 24:
        Cut();
        return true;
    default:
        return CInPlaceEditBase::OnControlChar(ch);
    }
}

void CInPlaceEdit::Copy()
{
    // The clipboard gets ordinary line ends: "a¶b" is copied as "a", CR, LF, "b".
    QString selected = selectedText();
    selected =
        grid::PilcrowsToCarriageReturns(selected).replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
    QApplication::clipboard()->setText(selected);
}

void CInPlaceEdit::Cut()
{
    // Read before the deletion, which clears the selection; it is -1 when nothing is selected, and
    // then nothing is deleted.
    const int start = selectionStart();
    Copy();
    if (start < 0)
        return;
    // Deleting the selection keeps the edit's undo step.
    del();
    setCursorPosition(start);
}

void CInPlaceEdit::Paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    QString pasted = data->text();
    // Pairs are reduced to one CR before single LFs are converted; the other way round, one line
    // end would become two pilcrows.
    pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    insert(grid::CarriageReturnsToPilcrows(pasted));
    AfterChar();
}

bool CInPlaceDate::Create(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                          const DateValue& date, UINT startChar)
{
    m_start = date;
    return CreateOver(grid, rect, style, id, row, col, FormatLocaleDate(date), startChar);
}

QString CInPlaceDate::ReportedText() const
{
    // A text that is no date goes to the owner as typed, who refuses it; read as "" it would
    // empty the cell's date as if the user had cleared it.
    const DateValue date = ParseLocaleDate(text());
    if (date.status != StatusValid && !text().trimmed().isEmpty())
        return text();
    return FormatLocaleDate(date);
}

void CInPlaceDate::RestoreStart()
{
    setText(FormatLocaleDate(m_start));
}

bool CInPlaceCurrency::Create(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                              const CurrencyValue& amount, UINT startChar)
{
    m_start = amount;
    return CreateOver(grid, rect, style, id, row, col, FormatCurrencyValue(amount), startChar);
}

QString CInPlaceCurrency::ReportedText() const
{
    CurrencyValue amount = ParseCurrency(text());
    if (amount.status == StatusInvalid)
        amount = CurrencyValue{};
    return FormatCurrencyValue(amount);
}

// Only the text is put back. The report after Escape parses and formats this text again, as it
// would a typed one.
void CInPlaceCurrency::RestoreStart()
{
    setText(FormatCurrencyValue(m_start));
}
