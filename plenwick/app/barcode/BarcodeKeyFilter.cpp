/*
 * Turns one Qt key press into the decoder's two calls, key-down first and then character, and
 * types back what the decoder returns. Presses come through eventFilter after Install or through
 * direct calls of FilterKeyPress; using both would decode a key twice. m_resending marks the
 * filter's own presses so that they pass undecoded.
 */
#include "plenwick/app/barcode/BarcodeKeyFilter.h"

#include "shared/window/Keys.h"
#include "shared/window/Wnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWidget>

BarcodeKeyFilter::BarcodeKeyFilter(CBarcodeDecoder::FireFunction fire, QObject* parent)
    : QObject(parent), m_decoder(std::move(fire), [this](UINT ch, LPARAM lParam) { Resend(ch, lParam); })
{
}

BarcodeKeyFilter::~BarcodeKeyFilter()
{
    // qApp is null when the application object has already gone.
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
}

void BarcodeKeyFilter::Install()
{
    if (!m_installed && qApp)
    {
        qApp->installEventFilter(this);
        m_installed = true;
    }
}

bool BarcodeKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return FilterKeyPress(watched, static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool BarcodeKeyFilter::FilterKeyPress(QObject* receiver, QKeyEvent* event)
{
    if (m_resending || (event->modifiers() & Qt::AltModifier))
        return false;
    // A press the focus widget ignores travels on to its parents: decode it once only.
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* focus = QApplication::focusWidget();
    // Without a focus widget only a press delivered to a window itself counts, so it is still
    // decoded once.
    if (!widget || (focus ? widget != focus : !widget->isWindow()))
        return false;

    const UINT vk = VirtualKeyOfQtKey(event->key(), event->modifiers());
    if (vk != 0 && m_decoder.OnBarcodeKeyDown(vk))
        return true;
    const QString characters = CharactersOfKey(*event);
    // A press that yields no single character passes on and leaves the decoder's state and timer
    // as they are.
    if (characters.size() != 1)
        return false;
    return m_decoder.OnBarcodeChar(characters[0].unicode(), KeyLParam(*event, false));
}

void BarcodeKeyFilter::Resend(UINT ch, LPARAM lParam)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // Without this flag a typed-back "/" would start a new code and be swallowed again. The
    // rollback restores it on every way out.
    const QScopedValueRollback<bool> resending(m_resending, true);
    if (dynamic_cast<MessageTarget*>(focus))
    {
        SendMessage(focus, WM_CHAR, ch, lParam);
    }
    else
    {
        const QString text{QChar(char16_t(ch))};
        QKeyEvent press(QEvent::KeyPress, int(ch), Qt::NoModifier, text);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, int(ch), Qt::NoModifier, text);
        // The press may have moved the focus or destroyed the widget, so the pointer is compared
        // before it is used again.
        if (QApplication::focusWidget() == focus)
            QApplication::sendEvent(focus, &release);
    }
}
