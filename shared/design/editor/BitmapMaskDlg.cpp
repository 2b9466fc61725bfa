/*
 * Lets the user pick a transparency mask for a bitmap, as a clicked colour or as a picture.
 * OnInitDialog has to succeed before the handlers can do anything, which DoModal sees to: it makes
 * m_working, which takes each change for the preview, and m_pickImage, a copy scaled to the
 * display rectangle from which clicks read their colour. The click, file and reset handlers record
 * the latest choice in m_action, with m_maskColour or m_maskBitmap as its value. OnOK replays only
 * that choice on the bitmap passed to the constructor.
 */
#include "shared/design/editor/BitmapMaskDlg.h"

#include "shared/design/editor/EditorLogInternal.h"

#include "shared/foundation/CellLayout.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/DC.h"
#include "shared/window/WinDefs.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// A function-local static is built on first use, so a dialog can be installed even during another
// unit's static initialisation. While it is empty, RunImageMaskDialog falls back to
// ChooseMaskFile.
CBitmapMaskDlg::ImageMaskDialog& MaskDialogRunner()
{
    static CBitmapMaskDlg::ImageMaskDialog dialog;
    return dialog;
}

ComPtr<jvxImage::IBitmap> NewBitmap()
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    if (!bitmap)
        _com_issue_error(E_FAIL);
    return bitmap;
}

// Without the program's mask dialog: a picture file chosen and read as the mask. A file that
// is no picture is refused with a message and the mask stays as it was.
bool ChooseMaskFile(QWidget*, ComPtr<jvxImage::IBitmap>& result)
{
    // Kept for the life of the process, so the next choice starts in the folder of the last chosen
    // file, even if that file would not load.
    static QString folder;
    QString path = folder;
    const QString filter = QStringLiteral("Bitmap Files (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|"
                                          "All Files (*.*)|*.*||");
    if (!GetUiServices().ChooseFile(false, QString(), filter, QString(), path))
        return false;
    folder = QFileInfo(path).absolutePath();
    ComPtr<jvxImage::IBitmap> loaded = NewBitmap();
    // Only S_OK counts: another success code is refused as well. `result` is written after this
    // test, so a failed load leaves the caller's mask alone.
    if (loaded->LoadFile(reinterpret_cast<const OLECHAR*>(path.utf16()), 8) != S_OK)
    {
        GetUiServices().MessageBox(QStringLiteral("Cannot load the mask picture %1.").arg(path),
                                   ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    result = loaded;
    return true;
}

// Restoring in the destructor keeps Qt's stack of override cursors balanced when an engine call
// throws. A copy would pop the stack twice, hence no copying.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// RECT excludes its right and bottom edges, while a QRect built from two points includes the
// second. Without the -1, {0, 0, 300, 220} would become 301 x 221.
QRect ToQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// A mask bitmap given to the element's or the working bitmap; none removes the mask.
void PutMask(jvxImage::IBitmap* target, jvxImage::IBitmap* mask)
{
    if (mask)
        ComCheck(target->SetMask(mask));
    else
        ComCheck(target->RemoveMask());
}
} // namespace

void CBitmapMaskDlg::SetImageMaskDialog(ImageMaskDialog dialog)
{
    MaskDialogRunner() = std::move(dialog);
}

bool CBitmapMaskDlg::RunImageMaskDialog(const ComPtr<jvxImage::IBitmap>& current, QWidget* parent,
                                        ComPtr<jvxImage::IBitmap>& result)
{
    return MaskDialogRunner() ? MaskDialogRunner()(current, parent, result) : ChooseMaskFile(parent, result);
}

CBitmapMaskDlg::CBitmapMaskDlg(jvxImage::IBitmap* bitmap, QWidget* parent) : QDialog(parent), m_bitmap(bitmap)
{
    setWindowTitle(QStringLiteral("Set Bitmap Mask"));
    setObjectName(QString::number(IDD));
    COwnerCtl::RegisterWindowClass();

    auto* hint = new QLabel(QStringLiteral("Click on the bitmap to pick color for transparency mask"), this);
    m_preview = new COwnerCtl(this);
    m_preview->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 220}, this, IDC_PREVIEW);
    m_preview->setFixedSize(300, 220);
    // Names each button by its control id and enters it in m_buttons, where the connections below
    // and Button() look it up.
    const auto button = [this](int id, const char* text)
    {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        m_buttons[id] = b;
        return b;
    };
    auto* side = new QVBoxLayout;
    side->addWidget(button(IDOK, "OK"));
    side->addWidget(button(IDCANCEL, "Cancel"));
    side->addSpacing(12);
    side->addWidget(button(IDC_FROM_FILE, "From &file ..."));
    side->addWidget(button(IDC_RESET, "&Reset"));
    side->addStretch();
    auto* main = new QVBoxLayout;
    main->addWidget(hint);
    main->addWidget(m_preview);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(main);
    layout->addLayout(side);
    m_buttons[IDOK]->setDefault(true);

    connect(m_buttons[IDOK], &QPushButton::clicked, this,
            [this]
            {
                // Qt does not support exceptions leaving a slot, so the handlers report them here.
                // A failure in OnOK comes before accept(), so the dialog stays open.
                try
                {
                    OnOK();
                }
                catch (...)
                {
                    ReportCurrentException();
                }
            });
    connect(m_buttons[IDCANCEL], &QPushButton::clicked, this, &QDialog::reject);
    connect(m_buttons[IDC_FROM_FILE], &QPushButton::clicked, this,
            [this]
            {
                try
                {
                    OnFromFile();
                }
                catch (...)
                {
                    ReportCurrentException();
                }
            });
    connect(m_buttons[IDC_RESET], &QPushButton::clicked, this,
            [this]
            {
                try
                {
                    OnReset();
                }
                catch (...)
                {
                    ReportCurrentException();
                }
            });
}

