/*
 * Shows a graphic value and lets the user replace, mask, edit or empty it. m_kind (0 empty, 1
 * bitmap, 2 vector) decides whether m_bitmap or m_graphic counts, and a mask colour other than -1
 * takes precedence over the mask bitmap in m_mask. The constructor copies the caller's bitmap, the
 * editing commands work on that copy and finish with Changed, which repaints the preview and
 * updates the buttons, and GetValue builds the result from the same fields. The file chooser and
 * the mask dialog are called through functions kept for the whole process.
 */
#include "shared/design/dialogs/GraphicDlg.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/design/dialogs/DesignDialogsLogInternal.h"
#include "shared/design/dialogs/FileGraphicOpenDlg.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/engine/qt/ElementDraw.h"
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/imageeditor/ExternalImageEdit.h"
#include "shared/window/DC.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// One slot for the process. While it is empty, RunChooser opens the real dialog.
CGraphicDlg::FileChooser& Chooser()
{
    static CGraphicDlg::FileChooser chooser;
    return chooser;
}

// There is no built-in mask dialog: while this slot is empty the mask file button is disabled and
// OnMaskFile returns at once.
CGraphicDlg::MaskDialog& MaskDialogRunner()
{
    static CGraphicDlg::MaskDialog dialog;
    return dialog;
}

// Returns true when a file was chosen. The built-in dialog writes path only then, so a cancelled
// choice leaves it as it was.
bool RunChooser(QWidget* parent, const QString& title, const QString& folder, QString& path)
{
    if (Chooser())
        return Chooser()(parent, title, folder, path);
    CFileGraphicOpenDlg dialog(title, folder, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return true;
}

// Throws _com_error when the creation fails or yields no object, so callers can use the pointer
// without a check.
template <class T> ComPtr<T> CreateEngineObject(const CLSID& clsid)
{
    ComPtr<T> object;
    ComCheck(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, T::iid, object.ReleaseAndGetVoidAddress()));
    if (!object)
        _com_issue_error(E_POINTER);
    return object;
}

// The mask plane of a loaded bitmap as a grey bitmap of its own; null without one.
ComPtr<jvxImage::IBitmap> MaskPlaneOf(jvxImage::IBitmap* bitmap)
{
    jvxImage::BitmapData data;
    if (FAILED(bitmap->GetData(&data)) || !data.mask || data.width <= 0 || data.height <= 0)
        return nullptr;
    QImage grey(data.width, data.height, QImage::Format_Grayscale8);
    // Copied row by row because the two layouts differ: the mask plane is packed at one byte a
    // pixel, while QImage pads its lines to four bytes. For a width of 10, the third row starts at
    // byte 20 in the plane and at byte 24 in the image.
    for (LONG y = 0; y < data.height; ++y)
        std::copy_n(data.mask + size_t(y) * size_t(data.width), data.width, grey.scanLine(y));
    return jvxImage::BitmapFromImage(grey);
}

