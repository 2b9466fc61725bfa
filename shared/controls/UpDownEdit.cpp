/*
 * Turns keys, characters, wheel turns and messages into changes of a number that lives solely in
 * the edit's text. A step or commit parses the text, lets m_range wrap, clamp or refuse the
 * number, and writes the result through SetOwnText. Text from outside enters at SetWindowText,
 * which commits it in turn, so m_validateOnSetText is off while the control writes its own text;
 * otherwise the two paths would call each other. m_entryMode lets a typed sign or an emptied field
 * skip that commit.
 */
#include "shared/controls/UpDownEdit.h"

#include "shared/window/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

CUpDownEdit::CUpDownEdit(QWidget* parent) : QLineEdit(parent) {}

CUpDownEdit::~CUpDownEdit() = default;

QString CUpDownEdit::FormatValue(int value)
{
    return FormatUpDownValue(m_range.minimum, value);
}

int CUpDownEdit::ParseValue(const QString& text)
{
    return ParseUpDownValue(text);
}

void CUpDownEdit::SetLimits(int minimum, int maximum, int step)
{
    m_range.minimum = minimum;
    m_range.maximum = maximum;
    m_range.step = step;
    m_range.rangeOn = true;
}

void CUpDownEdit::ClearLimits(int step)
{
    m_range.rangeOn = false;
    m_range.step = step;
}

void CUpDownEdit::SetWrap(bool wrap)
{
    m_range.wrap = wrap;
}

void CUpDownEdit::SetOwnText(const QString& text)
{
    // Puts the former value back instead of true, because SetWindowText can get here through
    // CommitText with the flag already off.
    const bool validate = m_validateOnSetText;
    m_validateOnSetText = false;
    SetWindowText(text);
    m_validateOnSetText = validate;
}

BOOL CUpDownEdit::ApplyValue64(int64_t value, BOOL clamp)
{
    const std::optional<int> v = m_range.Apply(value, clamp != FALSE);
    if (!v)
        return FALSE;
    const QString shown = FormatValue(*v);
    // setText would move the cursor and clear the undo history, so a text already in the right
    // form is left alone.
    if (shown != text())
        SetOwnText(shown);
    return TRUE;
}

BOOL CUpDownEdit::ApplyValue(int value, BOOL clamp)
{
    return ApplyValue64(value, clamp);
}

void CUpDownEdit::CommitText(BOOL clamp)
{
    ApplyValue(ParseValue(text()), clamp);
}

BOOL CUpDownEdit::StepBy(int count)
{
    // The sum is 64-bit, so a step from near INT_MAX cannot overflow. With limits 1 to 100 and
    // step 5, a step up from 98 gives 103, which is refused without wrap and becomes 3 with it.
    const BOOL done = ApplyValue64(int64_t(ParseValue(text())) + int64_t(count) * m_range.step, FALSE);
    if (done)
        repaint();
    return done;
}

BOOL CUpDownEdit::SetWindowText(const QString& value)
{
    // A lone sign or an empty text parses as 0, so validation would turn it into "0" whenever 0 is
    // in range; these modes return before it.
    switch (m_entryMode)
    {
    case 1:
        setText(QStringLiteral("+"));
        return TRUE;
    case 2:
        setText(QStringLiteral("-"));
        return TRUE;
    case 3:
        setText(QString());
        return TRUE;
    default:
        break;
    }
    setText(value);
    if (m_validateOnSetText)
    {
        m_validateOnSetText = false;
        // Nothing is clamped here: with limits 1 to 100 and no wrap, "250" stays until Enter or
        // loss of focus makes it 100.
        CommitText(FALSE);
        m_validateOnSetText = true;
    }
    return TRUE;
}

LRESULT CUpDownEdit::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_USER)
    {
        SetOwnText(FormatValue(int(lParam)));
        return 0;
    }
    if (message == WM_USER + 1)
        return ParseValue(text());
    // The text set from outside, as dialog data exchange sets it (lParam: the QString).
    if (message == WM_SETTEXT)
        return lParam ? SetWindowText(*reinterpret_cast<const QString*>(lParam)) : FALSE;
    return 0;
}

BOOL CUpDownEdit::OnUpDownKeyDown(UINT vk)
{
    switch (vk)
    {
    case VK_RETURN:
        CommitText(TRUE);
        return TRUE;
    case VK_UP:
        StepBy(+1);
        return TRUE;
    case VK_DOWN:
        StepBy(-1);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CUpDownEdit::OnUpDownChar(UINT ch)
{
    if (ch < 32 || (ch >= '0' && ch <= '9'))
        return FALSE;
    switch (ch)
    {
    case '*':
        StepBy(+1);
        break;
    case '/':
        StepBy(-1);
        break;
    case '+':
    case '-':
        // The limits decide which sign is accepted even with the range off. The sign replaces the
        // whole text and the cursor goes behind it, ready for the digits.
        if (ch == '+' ? m_range.maximum > 0 : m_range.minimum < 0)
        {
            m_entryMode = ch == '+' ? 1 : 2;
            SetWindowText(QString(QChar(ch)));
            setCursorPosition(1);
            m_entryMode = 0;
        }
        break;
    case '.':
        m_entryMode = 3;
        SetWindowText(QString());
        m_entryMode = 0;
        break;
    default:
        break; // every other character is dropped
    }
    return TRUE;
}

void CUpDownEdit::keyPressEvent(QKeyEvent* event)
{
    SetInputState(event->modifiers(), QApplication::mouseButtons());
    const UINT vk = VirtualKeyOfQtKey(event->key(), event->modifiers());
    if (OnUpDownKeyDown(vk))
    {
        event->accept();
        return;
    }
    const QString characters = CharactersOfKey(*event);
    bool own = characters.isEmpty();
    for (QChar c : characters)
        if (!OnUpDownChar(c.unicode()))
            own = true;
    if (own)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

void CUpDownEdit::wheelEvent(QWheelEvent* event)
{
    const short delta = short(event->angleDelta().y());
    StepBy(delta / 120);
    event->accept();
}

void CUpDownEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
}

void CUpDownEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    CommitText(TRUE);
}
