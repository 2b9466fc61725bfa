// CImageMaskDlg: the mask dialog.
#include "plenwick/imaging/dialogs/ImageMaskDlg.h"

#include "platform/engine/Engine.h"
#include "plenwick/document/color/IcmSourceSpace.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/UiServices.h"
#include "shared/imaging/render/RenderDevice.h"
#include "shared/window/DC.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <functional>

namespace
{
// Holds the address of the dialog's mask pointer rather than the bitmap, so a mask that is
// replaced, changed or reset shows after a plain update(). The pointer it refers to must stay
// valid for as long as the widget can paint.
class MaskPreview : public QWidget
{
public:
    MaskPreview(const ComPtr<jvxImage::IBitmap>* mask, QWidget* parent) : QWidget(parent), m_mask(mask)
    {
        setObjectName(QStringLiteral("jvxOwnerCtl3242"));
        setMinimumSize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Everything is drawn into an RGB32 image first, because the engine's device draws through
        // a CDC set up on a QImage; the finished image then goes to the widget in one step.
        // Without a mask only the grey ground appears.
        QImage surface(size(), QImage::Format_RGB32);
        surface.fill(QColor(192, 192, 192));
        if (*m_mask)
        {
            const int w = width(), h = height();
            // The margin is a twentieth of the widget on each side: at 120 x 120 it is 6, which
            // leaves 108 x 108 for the mask.
            const QRect inner(w / 20, h / 20, w - 2 * (w / 20), h - 2 * (h / 20));
            LONG bw = 0, bh = 0;
            (*m_mask)->GetWidth(&bw);
            (*m_mask)->GetHeight(&bh);
            const QRect placed = FitInside(inner, int(bw), int(bh));
            CDC dc(&surface);
            DisplayDevice device(&dc);
            sRgbSourceSpace space;
            // QRect::right() and bottom() name the last pixel inside, while a RECT ends one past
            // it. Left 6 and width 108 give right() 113, so the RECT needs 114.
            const RECT dest{placed.left(), placed.top(), placed.right() + 1, placed.bottom() + 1};
            const RECT source{0, 0, bw, bh};
            device.DrawBitmap(space, m_mask->Get(), &dest, &source, 0xCC0020);
        }
        QPainter(this).drawImage(0, 0, surface);
    }

private:
    const ComPtr<jvxImage::IBitmap>* m_mask;
};

// The engine's mask form of a picture: 8-bit grey.
HRESULT MaskConvert(jvxImage::IBitmap* bitmap)
{
    LONG w = 0, h = 0;
    bitmap->GetWidth(&w);
    bitmap->GetHeight(&h);
    // Resizing to its own width and height keeps the size and changes only the depth. An empty
    // bitmap gives S_FALSE, which FAILED() does not catch, so a caller that needs a converted mask
    // has to compare with S_OK.
    return w > 0 && h > 0 ? bitmap->Resize(w, h, 8) : S_FALSE;
}
} // namespace

QString& CImageMaskDlg::LoadFolder()
{
    // One folder for all dialogs, empty at first; OnLoad writes it through the returned reference.
    static QString folder;
    return folder;
}

CImageMaskDlg::CImageMaskDlg(jvxImage::IBitmap* mask, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    setWindowTitle(QStringLiteral("Set Mask"));
    if (mask)
    {
        // If the copy cannot be made the dialog opens as if there were no mask.
        m_mask = jvxImage::CreateBitmap();
        if (!m_mask || FAILED(m_mask->CopyFrom(mask)))
            m_mask.Reset();
    }
    auto* grid = new QGridLayout(this);
    m_preview = new MaskPreview(&m_mask, this);
    grid->addWidget(m_preview, 0, 0, 6, 1);
    // The id serves both as part of the object name and as the key in m_buttons, by which Button()
    // and UpdateButtons() find the button again.
    auto button = [&](int id, const QString& text, int row, int column, const std::function<void()>& act)
    {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("button%1").arg(id));
        grid->addWidget(b, row, column);
        connect(b, &QPushButton::clicked, this, act);
        m_buttons[id] = b;
        return b;
    };
    button(3243, QStringLiteral("&Load"), 0, 1, [this] { OnLoad(); });
    m_percent = new QLineEdit(QStringLiteral("50"), this);
    m_percent->setObjectName(QStringLiteral("edit3453"));
    // The validator lets up to three digits through, so 150 can be typed; OnMake does the check
    // against 100.
    m_percent->setValidator(new QIntValidator(0, 999, m_percent));
    grid->addWidget(m_percent, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
    button(3454, QStringLiteral("&Make"), 1, 3, [this] { OnMake(); });
    button(3248, QStringLiteral("&None"), 2, 1, [this] { OnNone(); });
    button(3455, QStringLiteral("&Invert"), 2, 3, [this] { OnInvert(); });
    button(3244, QStringLiteral("&Rotate CW"), 3, 1, [this] { OnRotate(true); });
    button(3245, QStringLiteral("Rotate &CCW"), 3, 3, [this] { OnRotate(false); });
    button(3246, QStringLiteral("Flip &X"), 4, 1, [this] { OnFlip(true); });
    button(3247, QStringLiteral("Flip &Y"), 4, 3, [this] { OnFlip(false); });
    button(IDOK, QStringLiteral("OK"), 5, 1, [this] { accept(); });
    button(IDCANCEL, QStringLiteral("Cancel"), 5, 3, [this] { reject(); });
    UpdateButtons();
}