// Runs a command's work; an error is shown by the central reporters and the dialog stays.
template <class F> void Guarded(F&& work)
{
    // Everything is caught here because the commands run inside Qt signal handlers, which
    // exceptions must not leave.
    try
    {
        work();
    }
    catch (const _com_error& e)
    {
        ReportComError(e);
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

QRect ToQRect(const RECT& r)
{
    // RECT excludes its right and bottom edges, while a QRect made from two points includes both.
    // A RECT from 0 to 240 becomes 0 to 239, still 240 wide, and an empty RECT stays empty.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}
} // namespace

void CGraphicDlg::SetFileChooser(FileChooser chooser)
{
    // Passing an empty function brings back the built-in dialog.
    Chooser() = std::move(chooser);
}

void CGraphicDlg::SetMaskDialog(MaskDialog dialog)
{
    MaskDialogRunner() = std::move(dialog);
}

CGraphicDlg::CGraphicDlg(const NamedGraphicValue& value, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Graphic value"));
    setObjectName(QStringLiteral("622"));
    COwnerCtl::RegisterWindowClass();

    // Makes a button and records it under its id. EnableControls uses the looked-up buttons
    // without a null check, so each id it names must have been made here first.
    const auto button = [this](int id, const char* text)
    {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        m_buttons[id] = b;
        return b;
    };
    m_preview = new COwnerCtl(this);
    m_preview->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 180}, this, IDC_PREVIEW);
    // The fixed size matters to the colour picker: the cached preview pixels are scaled to the
    // picture's rectangle and are not remade when the control's size changes.
    m_preview->setFixedSize(240, 180);
    m_hint = new QLabel(QStringLiteral("Click on the bitmap to pick color for transparency mask"), this);
    m_hint->setObjectName(QString::number(IDC_HINT));
    m_referenceText = new QLabel(this);
    m_referenceText->setObjectName(QString::number(IDC_REFERENCE));

    auto* side = new QVBoxLayout;
    side->addWidget(button(IDOK, "OK"));
    side->addWidget(button(IDCANCEL, "Cancel"));
    side->addSpacing(12);
    side->addWidget(button(IDC_SELECT_FILE, "&Select file ..."));
    side->addWidget(button(IDC_MASK_FILE, "Mask &file ..."));
    side->addWidget(button(IDC_NO_MASK, "&No mask"));
    side->addWidget(button(IDC_EDIT, "E&dit"));
    side->addWidget(button(IDC_EMPTY, "&Empty"));
    side->addStretch();
    auto* main = new QVBoxLayout;
    main->addWidget(m_referenceText);
    main->addWidget(m_hint);
    main->addWidget(m_preview);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(main);
    layout->addLayout(side);
    // Return is OK, whichever button has the focus (the chooser's button keeps it once its
    // chooser has closed).
    for (const auto& [id, b] : m_buttons)
        b->setAutoDefault(id == IDOK);
    m_buttons[IDOK]->setDefault(true);

    connect(m_buttons[IDOK], &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_buttons[IDCANCEL], &QPushButton::clicked, this, [this] { reject(); });
    connect(m_buttons[IDC_SELECT_FILE], &QPushButton::clicked, this,
            [this] { Guarded([this] { OnSelectFile(); }); });
    connect(m_buttons[IDC_MASK_FILE], &QPushButton::clicked, this,
            [this] { Guarded([this] { OnMaskFile(); }); });
    connect(m_buttons[IDC_NO_MASK], &QPushButton::clicked, this, [this] { Guarded([this] { OnNoMask(); }); });
    connect(m_buttons[IDC_EDIT], &QPushButton::clicked, this, [this] { Guarded([this] { OnEdit(); }); });
    connect(m_buttons[IDC_EMPTY], &QPushButton::clicked, this, [this] { OnEmpty(); });

    // The dialog's own copy of the value.
    try
    {
        // Both the kind and the object must be there; a value that has only one of them starts the
        // dialog empty.
        if (value.value.GetKind() == GraphicValue::kBitmap && value.value.Bitmap())
        {
            ComPtr<jvxImage::IBitmap> copy = CreateEngineObject<jvxImage::IBitmap>(jvxImage::CLSID_Bitmap);
            // The mask calls change the bitmap itself, so without a copy a cancelled dialog would
            // already have altered the caller's value.
            ComCheck(copy->CopyFrom(value.value.Bitmap().Get()));
            m_maskColor = value.value.MaskColor();
            m_mask = value.value.Mask();
            // -1 stands for no mask colour. A colour is applied in preference to a mask bitmap,
            // the same order that GetValue uses.
            if (m_maskColor != -1)
                ComCheck(copy->SetMaskColor(m_maskColor));
            else if (m_mask)
                ComCheck(copy->SetMask(m_mask.Get()));
            // Assigned last, once every checked call has succeeded.
            m_bitmap = copy;
            m_kind = 1;
        }
        else if (value.value.GetKind() == GraphicValue::kVector && value.value.Graphic())
        {
            // Shared rather than copied, because the dialog only measures and draws a vector
            // graphic.
            m_graphic = value.value.Graphic();
            m_kind = 2;
        }
    }
    catch (...)
    {
        LogSwallowedException(DesignDialogsLog(), "the graphic value dialog starts empty");
        // The mask fields may have been filled before the failure, so all of them return to the
        // empty state together.
        m_kind = 0;
        m_bitmap = nullptr;
        m_mask = nullptr;
        m_maskColor = -1;
    }
    m_path = value.path;
    m_reference = value.reference;
    m_referenceText->setText(m_reference);
    EnableControls();
}

