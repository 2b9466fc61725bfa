/*
 * Shows the program-wide match filter as four radio buttons. A click stores the mode and fires a
 * MatchFilterEvent through the document. The bar listens to the document as well, and on that
 * event it reads the stored mode again and resets its check marks, so connected bars stay in step.
 */
#include "plenwick/match/MatchFilterDlg.h"

#include "plenwick/document/TheDocument.h"
#include "plenwick/match/MatchEvents.h"
#include "shared/foundation/ErrorReporting.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QResizeEvent>

namespace
{
int g_filterMode = 0;
}

int MatchFilterMode()
{
    return g_filterMode;
}

void SetMatchFilterMode(int mode)
{
    // Stores without announcing; a caller has to fire MatchFilterEvent afterwards, as Choose does.
    g_filterMode = mode;
}

CMatchFilterDlg::CMatchFilterDlg(CTheDocument& document) : m_document(document)
{
    setObjectName(QStringLiteral("dialog849"));
}

CMatchFilterDlg::~CMatchFilterDlg() = default;

bool CMatchFilterDlg::Create(QWidget* parent)
{
    setParent(parent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 3);
    const char* texts[4] = {"all", "matched", "unmatched", "no primary"};
    // The loop index is the mode itself, so the order of the texts must match the mode numbers.
    for (int mode = 0; mode < 4; ++mode)
    {
        auto* button = new QRadioButton(QString::fromLatin1(texts[mode]), this);
        button->setObjectName(QStringLiteral("button%1").arg(4295 + mode));
        // Not automatic: the check marks follow the program-wide mode alone.
        button->setAutoExclusive(false);
        // Uses clicked, which setChecked does not emit, so ShowMode cannot set off another Choose.
        connect(button, &QRadioButton::clicked, this, [this, mode] { Choose(mode); });
        layout->addWidget(button);
        m_buttons[mode] = button;
    }
    layout->addStretch(1);
    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("static4294"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_document.Connect(this);
    ShowMode();
    return true;
}

QSize CMatchFilterDlg::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return QSize(hint.width(), std::max(hint.height(), 22));
}

void CMatchFilterDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before Create has made the line.
    if (m_line)
        m_line->setGeometry(0, height() - 1, width(), 1);
}

void CMatchFilterDlg::Choose(int mode)
{
    try
    {
        // Must precede the event, which carries no mode: listeners read it from MatchFilterMode.
        SetMatchFilterMode(mode);
        MatchFilterEvent event;
        m_document.FireEvent(event);
    }
    catch (...)
    {
        ReportCurrentException();
    }
    // Without a listener the buttons still show the mode.
    ShowMode();
}

void CMatchFilterDlg::ShowMode()
{
    for (int mode = 0; mode < 4; ++mode)
    {
        if (m_buttons[mode])
            m_buttons[mode]->setChecked(mode == MatchFilterMode());
    }
}

int CMatchFilterDlg::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const MatchFilterEvent*>(event))
        ShowMode();
    return 0;
}
