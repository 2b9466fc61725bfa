// Printing the grid: the print metrics, the page count, and each page's header, headings,
// rows and footer, on any painter (a printer, a PDF file or an image).
#include "shared/controls/GridCtrl.h"
#include "shared/controls/GridFonts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace
{

// OnBeginPrinting derives the character width and height from this sample. The page margins,
// header and footer are built from those two numbers, so changing the text changes the page
// layout.
const char* const MeasureText = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";

} // namespace

// Sets the print font and the page measures that OnPrint and its helpers read, so it must run
// before the first page. With no painter, or no rows beyond the fixed ones, it returns early and
// leaves info untouched.
void CGridCtrl::OnBeginPrinting(QPainter* painter, SIZE pageSize, PrintInfo& info)
{
    if (!painter || GetRowCount(true) <= m_fixedRows)
        return;
    m_printFont = QFont(QStringLiteral("Times New Roman"));
    m_printFont.setPixelSize(9);
    m_printFont.setWeight(QFont::Normal);
    CDC dc(painter);
    LOGFONT logFont = LogFontOf(m_printFont);
    logFont.lfHeight = -9;
    CFont font;
    font.CreateFontIndirect(&logFont);
    CFont* old = dc.SelectObject(&font);
    const SIZE extent = dc.GetTextExtent(QString::fromLatin1(MeasureText));
    m_charHeight = extent.cy;
    m_charWidth = extent.cx / 52;
    m_pageSize = pageSize;
    // The page is as wide as the whole grid plus four character widths on each side, so the
    // columns fit on one page and are scaled with it.
    m_paperWidth = GetVirtualWidth() + 8 * m_charWidth;
    // The height keeps the shape of the real page: a paper width of 1000 on a 2000 by 3000 page
    // gives 1500. The product is taken in 64 bits so it cannot overflow, and the lower limit of 1
    // avoids a division by zero.
    m_paperHeight = int((long long)m_paperWidth * pageSize.cy / std::max<LONG>(1, pageSize.cx));
    // The six character heights are two for the header, one for the gap below it, two for the
    // footer and one left above it. With a height of 10 and fixed rows of 20, a paper height of
    // 1500 leaves 1420 for rows.
    m_pageBodyHeight = m_paperHeight - 6 * m_charHeight - GetFixedRowHeight();
    info.maxPage = CountPrintPages(m_pageBodyHeight);
    info.previewPages = 1;
    dc.SelectObject(old);
}

// Draws one page, info.currentPage, in the units set by OnBeginPrinting. The origin is moved
// before each part, so header, headings, rows and footer each draw from their own y of 0.
void CGridCtrl::OnPrint(QPainter* painter, SIZE pageSize, PrintInfo& info)
{
    if (!painter)
        return;
    CDC dc(painter);
    LOGFONT logFont = LogFontOf(m_printFont);
    logFont.lfHeight = -9;
    CFont font;
    font.CreateFontIndirect(&logFont);
    CFont* old = dc.SelectObject(&font);
    // The mode has to come first, because the extents below are ignored in the fixed mapping
    // modes. They stretch the computed paper size over the real page.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(m_paperWidth, m_paperHeight);
    dc.SetViewportExt(pageSize.cx, pageSize.cy);
    // A negative origin moves the drawing right, which makes the left margin of four character
    // widths.
    dc.SetWindowOrg(-4 * m_charWidth, 0);
    info.drawRect = {0, 0, m_paperWidth - 8 * m_charWidth, 2 * m_charHeight};
    PrintHeader(&dc, info);
    dc.OffsetWindowOrg(0, -2 * m_charHeight);
    dc.OffsetWindowOrg(0, -m_charHeight);
    info.drawRect.bottom = GetFixedRowHeight();
    PrintColumnHeadings(&dc, info);
    dc.OffsetWindowOrg(0, -GetFixedRowHeight());
    PrintRows(&dc, info);
    info.drawRect.bottom = 2 * m_charHeight;
    // The footer is placed from the foot of the paper and not after the rows, so a short last page
    // has it at the same height. With a paper height of 1500 and a character height of 10, it
    // starts at 1480.
    dc.SetWindowOrg(-4 * m_charWidth, 2 * m_charHeight - m_paperHeight);
    PrintFooter(&dc, info);
    dc.SetWindowOrg(0, 0);
    dc.SelectObject(old);
}