CGraphicDlg::~CGraphicDlg() = default;

int CGraphicDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QPushButton* CGraphicDlg::Button(int id) const
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

GraphicValue CGraphicDlg::GetValue() const
{
    const GraphicContentKey zero{};
    // The mask is passed beside the bitmap instead of being read from it, which is why OnOK can
    // strip the bitmap before the caller asks for the value.
    switch (m_kind)
    {
    case 1:
        if (m_maskColor != -1)
            return GraphicValue(m_bitmap.Get(), m_maskColor, zero);
        if (m_mask)
            return GraphicValue(m_bitmap.Get(), m_mask.Get(), zero);
        return GraphicValue(m_bitmap.Get(), zero);
    case 2:
        return GraphicValue(m_graphic.Get(), zero);
    default:
        return GraphicValue();
    }
}

void CGraphicDlg::EnableControls()
{
    Button(IDC_EMPTY)->setEnabled(m_kind != 0);
    // Without a reference the bitmap itself can be edited. With one, the file is edited, so its
    // full path must be known; a bare name such as "b.png" with no path leaves the button
    // disabled.
    Button(IDC_EDIT)->setEnabled((m_kind == 1 && m_reference.isEmpty()) ||
                                 (!m_reference.isEmpty() && !m_path.isEmpty()));
    m_hint->setEnabled(m_kind == 1);
    Button(IDC_MASK_FILE)->setEnabled(m_kind == 1 && MaskDialogRunner() != nullptr);
    // Enabled only while there is transparency to take away, of either sort.
    Button(IDC_NO_MASK)->setEnabled(m_kind == 1 && (m_maskColor != -1 || m_mask));
    // OK becomes available through Changed, so an untouched value can only be left by cancelling.
    Button(IDOK)->setEnabled(m_changed);
}

void CGraphicDlg::Changed()
{
    m_changed = true;
    m_preview->Redraw();
    EnableControls();
}

// Tries the file as a bitmap and then as a vector graphic. The value's fields are replaced only
// after a load has succeeded, so a file that is neither leaves the dialog as it was.
void CGraphicDlg::OnSelectFile()
{
    GraphicsSettings& settings = GetGraphicDialogSettings();
    QString path;
    if (!RunChooser(this, QStringLiteral("Open Graphic"), settings.path, path))
        return;
    update();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor from a destructor, so that the early return and the exceptions below
    // also end the wait cursor.
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Accepts both separators and keeps the last one: "C:/a/b.png" gives "C:/a/". Without a
    // separator the index is -1, and left(0) stores an empty folder.
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    settings.path = path.left(slash + 1);

    ComPtr<jvxImage::IBitmap> bitmap = CreateEngineObject<jvxImage::IBitmap>(jvxImage::CLSID_Bitmap);
    ComCheck(bitmap->Init(0));
    // Compared with S_OK instead of tested with FAILED, so any other success code also leads to
    // the vector attempt.
    if (bitmap->LoadFile(reinterpret_cast<const OLECHAR*>(path.utf16()), 24) != S_OK)
    {
        // Not a bitmap: perhaps a vector graphic.
        ComPtr<jvxImage::IGraphic> graphic = CreateEngineObject<jvxImage::IGraphic>(jvxImage::CLSID_Graphic);
        if (FAILED(graphic->LoadFile(reinterpret_cast<const OLECHAR*>(path.utf16()))))
            return;
        m_kind = 2;
        m_graphic = graphic;
        m_bitmap = nullptr;
        m_mask = nullptr;
        m_maskColor = -1;
        // The cached pixels belong to the previous picture, and a later click would otherwise pick
        // its colours.
        m_previewPixels = nullptr;
        // A vector graphic is held by content whatever the reference option says, so an earlier
        // bitmap's file is forgotten.
        m_path.clear();
        m_reference.clear();
    }
    else
    {
        // The file's own transparency: the engine keeps it as a mask plane.
        ComPtr<jvxImage::IBitmap> mask = MaskPlaneOf(bitmap.Get());
        if (!mask)
            ComCheck(bitmap->RemoveMask());
        m_kind = 1;
        m_bitmap = bitmap;
        m_graphic = nullptr;
        m_maskColor = -1;
        m_mask = mask;
        m_previewPixels = nullptr;
        if (settings.reference)
        {
            m_path = path;
            // The reference may be the bare name, "b.png" for "C:/a/b.png", but m_path keeps the
            // full path so that the file can still be edited from this dialog.
            m_reference = settings.keepPath ? path : FileNameOf(path);
        }
        else
        {
            m_path.clear();
            m_reference.clear();
        }
    }
    m_referenceText->setText(m_reference);
    Changed();
}

