// The view's picture elements: the image file chooser, the bitmap mask dialog on a bitmap
// element (the double click with Shift, "Set Mask" without) and the mask of an element that
// carries a mask object.
#include "shared/design/editor/BitmapMaskDlg.h"
#include "shared/design/editor/DesignImageView.h"
#include "shared/design/editor/EditorLogInternal.h"
#include "shared/design/editor/ElementCopy.h"

#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/Keys.h"
#include "shared/window/WinDefs.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IRenderElement.h"
#include "platform/engine/ImageElement.h"

namespace
{
QString*& GraphicsFolderSetting()
{
    static QString* setting = nullptr;
    return setting;
}

CDesignImageView::BitmapMaskDialogRunner& TheBitmapMaskDialogRunner()
{
    static CDesignImageView::BitmapMaskDialogRunner runner;
    return runner;
}

const OLECHAR* Ole(const QString& text)
{
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}

/// A picture element that shows a bitmap (or a rendered bitmap element), with its bitmap when
/// it has one.
struct BitmapElement
{
    bool isBitmap = false;
    ComPtr<jvxImage::IBitmap> bitmap;
};

BitmapElement BitmapElementOf(IUnknown* element)
{
    BitmapElement found;
    ComPtr<IUnknown> unknown(element);
    if (ComPtr<jvxImage::IBitmapImage> rendered = unknown.As<jvxImage::IBitmapImage>())
    {
        found.isBitmap = true;
        rendered->GetBitmap(found.bitmap.ReleaseAndGetAddressOf());
        return found;
    }
    if (ComPtr<jvxImage::IImage> image = unknown.As<jvxImage::IImage>())
    {
        ComPtr<IUnknown> content;
        image->GetContent(content.ReleaseAndGetAddressOf());
        if (ComPtr<jvxImage::IBitmap> bitmap = content.As<jvxImage::IBitmap>())
        {
            found.isBitmap = true;
            found.bitmap = bitmap;
        }
    }
    return found;
}

/// Gives the (changed) bitmap back to its element, so that the element takes it up anew.
void PutBitmap(IUnknown* element, jvxImage::IBitmap* bitmap)
{
    ComPtr<IUnknown> unknown(element);
    if (ComPtr<jvxImage::IBitmapImage> rendered = unknown.As<jvxImage::IBitmapImage>())
        ComCheck(rendered->SetBitmap(bitmap));
    else if (ComPtr<jvxImage::IImage> image = unknown.As<jvxImage::IImage>())
        ComCheck(image->SetContent(bitmap));
}
} // namespace

void CDesignImageView::SetDesignGraphicsFolder(QString* folder)
{
    GraphicsFolderSetting() = folder;
}

QString& CDesignImageView::DesignGraphicsFolder()
{
    static QString own;
    return GraphicsFolderSetting() ? *GraphicsFolderSetting() : own;
}

QString CDesignImageView::ImageFileFilter()
{
    // Vector pictures are SVG documents here, beside the formats of the list.
    return QStringLiteral("Graphic Files (*.bmp;*.png;*.jpg;*.tif;*.wmf;*.emf;*.svg)|"
                          "*.bmp;*.png;*.jpg;*.tif;*.wmf;*.emf;*.svg|"
                          "Bitmap Files (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|"
                          "Vector Files (*.wmf;*.emf;*.svg)|*.wmf;*.emf;*.svg|"
                          "All Files (*.*)|*.*||");
}

void CDesignImageView::SetBitmapMaskDialogRunner(BitmapMaskDialogRunner runner)
{
    TheBitmapMaskDialogRunner() = std::move(runner);
}

bool CDesignImageView::RunBitmapMaskDialog(jvxImage::IBitmap* bitmap)
{
    bool ok = false;
    if (TheBitmapMaskDialogRunner())
        ok = TheBitmapMaskDialogRunner()(this, bitmap);
    else
    {
        CBitmapMaskDlg dialog(bitmap, this);
        ok = dialog.DoModal() == IDOK;
    }
    if (m_canvas)
        m_canvas->setFocus();
    return ok;
}

