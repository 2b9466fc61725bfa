#include "shared/shell/SplashWnd.h"

#include "shared/shell/SplashText.h"
#include "shared/window/MemDC.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <optional>

namespace
{
constexpr UINT_PTR kCloseTimer = 1;

// A QPointer turns null by itself when the window object is deleted, so a check of it also covers
// a window that went away with its parent.
QPointer<CSplashWnd> g_current;
bool g_timerExpired = false;
bool g_loopRunning = false;
// No value means the default is still to be made; a null image counts as a value and keeps the
// window from being shown.
std::optional<QImage> g_picture;

// The program's picture: a deep blue field with a lighter band, the lines are drawn over it.
QImage DefaultPicture()
{
    return CSplashWnd::MakePicture(QStringLiteral("Plenwick"), QColor(24, 52, 104), QColor(8, 20, 48),
                                   QColor(96, 150, 220), QColor(236, 242, 250));
}

bool IsButtonOrKeyDown(QEvent::Type type)
{
    switch (type)
    {
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a double click under its own type, so it has to be listed
    // beside the plain press.
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

// Watches the application's events while a window exists.
class SplashFilter : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return CSplashWnd::FilterAppEvent(watched, event);
    }
};

SplashFilter& Filter()
{
    static SplashFilter filter;
    return filter;
}

const QString& SplashClass()
{
    // The lambda runs on the first call only, so the class is registered once, before CreateEx
    // uses its name.
    static const QString name = []
    {
        const QString className = QStringLiteral("PlenwickSplash");
        WNDCLASS wc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = className;
        AfxRegisterClass(&wc);
        return className;
    }();
    return name;
}
} // namespace

CSplashWnd::CSplashWnd(const QImage& picture) : m_picture(picture) {}

CSplashWnd::~CSplashWnd() = default;

CSplashWnd* CSplashWnd::Current()
{
    return g_current.data();
}

QImage CSplashWnd::MakePicture(const QString& name, const QColor& top, const QColor& bottom,
                               const QColor& band, const QColor& text)
{
    QImage image(480, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 96, image.width(), 6), band);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRect(0, 24, image.width(), 64), Qt::AlignCenter, name);
    return image;
}

void CSplashWnd::SetPicture(const QImage& picture)
{
    g_picture = picture;
}

QImage CSplashWnd::Picture()
{
    if (!g_picture)
        g_picture = DefaultPicture();
    return *g_picture;
}

void CSplashWnd::ShowSplashScreen(bool, QWidget* parent)
{
    if (g_current)
        return;
    const QImage picture = Picture();
    if (picture.isNull())
        return;
    auto* window = new CSplashWnd(picture);
    if (!window->CreateEx(0, SplashClass(), ProgramVersionBlock().productName, WS_POPUP,
                          RECT{0, 0, picture.width(), picture.height()}, parent, 0))
    {
        delete window;
        return;
    }
    window->setWindowTitle(ProgramVersionBlock().productName);
    QRect area;
    if (parent)
        area = parent->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Half the picture's size is taken off the centre to get the top left corner: 480 x 300 around
    // (960, 540) starts at (720, 390).
    if (area.isValid())
        window->move(area.center() - QPoint(picture.width() / 2, picture.height() / 2));
    g_current = window;
    window->ShowWindow(SW_SHOW);
    window->Invalidate();
    window->UpdateWindow();
    // A mark left by an earlier window's timer would make RunModalLoop close this one at once.
    g_timerExpired = false;
    g_loopRunning = false;
    if (qApp)
        qApp->installEventFilter(&Filter());
}

void CSplashWnd::StartCloseTimer()
{
    if (!g_current)
        return;
    g_current->Invalidate();
    g_current->UpdateWindow();
    // Dropping a running timer first means that a second call starts the full delay again.
    g_current->KillTimer(kCloseTimer);
    g_current->SetTimer(kCloseTimer, CloseDelayMs);
}

void CSplashWnd::OnTimer(UINT_PTR id)
{
    if (id != kCloseTimer)
        return;
    if (g_loopRunning)
        HideSplashScreen();
    else
        g_timerExpired = true;
}

void CSplashWnd::RunModalLoop()
{
    if (!g_current)
        return;
    if (g_timerExpired)
    {
        HideSplashScreen();
        return;
    }
    g_loopRunning = true;
    // PostNcDestroy clears g_current during one of these dispatches, which ends the loop.
    // WaitForMoreEvents sleeps until something arrives instead of spinning.
    while (g_current)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    g_loopRunning = false;
}

BOOL CSplashWnd::PreTranslateAppMessage(const MSG* msg)
{
    if (!g_current || !msg)
        return FALSE;
    switch (msg->message)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        HideSplashScreen();
        // The flag is still set here when the press came through RunModalLoop, which resets it
        // only after its dispatch has returned.
        return g_loopRunning ? FALSE : TRUE;
    default:
        return FALSE;
    }
}

bool CSplashWnd::FilterAppEvent(QObject*, QEvent* event)
{
    if (!g_current || !IsButtonOrKeyDown(event->type()))
        return false;
    HideSplashScreen();
    return !g_loopRunning;
}

void CSplashWnd::HideSplashScreen()
{
    if (CSplashWnd* window = g_current.data())
        window->DestroyWindow();
}

void CSplashWnd::PostNcDestroy()
{
    // Clearing g_current now, ahead of the deferred deletion, lets a new window be shown while
    // this object still waits to be deleted.
    if (g_current == this)
    {
        g_current = nullptr;
        if (qApp)
            qApp->removeEventFilter(&Filter());
    }
    // The press that closed the window may still be on its way to it.
    deleteLater();
}

void CSplashWnd::OnPaint()
{
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    CMemDC dc(&paint, client);
    dc.DrawImage(0, 0, m_picture);

    const VersionBlock& block = ProgramVersionBlock();
    const LONG units = GetDialogBaseUnits();
    const SplashLayout layout =
        ComputeSplashLayout(client.right, client.bottom, LOWORD(units), HIWORD(units));
    CFont headlineFont;
    headlineFont.CreateFont(layout.headlineHeight, 0, 0, 0, 700, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                            0, 0, QStringLiteral("HELV"));
    CFont copyrightFont;
    copyrightFont.CreateFont(layout.copyrightHeight, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             0, 0, QStringLiteral("HELV"));
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    constexpr UINT format = DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX;
    CFont* old = dc.SelectObject(&headlineFont);
    RECT headline = layout.headline;
    dc.DrawText(SplashHeadline(block), &headline, format);
    dc.SelectObject(&copyrightFont);
    RECT copyright = layout.copyright;
    dc.DrawText(block.legalCopyright, &copyright, format);
    // The earlier font goes back in before the two local fonts are destroyed, so the context is
    // not left holding one of them.
    dc.SelectObject(old);
    dc.Flush();
}
