// System information from Qt, the classic table of the tests, and the global in force.
#include "shared/window/SystemInfo.h"

#include "shared/window/Wnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace
{
std::optional<SystemInfoValues>& Installed()
{
    static std::optional<SystemInfoValues> values;
    return values;
}

void FillClassicMetrics(SystemInfoValues& v, int screenWidth, int screenHeight, int scrollBar)
{
    auto& m = v.metrics;
    m[SM_CXSCREEN] = screenWidth;
    m[SM_CYSCREEN] = screenHeight;
    m[SM_CXVSCROLL] = scrollBar;
    m[SM_CYHSCROLL] = scrollBar;
    m[SM_CYVSCROLL] = scrollBar;
    m[SM_CXHSCROLL] = scrollBar;
    m[SM_CYVTHUMB] = scrollBar;
    m[SM_CXHTHUMB] = scrollBar;
    m[SM_CYCAPTION] = 19;
    m[SM_CXBORDER] = 1;
    m[SM_CYBORDER] = 1;
    m[SM_CXDLGFRAME] = 3;
    m[SM_CYDLGFRAME] = 3;
    m[SM_CXFRAME] = 4;
    m[SM_CYFRAME] = 4;
    m[SM_CXEDGE] = 2;
    m[SM_CYEDGE] = 2;
    m[SM_CXICON] = 32;
    m[SM_CYICON] = 32;
    m[SM_CXCURSOR] = 32;
    m[SM_CYCURSOR] = 32;
    m[SM_CYMENU] = 19;
    m[SM_CXSMICON] = 16;
    m[SM_CYSMICON] = 16;
    m[SM_CXDOUBLECLK] = 4;
    m[SM_CYDOUBLECLK] = 4;
    m[SM_CXDRAG] = 4;
    m[SM_CYDRAG] = 4;
    m[SM_CXVIRTUALSCREEN] = screenWidth;
    m[SM_CYVIRTUALSCREEN] = screenHeight;
    m[SM_CMONITORS] = 1;
}

void FillClassicColours(SystemInfoValues& v)
{
    auto& c = v.colours;
    c[COLOR_SCROLLBAR] = RGB(192, 192, 192);
    c[COLOR_BACKGROUND] = RGB(0, 128, 128);
    c[COLOR_ACTIVECAPTION] = RGB(0, 0, 128);
    c[COLOR_INACTIVECAPTION] = RGB(128, 128, 128);
    c[COLOR_MENU] = RGB(192, 192, 192);
    c[COLOR_WINDOW] = RGB(255, 255, 255);
    c[COLOR_WINDOWFRAME] = RGB(0, 0, 0);
    c[COLOR_MENUTEXT] = RGB(0, 0, 0);
    c[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    c[COLOR_CAPTIONTEXT] = RGB(255, 255, 255);
    c[COLOR_ACTIVEBORDER] = RGB(192, 192, 192);
    c[COLOR_INACTIVEBORDER] = RGB(192, 192, 192);
    c[COLOR_APPWORKSPACE] = RGB(128, 128, 128);
    c[COLOR_HIGHLIGHT] = RGB(0, 0, 128);
    c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNFACE] = RGB(192, 192, 192);
    c[COLOR_BTNSHADOW] = RGB(128, 128, 128);
    c[COLOR_GRAYTEXT] = RGB(128, 128, 128);
    c[COLOR_BTNTEXT] = RGB(0, 0, 0);
    c[COLOR_INACTIVECAPTIONTEXT] = RGB(192, 192, 192);
    c[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
    c[COLOR_3DDKSHADOW] = RGB(0, 0, 0);
    c[COLOR_3DLIGHT] = RGB(223, 223, 223);
    c[COLOR_INFOTEXT] = RGB(0, 0, 0);
    c[COLOR_INFOBK] = RGB(255, 255, 225);
    c[25] = RGB(192, 192, 192);
    c[COLOR_HOTLIGHT] = RGB(0, 0, 255);
    c[COLOR_GRADIENTACTIVECAPTION] = RGB(16, 132, 208);
    c[COLOR_GRADIENTINACTIVECAPTION] = RGB(181, 181, 181);
    c[COLOR_MENUHILIGHT] = RGB(0, 0, 128);
    c[COLOR_MENUBAR] = RGB(192, 192, 192);
}

COLORREF Ref(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}
} // namespace

SystemInfoValues ClassicSystemInfo()
{
    SystemInfoValues v;
    FillClassicMetrics(v, 1024, 768, 17);
    FillClassicColours(v);
    v.dialogBaseUnits = LONG(MAKELONG(6, 13));
    v.workArea = RECT{0, 0, 1024, 738};
    v.wheelScrollLines = 3;
    v.doubleClickTime = 500;
    v.guiFont.lfHeight = -11;
    v.guiFont.lfFaceName = QStringLiteral("MS Shell Dlg 2");
    return v;
}

SystemInfoValues QtSystemInfo()
{
    SystemInfoValues v = ClassicSystemInfo();
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui)
        return v;
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QRect available = screen ? screen->availableGeometry() : geometry;
    QRect virtualGeometry = screen ? screen->virtualGeometry() : geometry;
    int scrollBar = 17;
    if (qobject_cast<QApplication*>(gui) && QApplication::style())
        scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    FillClassicMetrics(v, geometry.width(), geometry.height(), scrollBar);
    v.metrics[SM_CXVIRTUALSCREEN] = virtualGeometry.width();
    v.metrics[SM_CYVIRTUALSCREEN] = virtualGeometry.height();
    v.metrics[SM_CMONITORS] = int(QGuiApplication::screens().size());
    v.workArea = RectOf(available);
    if (qobject_cast<QApplication*>(gui))
    {
        v.wheelScrollLines = UINT(QApplication::wheelScrollLines());
        v.doubleClickTime = UINT(QApplication::doubleClickInterval());
    }
    QPalette p = QGuiApplication::palette();
    auto& c = v.colours;
    c[COLOR_WINDOW] = Ref(p.color(QPalette::Active, QPalette::Base));
    c[COLOR_WINDOWTEXT] = Ref(p.color(QPalette::Active, QPalette::Text));
    c[COLOR_BTNFACE] = Ref(p.color(QPalette::Active, QPalette::Button));
    c[COLOR_BTNTEXT] = Ref(p.color(QPalette::Active, QPalette::ButtonText));
    c[COLOR_BTNSHADOW] = Ref(p.color(QPalette::Active, QPalette::Mid));
    c[COLOR_BTNHIGHLIGHT] = Ref(p.color(QPalette::Active, QPalette::Light));
    c[COLOR_3DDKSHADOW] = Ref(p.color(QPalette::Active, QPalette::Shadow));
    c[COLOR_3DLIGHT] = Ref(p.color(QPalette::Active, QPalette::Midlight));
    c[COLOR_HIGHLIGHT] = Ref(p.color(QPalette::Active, QPalette::Highlight));
    c[COLOR_HIGHLIGHTTEXT] = Ref(p.color(QPalette::Active, QPalette::HighlightedText));
    c[COLOR_GRAYTEXT] = Ref(p.color(QPalette::Disabled, QPalette::Text));
    c[COLOR_INFOBK] = Ref(p.color(QPalette::Active, QPalette::ToolTipBase));
    c[COLOR_INFOTEXT] = Ref(p.color(QPalette::Active, QPalette::ToolTipText));
    c[COLOR_SCROLLBAR] = c[COLOR_BTNFACE];
    c[COLOR_MENU] = c[COLOR_BTNFACE];
    c[COLOR_MENUTEXT] = c[COLOR_BTNTEXT];
    c[COLOR_MENUBAR] = c[COLOR_BTNFACE];
    c[COLOR_MENUHILIGHT] = c[COLOR_HIGHLIGHT];
    c[COLOR_HOTLIGHT] = Ref(p.color(QPalette::Active, QPalette::Link));
    // Dialog base units: the average width of the letters and the height of the dialog font.
    QFontMetrics fm(QFontFromLogFont(v.guiFont));
    int average =
        (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 +
         1) /
        2;
    v.dialogBaseUnits = LONG(MAKELONG(WORD(average), WORD(fm.height())));
    return v;
}

