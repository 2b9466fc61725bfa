// CUpDownEdit: a single-line edit for a whole number that the user changes by typing, by the
// Up and Down keys, by "*" and "/" and by the wheel. The value always stands in the field as
// text; the control keeps no value of its own. It can hold the number inside a range (refusing
// steps that would leave it, clamping typed values when they are committed) or wrap round.
#pragma once

#include "shared/controls/UpDownEditValue.h"
#include "shared/window/Wnd.h"

#include <QLineEdit>

class CUpDownEdit : public QLineEdit, public MessageTarget
{
public:
    explicit CUpDownEdit(QWidget* parent = nullptr);
    ~CUpDownEdit() override;

    /// "+%d" when the minimum is below 0 and the value above 0, otherwise "%d" (the minimum
    /// counts whether or not the range is on).
    virtual QString FormatValue(int value);
    /// The number at the start of the text, 0 when there is none.
    virtual int ParseValue(const QString& text);

    /// Range on with these limits and this step; the caller keeps minimum <= maximum.
    void SetLimits(int minimum, int maximum, int step);
    /// Range off with this step; the stored limits stay (and still decide the signs).
    void ClearLimits(int step);
    void SetWrap(bool wrap);
    const UpDownRange& Range() const { return m_range; }

    /// Brings the value into the range and shows it (only when its text differs); FALSE when
    /// the value was refused, and then nothing changes.
    BOOL ApplyValue(int value, BOOL clamp);
    /// ApplyValue(ParseValue(text), clamp).
    void CommitText(BOOL clamp);
    /// Steps the shown value by `count` steps (refused past the ends without wrap).
    BOOL StepBy(int count);

    /// The text set from outside (WM_SETTEXT): a text whose value lies in the range is rewritten
    /// into the control's own form; FALSE only when the text could not be set.
    BOOL SetWindowText(const QString& text);
    QString GetWindowText() const { return text(); }

    /// WM_USER (lParam: a value shown without any range check), WM_USER+1 (the value of the
    /// text, unchecked) and WM_SETTEXT (lParam: the QString, as SetWindowText); other messages
    /// answer 0.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The key and character handling, as the window system delivers them.
    /// TRUE when the key was handled here (Enter, Up, Down); otherwise the edit's own handling.
    virtual BOOL OnUpDownKeyDown(UINT vk);
    /// TRUE when the character was handled or dropped here; FALSE for the edit's own handling
    /// (control characters and digits).
    virtual BOOL OnUpDownChar(UINT ch);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    /// Sets the text without validating it again (the control's own changes).
    void SetOwnText(const QString& text);

private:
    BOOL ApplyValue64(int64_t value, BOOL clamp);

    UpDownRange m_range;
    bool m_validateOnSetText = true;
    int m_entryMode = 0; // 1 "+", 2 "-", 3 emptied
};