// Prints rows from the first one of the page until the next would pass m_pageBodyHeight. The page
// count was made with the same height, and the two must agree or rows would be lost or repeated.
void CGridCtrl::PrintRows(CDC* dc, PrintInfo& info)
{
    const int first = FirstRowOfPage(info.currentPage, m_pageBodyHeight);
    if (first >= GetRowCount(true))
        return;
    const bool vLines = GridLines == 2 || GridLines == 3;
    const bool hLines = GridLines == 1 || GridLines == 3;
    // While this is set, DrawCell leaves out fills, focus frame and highlight. It is set after the
    // early return above and must be cleared at the end, or the screen would be drawn that way
    // too.
    m_printing = true;
    int top = 0;
    for (int row = first; row < GetRowCount(true); ++row)
    {
        const int height = GetRowHeight(row);
        if (top + height > m_pageBodyHeight)
            break;
        int right = -1;
        for (int col = 0; col < GetColumnCount(); ++col)
        {
            const int width = GetColumnWidth(col);
            // Here right is the last pixel of the previous column, hence the start at -1. With
            // both kinds of line, a first cell 20 wide and 18 high gets 0,0 to 19,18. The line at
            // y 18 is also the next row's top and survives because printing fills nothing.
            RECT rect{right + 1, top, right + width + (vLines ? 0 : 1), top + height + (hLines ? 0 : 1)};
            DrawCell(dc, row, col, rect, FALSE);
            if (hLines)
            {
                // After the first column the line starts one unit further left, to cover the pixel
                // that the previous LineTo left out.
                dc->MoveTo(col == 0 ? rect.left : rect.left - 1, rect.bottom);
                dc->LineTo(rect.right, rect.bottom);
                if (row == 0)
                {
                    dc->MoveTo(rect.left, rect.top);
                    dc->LineTo(rect.right, rect.top);
                }
            }
            if (vLines)
            {
                // Rows after the first on the page start one unit higher, for the same reason.
                dc->MoveTo(rect.right, row == first ? rect.top : rect.top - 1);
                dc->LineTo(rect.right, rect.bottom);
                if (col == 0)
                {
                    dc->MoveTo(rect.left, rect.top);
                    dc->LineTo(rect.left, rect.bottom);
                }
            }
            right += width;
        }
        top += height;
    }
    m_printing = false;
}

// Drops the font, so another print has to start with OnBeginPrinting again.
void CGridCtrl::OnEndPrinting(QPainter*, PrintInfo&)
{
    m_printFont = QFont();
}

void CGridCtrl::PrintHeader(CDC* dc, PrintInfo& info)
{
    LOGFONT logFont = LogFontOf(m_printFont);
    logFont.lfHeight = -9;
    logFont.lfWeight = FW_BOLD;
    CFont bold;
    bold.CreateFontIndirect(&logFont);
    CFont* old = dc->SelectObject(&bold);
    const int mode = dc->SetBkMode(TRANSPARENT);
    RECT rect = info.drawRect;
    // The title goes on the right and falls back to the application name when none is set.
    const QString title = m_printTitle.isEmpty() ? QCoreApplication::applicationName() : m_printTitle;
    dc->DrawText(title, &rect, ::DT_RIGHT | ::DT_VCENTER | ::DT_SINGLELINE | ::DT_NOPREFIX);
    QString caption;
    // The caption is the title of the nearest parent that has one, and stays empty if none does.
    for (QWidget* w = GetParent(); w && caption.isEmpty(); w = w->parentWidget())
        caption = w->windowTitle();
    rect = info.drawRect;
    dc->DrawText(caption, &rect, ::DT_CENTER | ::DT_VCENTER | ::DT_SINGLELINE | ::DT_NOPREFIX);
    CPen black(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&black);
    dc->MoveTo(info.drawRect.left, info.drawRect.bottom);
    dc->LineTo(info.drawRect.right, info.drawRect.bottom);
    dc->SelectObject(oldPen);
    dc->SetBkMode(mode);
    dc->SelectObject(old);
}

// Repeats the fixed rows over all columns at the top of each page. Rectangles hold last pixels, as
// DrawFixedCell needs: a first row 20 high runs from 0 to 19 and the next starts at 20. Grid lines
// go on those last pixels, over the cell edges.
void CGridCtrl::PrintColumnHeadings(CDC* dc, PrintInfo&)
{
    const bool vLines = GridLines == 2 || GridLines == 3;
    const bool hLines = GridLines == 1 || GridLines == 3;
    m_printing = true;
    int bottom = -1;
    for (int row = 0; row < m_fixedRows; ++row)
    {
        const int height = GetRowHeight(row);
        int right = -1;
        for (int col = 0; col < GetColumnCount(); ++col)
        {
            const int width = GetColumnWidth(col);
            RECT rect{right + 1, bottom + 1, right + width, bottom + height};
            DrawFixedCell(dc, row, col, rect, FALSE);
            if (hLines)
            {
                dc->MoveTo(col == 0 ? rect.left : rect.left - 1, rect.bottom);
                dc->LineTo(rect.right, rect.bottom);
                if (row == 0)
                {
                    dc->MoveTo(rect.left, rect.top);
                    dc->LineTo(rect.right, rect.top);
                }
            }
            if (vLines)
            {
                dc->MoveTo(rect.right, row == 0 ? rect.top : rect.top - 1);
                dc->LineTo(rect.right, rect.bottom);
                if (col == 0)
                {
                    dc->MoveTo(rect.left, rect.top);
                    dc->LineTo(rect.left, rect.bottom);
                }
            }
            right += width;
        }
        bottom += height;
    }
    m_printing = false;
}