const SystemInfoValues& CurrentSystemInfo()
{
    auto& installed = Installed();
    if (!installed)
        installed = QtSystemInfo();
    return *installed;
}

void SetSystemInfo(const SystemInfoValues& values)
{
    Installed() = values;
}

int GetSystemMetrics(int index)
{
    if (index < 0 || index >= kSystemMetricCount)
        return 0;
    return CurrentSystemInfo().metrics[size_t(index)];
}

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= kSysColorCount)
        return 0;
    return CurrentSystemInfo().colours[size_t(index)];
}

CBrush* GetSysColorBrush(int index)
{
    static std::map<int, std::unique_ptr<CBrush>> brushes;
    auto& brush = brushes[index];
    if (!brush)
        brush = std::make_unique<CBrush>();
    brush->CreateSolidBrush(GetSysColor(index));
    return brush.get();
}

LONG GetDialogBaseUnits()
{
    return CurrentSystemInfo().dialogBaseUnits;
}

UINT GetDoubleClickTime()
{
    return CurrentSystemInfo().doubleClickTime;
}

BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT)
{
    if (!value)
        return FALSE;
    switch (action)
    {
    case SPI_GETWORKAREA:
        *static_cast<RECT*>(value) = CurrentSystemInfo().workArea;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        *static_cast<UINT*>(value) = CurrentSystemInfo().wheelScrollLines;
        return TRUE;
    default:
        return FALSE;
    }
}

void BroadcastSysColorChange()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* wnd = dynamic_cast<Wnd*>(w))
            wnd->SendMessage(WM_SYSCOLORCHANGE);
}