RECT CGraphicDlg::PictureRect() const
{
    RECT client{};
    m_preview->GetClientRect(&client);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    // Leaves a twentieth of the client free on each side: 240 by 180 pixels give margins of 12 and
    // 9 and an inner area of 216 by 162. The -1 is there because QRect includes its second corner.
    const QRect inner(QPoint(client.left + width / 20, client.top + height / 20),
                      QPoint(client.right - width / 20 - 1, client.bottom - height / 20 - 1));
    LONG w = 0, h = 0;
    if (m_kind == 1 && m_bitmap)
    {
        m_bitmap->GetWidth(&w);
        m_bitmap->GetHeight(&h);
    }
    else if (m_kind == 2 && m_graphic)
        m_graphic->GetSize(&w, &h);
    // A picture without a size gives an empty rectangle, which OnCtlLButtonDown tests for before
    // it scales anything.
    if (w <= 0 || h <= 0)
        return RECT{inner.left(), inner.top(), inner.left(), inner.top()};
    const QRect fitted = FitInside(inner, int(w), int(h));
    // Built from the width and height because QRect::right() names the last pixel, one less than a
    // RECT needs.
    return RECT{fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height()};
}

void CGraphicDlg::OnCtlPaint(COwnerCtl*, CDC* dc, const RECT& client, const RECT&)
{
    // Drawn into an image of the control's size, then copied to the control at once.
    const QRect area = ToQRect(client);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(QColor(204, 204, 204));
    if (m_kind != 0)
    {
        QPainter p(&image);
        // PictureRect is in the control's coordinates, while the image starts at (0, 0), so the
        // client's origin is taken off.
        const QRect picture = ToQRect(PictureRect()).translated(-area.topLeft());
        p.fillRect(picture, Qt::white);
        // The pattern over white shows through wherever the picture is transparent, which makes
        // the mask visible.
        p.fillRect(picture, QBrush(QColor(192, 192, 192), Qt::DiagCrossPattern));
        QImage shown;
        if (m_kind == 1)
            shown = jvxImage::BitmapImage(m_bitmap.Get());
        else
            // A vector graphic (an SVG document) is rendered at the picture's size.
            shown = jvxImage::RenderGraphic(m_graphic.Get(), picture.width(), picture.height());
        if (!shown.isNull())
            p.drawImage(picture, shown);
    }
    dc->DrawImage(area.left(), area.top(), image);
}

// Fills the cache that the colour picker reads. A failure is only logged, and the click that asked
// for the pixels then has no effect.
bool CGraphicDlg::MakePreviewPixels(const RECT& picture)
{
    try
    {
        ComPtr<jvxImage::IBitmap> pixels = CreateEngineObject<jvxImage::IBitmap>(jvxImage::CLSID_Bitmap);
        ComCheck(pixels->CopyFrom(m_bitmap.Get()));
        // Scaled to the size on screen, so that a click's offset in the picture is also its pixel,
        // and set to 24 bits for three bytes a pixel. Resize works in place, hence the copy above.
        ComCheck(pixels->Resize(picture.right - picture.left, picture.bottom - picture.top, 24));
        m_previewPixels = pixels;
        return true;
    }
    catch (...)
    {
        LogSwallowedException(DesignDialogsLog(), "the preview pixels were not made");
        return false;
    }
}

