// CGraphicDlg: the "Graphic value" dialog, in which the user sets the graphic of a detail field:
// a preview, a new file ("&Select file ..."), a transparent colour picked by clicking on the
// bitmap, a mask from the mask dialog, the external image editor, or no graphic at all. It works
// on its own copy; the caller takes GetValue and GetReference after OK.
#pragma once

#include "shared/controls/OwnerCtl.h"
#include "shared/design/NamedGraphicValue.h"

#include <QDialog>

#include <functional>
#include <map>

class QLabel;
class QPushButton;

class CGraphicDlg : public QDialog, public COwnerCtlOwner
{
public:
    enum
    {
        IDD = 622,
        IDC_PREVIEW = 3157,
        IDC_NO_MASK = 3158,
        IDC_HINT = 3159,
        IDC_SELECT_FILE = 3160,
        IDC_EMPTY = 3161,
        IDC_EDIT = 3162,
        IDC_REFERENCE = 3163,
        IDC_MASK_FILE = 3252,
    };

    /// Chooses the graphic file ("Open Graphic", the folder of "Path"); false when cancelled.
    /// The default runs CFileGraphicOpenDlg.
    using FileChooser =
        std::function<bool(QWidget* parent, const QString& title, const QString& folder, QString& path)>;
    static void SetFileChooser(FileChooser chooser);
    /// The mask dialog: (current mask or null, parent) → true on OK with the resulting mask
    /// (possibly null). Without one "Mask &file ..." stays disabled.
    using MaskDialog = std::function<bool(const ComPtr<jvxImage::IBitmap>& current, QWidget* parent,
                                          ComPtr<jvxImage::IBitmap>& result)>;
    static void SetMaskDialog(MaskDialog dialog);

    CGraphicDlg(const NamedGraphicValue& value, QWidget* parent);
    ~CGraphicDlg() override;

    /// The modal run: IDOK or IDCANCEL.
    int DoModal();
    bool IsEmpty() const { return m_kind == 0; }
    /// The result with an all-zero content key: the bare bitmap with its mask colour or mask, the
    /// vector graphic, or the empty value.
    GraphicValue GetValue() const;
    const QString& GetReference() const { return m_reference; }

    // The commands.
    void OnSelectFile();
    void OnMaskFile();
    void OnNoMask();
    void OnEdit();
    void OnEmpty();
    void OnOK();

    void OnCtlPaint(COwnerCtl* ctl, CDC* dc, const RECT& client, const RECT& clip) override;
    void OnCtlLButtonDown(COwnerCtl* ctl, UINT flags, POINT point) override;

    /// The preview's picture rectangle: the client rectangle less a twentieth on each side, and
    /// the picture fitted inside it and centred.
    RECT PictureRect() const;

    QPushButton* Button(int id) const;
    QLabel* ReferenceText() const { return m_referenceText; }
    QLabel* Hint() const { return m_hint; }
    COwnerCtl* Preview() const { return m_preview; }
    int Kind() const { return m_kind; }
    const QString& Path() const { return m_path; }
    LONG MaskColor() const { return m_maskColor; }
    const ComPtr<jvxImage::IBitmap>& Bitmap() const { return m_bitmap; }
    const ComPtr<jvxImage::IBitmap>& Mask() const { return m_mask; }
    bool IsChanged() const { return m_changed; }

private:
    void EnableControls();
    void Changed();
    bool MakePreviewPixels(const RECT& picture);

    COwnerCtl* m_preview = nullptr;
    QLabel* m_referenceText = nullptr;
    QLabel* m_hint = nullptr;
    std::map<int, QPushButton*> m_buttons;
    int m_kind = 0;
    QString m_path;
    QString m_reference;
    bool m_changed = false;
    ComPtr<jvxImage::IBitmap> m_bitmap;
    ComPtr<jvxImage::IBitmap> m_previewPixels; // the bitmap scaled to the picture rectangle
    LONG m_maskColor = -1;
    ComPtr<jvxImage::IBitmap> m_mask;
    ComPtr<jvxImage::IGraphic> m_graphic;
};
