// CUpDownButtons: the small up and down arrows beside a slider edit ("Show +/- buttons" in the
// options): each click, or each repeat while held, steps the edit's value by one inside the
// range the arrows were given; they are enabled and shown with their edit.
#pragma once

#include <QWidget>

class QToolButton;
class wcSliderButton;

class CUpDownButtons : public QWidget
{
    Q_OBJECT

public:
    /// Arrows for `buddy` (control id `id`) inside minimum..maximum; the edit's own drop button
    /// is switched off.
    CUpDownButtons(wcSliderButton* buddy, int minimum, int maximum, unsigned id, QWidget* parent);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    /// One step up (+1) or down (-1), as a click on an arrow.
    void Step(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    wcSliderButton* m_buddy;
    int m_minimum;
    int m_maximum;
    QToolButton* m_up;
    QToolButton* m_down;
};