void CGraphicDlg::OnCtlLButtonDown(COwnerCtl*, UINT, POINT point)
{
    if (m_kind != 1 || !m_bitmap)
        return;
    const RECT picture = PictureRect();
    // Must come before the preview pixels are made, which would otherwise be resized to nothing.
    if (picture.right <= picture.left || picture.bottom <= picture.top)
        return;
    if (!m_previewPixels && !MakePreviewPixels(picture))
        return;
    if (point.x < picture.left || point.x >= picture.right || point.y < picture.top ||
        point.y >= picture.bottom)
        return;
    Guarded(
        [&]
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            struct Restore
            {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            jvxImage::BitmapData data;
            ComCheck(m_previewPixels->GetData(&data));
            const LONG x = point.x - picture.left;
            const LONG y = point.y - picture.top;
            // Keeps the read below inside the buffer if the scaled bitmap is smaller than the
            // rectangle or has another depth.
            if (x >= data.width || y >= data.height || data.depth != 24)
                return;
            const BYTE* bgr = data.pixels + size_t(y) * data.stride + size_t(x) * 3;
            m_mask = nullptr;
            // The pixel's bytes are blue, green, red, and the mask colour has red in its lowest
            // byte. Bytes 30, 20, 10 give 10 + 20 * 256 + 30 * 65536 = 1971210.
            m_maskColor = LONG(bgr[2]) | (LONG(bgr[1]) << 8) | (LONG(bgr[0]) << 16);
            ComCheck(m_bitmap->SetMaskColor(m_maskColor));
            Changed();
        });
}

void CGraphicDlg::OnMaskFile()
{
    if (m_kind != 1 || !MaskDialogRunner())
        return;
    ComPtr<jvxImage::IBitmap> result;
    // False means the dialog was cancelled and nothing changes. True with a null result is a
    // choice too: it removes the mask below.
    if (!MaskDialogRunner()(m_mask, this, result))
        return;
    // A mask bitmap replaces a picked colour; left in place, the colour would win in GetValue.
    m_maskColor = -1;
    m_mask = result;
    if (m_mask)
        ComCheck(m_bitmap->SetMask(m_mask.Get()));
    else
        ComCheck(m_bitmap->RemoveMask());
    Changed();
}

void CGraphicDlg::OnNoMask()
{
    m_maskColor = -1;
    m_mask = nullptr;
    if (m_bitmap)
        ComCheck(m_bitmap->RemoveMask());
    Changed();
}

void CGraphicDlg::OnEdit()
{
    CExternalImageEdit edit;
    // A known file comes first, so a referenced picture is edited as that file; otherwise the
    // bitmap in memory is handed over. The same key is used to fetch the result.
    if (!m_path.isEmpty())
        edit.AddFile(QString(), m_path);
    else if (m_bitmap)
        edit.AddImage(QString(), m_bitmap);
    else
        return;
    if (!edit.Run())
        return;
    ComPtr<jvxImage::IBitmap> changed = edit.GetChangedImage(QString());
    // The editor ran but gave back no changed picture, so the value and the OK button stay as they
    // are.
    if (!changed)
        return;
    m_bitmap = changed;
    m_previewPixels = nullptr;
    // The transparency chosen before stays with the edited picture.
    if (m_maskColor != -1)
        ComCheck(m_bitmap->SetMaskColor(m_maskColor));
    else if (m_mask)
        ComCheck(m_bitmap->SetMask(m_mask.Get()));
    Changed();
}

void CGraphicDlg::OnEmpty()
{
    // The kind alone makes the value empty: painting, clicks and GetValue look at it first, so the
    // old bitmap can stay in its field.
    m_kind = 0;
    m_path.clear();
    m_referenceText->clear();
    Changed();
}

void CGraphicDlg::OnOK()
{
    if (m_kind == 1 && m_bitmap)
    {
        try
        {
            // GetValue passes the mask separately, so the bitmap is handed over without one of its
            // own.
            ComCheck(m_bitmap->RemoveMask());
        }
        catch (const _com_error& e)
        {
            ReportComError(e);
            // Returning before accept() keeps the dialog open after the error has been shown.
            return;
        }
    }
    accept();
}