CImageMaskDlg::~CImageMaskDlg() = default;

QPushButton* CImageMaskDlg::Button(int id) const
{
    // find() rather than operator[], so that an unknown id gives null and adds no entry to the
    // map.
    auto it = m_buttons.find(id);
    return it != m_buttons.end() ? it->second : nullptr;
}

void CImageMaskDlg::UpdateButtons()
{
    // Needs these buttons to exist already, since operator[] would insert a null pointer for a
    // missing id; the constructor therefore calls it last. Invert is not among them: without a
    // mask Transform returns false and the click changes nothing.
    for (int id : {3248, 3244, 3245, 3246, 3247})
        m_buttons[id]->setEnabled(bool(m_mask));
}

void CImageMaskDlg::Repaint()
{
    m_preview->update();
}

void CImageMaskDlg::OnLoad()
{
    QString path = LoadFolder();
    const QString filter = QStringLiteral("Bitmap Files (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|"
                                          "All Files (*.*)|*.*||");
    if (!GetUiServices().ChooseFile(false, QString(), filter, QString(), path))
        return;
    // Stored before the file is read, so the next Load starts in this folder even if this picture
    // fails.
    LoadFolder() = QFileInfo(path).absolutePath();
    // Loaded into a new bitmap: a file that cannot be read keeps the mask there was.
    ComPtr<jvxImage::IBitmap> loaded = jvxImage::CreateBitmap();
    const HRESULT hr = loaded ? loaded->LoadFile(path.toStdU16String().c_str(), 0) : E_OUTOFMEMORY;
    if (FAILED(hr))
    {
        GetUiServices().MessageBox(QStringLiteral("Cannot load the mask picture %1.").arg(path),
                                   ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_mask = loaded;
    if (MaskConvert(m_mask.Get()) == S_OK)
    {
        Repaint();
        UpdateButtons();
    }
}

void CImageMaskDlg::OnMake()
{
    bool ok = false;
    const QString text = m_percent->text().trimmed();
    // An empty field counts as 0 percent. `ok` stays false in that case, which is why the test
    // below looks at it only for text that is not empty.
    const int percent = text.isEmpty() ? 0 : text.toInt(&ok);
    if ((!text.isEmpty() && !ok) || percent < 0 || percent > 100)
    {
        GetUiServices().MessageBox(QStringLiteral("Please enter an integer between 0 and 100."),
                                   ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
        m_percent->setFocus();
        return;
    }
    // 0 percent gives 255 (white) and 100 gives 0 (black). 50 gives 12750 / 100 = 127 in integers,
    // so v is 128; dividing before multiplying would lose nearly every step.
    const int v = 255 - percent * 255 / 100;
    // The level is uniform, so a single pixel holds the whole mask.
    QImage grey(1, 1, QImage::Format_RGB32);
    grey.fill(qRgb(v, v, v));
    ComPtr<jvxImage::IBitmap> made = jvxImage::BitmapFromImage(grey);
    if (!made)
        return;
    m_mask = made;
    Repaint();
    UpdateButtons();
}

void CImageMaskDlg::OnNone()
{
    m_mask.Reset();
    Repaint();
    UpdateButtons();
}

bool CImageMaskDlg::Transform(const std::function<void(QImage&)>& change)
{
    if (!m_mask)
        return false;
    // RGB32 lets `change` work on colour values instead of palette indexes. The current mask stays
    // in place until the new bitmap exists, so each false return leaves it as it was.
    QImage image = jvxImage::BitmapImage(m_mask.Get()).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    change(image);
    ComPtr<jvxImage::IBitmap> next = jvxImage::BitmapFromImage(image);
    if (!next)
        return false;
    m_mask = next;
    // Brings the new bitmap back from RGB32 to 8 bits at the same size.
    MaskConvert(m_mask.Get());
    return true;
}

void CImageMaskDlg::OnInvert()
{
    if (Transform([](QImage& image) { image.invertPixels(); }))
    {
        Repaint();
        UpdateButtons();
    }
}

// A quarter turn counter-clockwise is requested as three quarters clockwise. Unlike Transform this
// changes the mask object itself, so a pointer obtained earlier from GetMask() sees the turn too.
void CImageMaskDlg::OnRotate(bool clockwise)
{
    // The engine turns clockwise by a fraction of a turn.
    if (m_mask && SUCCEEDED(m_mask->Rotate(clockwise ? 0.25f : 0.75f)))
        Repaint();
}

void CImageMaskDlg::OnFlip(bool horizontal)
{
    if (!m_mask)
        return;
    // The flips belong to a second interface of the bitmap; if it does not offer that one, the
    // mask and the preview stay as they are.
    ComPtr<jvxImage::IBitmap2> flips = m_mask.As<jvxImage::IBitmap2>();
    if (!flips)
        return;
    if (horizontal)
        flips->FlipX();
    else
        flips->FlipY();
    Repaint();
}