void CGridCtrl::PrintFooter(CDC* dc, PrintInfo& info)
{
    CPen black(PS_SOLID, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&black);
    dc->MoveTo(info.drawRect.left, info.drawRect.top);
    dc->LineTo(info.drawRect.right, info.drawRect.top);
    dc->SelectObject(oldPen);
    LOGFONT logFont = LogFontOf(m_printFont);
    logFont.lfHeight = -9;
    logFont.lfWeight = FW_BOLD;
    CFont bold;
    bold.CreateFontIndirect(&logFont);
    CFont* old = dc->SelectObject(&bold);
    const int mode = dc->SetBkMode(TRANSPARENT);
    RECT rect = info.drawRect;
    // The text moves half a character height down, away from the line above it. This takes its
    // rectangle past the footer area, and DT_NOCLIP keeps the text from being cut there.
    rect.top += m_charHeight / 2;
    rect.bottom += m_charHeight / 2;
    const QString page = PageText(info.currentPage, info.maxPage);
    dc->DrawText(page, &rect, ::DT_LEFT | ::DT_VCENTER | ::DT_SINGLELINE | ::DT_NOPREFIX | ::DT_NOCLIP);
    // The time is read for each page, so the pages of a long print can show different minutes.
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    dc->DrawText(now, &rect, ::DT_RIGHT | ::DT_VCENTER | ::DT_SINGLELINE | ::DT_NOPREFIX | ::DT_NOCLIP);
    dc->SetBkMode(mode);
    dc->SelectObject(old);
}

QString CGridCtrl::PageText(int page, int pages)
{
    return QString::asprintf("Page %d of %d", page, pages);
}

// Runs a whole print cycle for one page and reports the page count through pages if that is not
// null. A page past the end gives a blank white image.
QImage CGridCtrl::PrintPageToImage(int page, SIZE pageSize, int* pages)
{
    QImage image(pageSize.cx, pageSize.cy, QImage::Format_RGB32);
    // A new QImage has undefined content, so it has to be filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    PrintInfo info;
    OnBeginPrinting(&painter, pageSize, info);
    if (pages)
        *pages = info.maxPage;
    if (info.maxPage > 0 && page <= info.maxPage)
    {
        info.currentPage = page;
        OnPrint(&painter, pageSize, info);
    }
    OnEndPrinting(&painter, info);
    return image;
}

int CGridCtrl::PrintToPdf(const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    // An end page of 0 means up to the last page.
    return PrintPages(writer, 1, 0, nullptr);
}

int CGridCtrl::Print(QPrinter& printer)
{
    // A from page of 0 means that no range was set. If the end lies before the start, just the
    // start page is printed: from 3 to 0 becomes 3 to 3.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        return PrintPages(printer, printer.fromPage(), std::max(printer.fromPage(), printer.toPage()),
                          &printer);
    return PrintPages(printer, 1, 0, &printer);
}

// Returns the number of pages printed, or 0 if painting cannot start on the device. The range is
// cut to the pages that exist: 3 to 9 of a 5 page grid prints 3, 4 and 5 and returns 3.
int CGridCtrl::PrintPages(QPagedPaintDevice& device, int from, int to, QPrinter* printer)
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const SIZE pageSize{device.width(), device.height()};
    PrintInfo info;
    OnBeginPrinting(&painter, pageSize, info);
    const int first = std::max(1, from);
    const int last = to > 0 ? std::min(to, info.maxPage) : info.maxPage;
    for (int page = first; page <= last; ++page)
    {
        // The device starts with its first page open, so asking for a new one there would put out
        // a blank sheet.
        if (page > first)
            device.newPage();
        info.currentPage = page;
        OnPrint(&painter, pageSize, info);
    }
    OnEndPrinting(&painter, info);
    // With nothing to print, for example from page 7 of 5, the job is aborted before the painter
    // ends, so that no empty page is sent.
    if (first > last && printer)
        printer->abort();
    painter.end();
    return std::max(0, last - first + 1);
}