CBitmapMaskDlg::~CBitmapMaskDlg() = default;

QPushButton* CBitmapMaskDlg::Button(int id) const
{
    // find() is used because operator[] would add a null entry for an unknown id; such an id gives
    // null.
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

bool CBitmapMaskDlg::OnInitDialog()
{
    // A second call must not rebuild the copies, or the changes already made to the working copy
    // would be lost.
    if (m_prepared)
        return true;
    if (!m_bitmap)
        return false;
    // Both copies are built in locals and stored together, so a failure leaves neither member half
    // prepared.
    try
    {
        ComPtr<jvxImage::IBitmap> working = NewBitmap();
        if (FAILED(working->CopyFrom(m_bitmap.Get())))
            return false;
        const RECT display = DisplayRect();
        ComPtr<jvxImage::IBitmap> pick = NewBitmap();
        ComCheck(pick->CopyFrom(m_bitmap.Get()));
        // One pixel per preview pixel lets a click index the copy directly, and 24 bits fix the
        // three-byte layout that OnCtlLButtonDown reads. The minimum of 1 covers an empty display
        // rectangle.
        ComCheck(pick->Resize(std::max(LONG(1), display.right - display.left),
                              std::max(LONG(1), display.bottom - display.top), 24));
        m_working = working;
        m_pickImage = pick;
    }
    catch (...)
    {
        LogSwallowedException(EditorLog(), "the bitmap mask dialog could not copy its bitmap");
        return false;
    }
    m_prepared = true;
    return true;
}

int CBitmapMaskDlg::DoModal()
{
    if (!OnInitDialog())
        return IDCANCEL;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

RECT CBitmapMaskDlg::DisplayRect() const
{
    RECT client{};
    m_preview->GetClientRect(&client);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    // For a 300 x 220 client the margins are 15 and 11, so the corners are (15, 11) and (284,
    // 208), both included: 270 x 198 pixels.
    const QRect inner(QPoint(client.left + width / 20, client.top + height / 20),
                      QPoint(client.right - width / 20 - 1, client.bottom - height / 20 - 1));
    LONG w = 0, h = 0;
    if (m_bitmap)
    {
        m_bitmap->GetWidth(&w);
        m_bitmap->GetHeight(&h);
    }
    // A bitmap without a size gives an empty rectangle, in which no click can land.
    if (w <= 0 || h <= 0)
        return RECT{inner.left(), inner.top(), inner.left(), inner.top()};
    const QRect fitted = FitInside(inner, int(w), int(h));
    return RECT{fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height()};
}

void CBitmapMaskDlg::OnCtlPaint(COwnerCtl*, CDC* dc, const RECT& client, const RECT&)
{
    // Drawn into an image of the control's size, then copied to the control at once.
    const QRect area = ToQRect(client);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // The image starts at (0, 0) whatever the client's origin, so the display rectangle is
        // moved by that origin before drawing.
        const QRect display = ToQRect(DisplayRect()).translated(-area.topLeft());
        p.fillRect(display, QBrush(QColor(192, 192, 192), Qt::DiagCrossPattern));
        // The transparent parts let the hatch show.
        const QImage shown = jvxImage::BitmapImage(m_working.Get());
        if (!shown.isNull())
            p.drawImage(display, shown);
    }
    dc->DrawImage(area.left(), area.top(), image);
}

void CBitmapMaskDlg::OnCtlLButtonDown(COwnerCtl*, UINT, POINT point)
{
    const RECT display = DisplayRect();
    // Right and bottom are excluded, matching DisplayRect, so the offsets below start at 0 and
    // stay under the rectangle's size.
    if (!m_pickImage || !m_working || point.x < display.left || point.x >= display.right ||
        point.y < display.top || point.y >= display.bottom)
        return;
    jvxImage::BitmapData data;
    if (FAILED(m_pickImage->GetData(&data)) || data.depth != 24)
        return;
    const LONG x = point.x - display.left;
    const LONG y = point.y - display.top;
    if (x >= data.width || y >= data.height)
        return;
    // Rows are `stride` bytes apart, which may be more than width * 3, and each pixel is stored
    // blue, green, red. The colour wants red in the low byte: bytes 10, 20, 30 (hex) give
    // 0x102030.
    const BYTE* bgr = data.pixels + size_t(y) * data.stride + size_t(x) * 3;
    m_maskColour = LONG(bgr[2]) | (LONG(bgr[1]) << 8) | (LONG(bgr[0]) << 16);
    m_action = kMaskColour;
    try
    {
        WaitCursor wait;
        ComCheck(m_working->SetMaskColor(m_maskColour));
    }
    catch (...)
    {
        ReportCurrentException();
    }
    m_preview->Redraw();
}

void CBitmapMaskDlg::OnFromFile()
{
    ComPtr<jvxImage::IBitmap> result;
    if (!RunImageMaskDialog(m_maskBitmap, this, result) || !m_working)
        return;
    // Kept so that the next run of the mask dialog is offered it as the current mask. It may be
    // null, in which case PutMask removes the mask.
    m_maskBitmap = result;
    {
        WaitCursor wait;
        // The picked colour gives way to the mask bitmap.
        ComCheck(m_working->RemoveMask());
        PutMask(m_working.Get(), m_maskBitmap.Get());
    }
    m_preview->Redraw();
    m_action = kMaskBitmap;
}

void CBitmapMaskDlg::OnReset()
{
    // m_maskBitmap is kept, so "From file" still offers it after a reset; only m_action decides
    // what OnOK applies.
    m_action = kRemoveMask;
    if (m_working)
        ComCheck(m_working->RemoveMask());
    m_preview->Redraw();
}

void CBitmapMaskDlg::OnOK()
{
    if (m_bitmap)
    {
        // A colour picked and then replaced by a mask file is never set on this bitmap. With kNone
        // the dialog closes without touching it.
        switch (m_action)
        {
        case kMaskColour:
        {
            WaitCursor wait;
            ComCheck(m_bitmap->SetMaskColor(m_maskColour));
            break;
        }
        case kMaskBitmap:
        {
            WaitCursor wait;
            // Any mask the bitmap had before the dialog goes first, in the same order as
            // OnFromFile used on the working copy.
            ComCheck(m_bitmap->RemoveMask());
            PutMask(m_bitmap.Get(), m_maskBitmap.Get());
            break;
        }
        case kRemoveMask:
            ComCheck(m_bitmap->RemoveMask());
            break;
        default:
            break;
        }
    }
    accept();
}