ComPtr<IUnknown> CDesignImageView::ChooseImageFile()
{
    QString path = DesignGraphicsFolder();
    if (!GetUiServices().ChooseFile(false, QString(), ImageFileFilter(), QString(), path))
        return {};
    // The folder keeps its trailing separator.
    DesignGraphicsFolder() = path.left(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);

    // A vector picture becomes a graphic element.
    ComPtr<jvxImage::IGraphic> graphic;
    if (FAILED(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                                jvxImage::IGraphic::iid, graphic.ReleaseAndGetVoidAddress())) ||
        !graphic)
        throw CMyException(E_FAIL, "E_FAIL", "DesignImageView", 801);
    try
    {
        ComPtr<jvxImage::IBitmap> raster;
        if (graphic->LoadFile(Ole(path)) == S_OK &&
            graphic->GetBitmap(raster.ReleaseAndGetAddressOf()) != S_OK)
        {
            ComPtr<jvxImage::ImageElement> element = MakeCom<jvxImage::ImageElement>();
            if (!element)
                throw CMyException(E_FAIL, "E_FAIL", "DesignImageView", 814);
            ComCheck(element->SetContent(graphic.Get()));
            return ComPtr<IUnknown>(static_cast<jvxImage::IImage*>(element.Get()));
        }
    }
    catch (...)
    {
        LogSwallowedException(EditorLog(), "the chosen file is tried as a bitmap");
    }

    // A raster picture becomes a bitmap element, after the bitmap mask dialog.
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    if (!bitmap)
        throw CMyException(E_FAIL, "E_FAIL", "DesignImageView", 768);
    if (bitmap->LoadFile(Ole(path), 24) != S_OK)
        return {}; // a file that is no picture gives no element and no message
    if (!RunBitmapMaskDialog(bitmap.Get()))
        return {};
    ComPtr<jvxImage::ImageElement> element = MakeCom<jvxImage::ImageElement>();
    if (!element)
        throw CMyException(E_FAIL, "E_FAIL", "DesignImageView", 787);
    ComCheck(element->SetContent(bitmap.Get()));
    return ComPtr<IUnknown>(static_cast<jvxImage::IImage*>(element.Get()));
}

bool CDesignImageView::EditBitmapMask(LONG index, IUnknown* copy, jvxImage::IEffects* effects, bool shift)
{
    const BitmapElement picture = BitmapElementOf(copy);
    if (!picture.isBitmap || !shift)
        return false;
    if (!picture.bitmap)
        return true; // a bitmap element without a bitmap: nothing
    if (RunBitmapMaskDialog(picture.bitmap.Get()))
    {
        PutBitmap(copy, picture.bitmap.Get());
        ReplaceElement(index, copy, effects, true);
    }
    return true;
}

void CDesignImageView::SetMask()
{
    const std::vector<LONG> indices = SelectedIndices();
    ComPtr<jvxImage::IComposite> layout = GetCurrentLayout();
    if (indices.size() != 1 || !layout)
        return;
    try
    {
        const LONG index = indices.front();
        ComPtr<jvxImage::IEffects> effects;
        ComPtr<IUnknown> copy = CopyLayoutElement(layout.Get(), index, &effects);
        // The opposite sense of Shift to the double click: without it a bitmap element opens the
        // bitmap mask dialog.
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        if (EditBitmapMask(index, copy.Get(), effects.Get(), !shift))
            return;
        ComPtr<jvxImage::IMaskable> maskable = copy.As<jvxImage::IMaskable>();
        if (!maskable)
            return; // an element without a mask object is not changed
        ComPtr<IUnknown> current;
        maskable->GetMask(current.ReleaseAndGetAddressOf());
        ComPtr<jvxImage::IBitmap> result;
        if (CBitmapMaskDlg::RunImageMaskDialog(current.As<jvxImage::IBitmap>(), this, result))
        {
            ComCheck(maskable->SetMask(result.Get()));
            ReplaceElement(index, copy.Get(), effects.Get(), true);
        }
        m_canvas->setFocus();
    }
    catch (...)
    {
        ReportCurrentException();
    }
}
