/*
 * Turns clicks on two auto-repeating tool buttons into text changes in a slider edit. The edit's
 * text is the only place the value lives: Step parses it, moves it by one, clamps it and writes
 * the formatted result back. An event filter on the edit carries its enabled and visible state
 * over to the arrows.
 */
#include "plenwick/imaging/dialogs/UpDownButtons.h"

#include "shared/controls/SliderEdit.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CUpDownButtons::CUpDownButtons(wcSliderButton* buddy, int minimum, int maximum, unsigned id, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum)
{
    setObjectName(QStringLiteral("updown%1").arg(id));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto arrow = [&](Qt::ArrowType type, int direction)
    {
        auto* button = new QToolButton(this);
        button->setArrowType(type);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 10);
        column->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, direction] { Step(direction); });
        return button;
    };
    m_up = arrow(Qt::UpArrow, 1);
    m_down = arrow(Qt::DownArrow, -1);
    buddy->ShowDropButton(FALSE);
    buddy->installEventFilter(this);
    setEnabled(buddy->isEnabled());
}

void CUpDownButtons::Step(int direction)
{
    if (!m_buddy->isEnabled())
        return;
    // An empty edit starts at the value nearest to 0.
    const QString text = m_buddy->text();
    // With a range of 20 to 80 an empty edit gives 20, and a step up from 80 stays at 80.
    const int next = text.isEmpty() ? std::clamp(0, m_minimum, m_maximum)
                                    : std::clamp(m_buddy->ParseValue(text) + direction, m_minimum, m_maximum);
    const QString shown = m_buddy->FormatValue(next);
    // At a limit the text is unchanged, so it is not set again.
    if (shown != text)
        m_buddy->SetWindowText(shown);
}

bool CUpDownButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy)
    {
        if (event->type() == QEvent::EnabledChange)
            setEnabled(m_buddy->isEnabled());
        else if (event->type() == QEvent::Hide)
            hide();
        else if (event->type() == QEvent::Show)
            show();
    }
    return QWidget::eventFilter(watched, event);
}
