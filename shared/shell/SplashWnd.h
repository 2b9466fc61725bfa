// CSplashWnd: the borderless picture window shown while the program starts (it closes 3000 ms
// after the main window exists, or earlier on a click or key) and as the about window (it
// closes on a click or key). The product's version headline and copyright are drawn over the
// picture. At most one exists.
//
// Entry points for the application object: ShowSplashScreen(true, nullptr) early in start-up,
// StartCloseTimer and RunModalLoop once the main window is created (and before it is shown);
// for the about command ShowSplashScreen(false, mainWindow). While a window exists a filter on
// the application takes the first button or key press: it closes the window and the press is
// eaten (during RunModalLoop it goes on as usual after closing the window). The application's
// own filter may call FilterAppEvent or PreTranslateAppMessage instead, in its order.
#pragma once

#include "shared/window/Wnd.h"

#include <QColor>
#include <QImage>
#include <QString>

class QEvent;

class CSplashWnd : public Wnd
{
public:
    /// The close timer's delay at start-up.
    static constexpr UINT CloseDelayMs = 3000;

    /// Shows the window when none exists; owned by (and centred on) `parent` when one is given,
    /// else centred on the screen. Nothing is shown when the picture is missing.
    static void ShowSplashScreen(bool startup, QWidget* parent);
    /// The start-up window closes CloseDelayMs from now.
    static void StartCloseTimer();
    /// Dispatches events until the window is gone; at once when it does not exist or its time
    /// has already passed.
    static void RunModalLoop();
    /// While a window exists: a button or key press closes it and is eaten (TRUE); while
    /// RunModalLoop runs it closes the window and goes on (FALSE).
    static BOOL PreTranslateAppMessage(const MSG* msg);
    /// The same for a Qt event.
    static bool FilterAppEvent(QObject* receiver, QEvent* event);
    /// Closes the window; its object goes with it.
    static void HideSplashScreen();
    /// The window shown now, or null.
    static CSplashWnd* Current();

    /// The picture (the program's own by default); a null picture shows no window (tests).
    static void SetPicture(const QImage& picture);
    static QImage Picture();
    /// A program's start-up picture, 480 x 300: a field shading from `top` to `bottom` with a
    /// band of `band` below the program's `name`, written in `text`.
    static QImage MakePicture(const QString& name, const QColor& top, const QColor& bottom,
                              const QColor& band, const QColor& text);

protected:
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void PostNcDestroy() override;

private:
    explicit CSplashWnd(const QImage& picture);
    ~CSplashWnd() override;

    QImage m_picture;
};
