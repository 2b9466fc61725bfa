// CBitmapMaskDlg: "Set Bitmap Mask" (615), in which the designer makes part of a bitmap element
// transparent: a click on the picture makes the clicked colour transparent, "From &file ..."
// takes a mask bitmap from the image mask dialog, "&Reset" removes the mask. The preview shows a
// working copy over a hatch; the element's bitmap changes on OK only, by the last action.
#pragma once

#include "shared/controls/OwnerCtl.h"

#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"

#include <QDialog>

#include <functional>
#include <map>

class QPushButton;

class CBitmapMaskDlg : public QDialog, public COwnerCtlOwner
{
public:
    enum
    {
        IDD = 615,
        IDC_PREVIEW = 3135,
        IDC_RESET = 3136,
        IDC_FROM_FILE = 3249,
    };
    enum Action
    {
        kNone = 0,
        kMaskColour = 1,
        kMaskBitmap = 2,
        kRemoveMask = 3,
    };

    /// The image mask dialog: (current mask or null, parent) → true on OK with the resulting
    /// mask (possibly null). The program installs its "Set Mask" dialog; without one a picture
    /// file is chosen and read as the mask.
    using ImageMaskDialog = std::function<bool(const ComPtr<jvxImage::IBitmap>& current, QWidget* parent,
                                               ComPtr<jvxImage::IBitmap>& result)>;
    static void SetImageMaskDialog(ImageMaskDialog dialog);
    /// Runs the installed image mask dialog, or the choice of a mask picture file.
    static bool RunImageMaskDialog(const ComPtr<jvxImage::IBitmap>& current, QWidget* parent,
                                   ComPtr<jvxImage::IBitmap>& result);

    CBitmapMaskDlg(jvxImage::IBitmap* bitmap, QWidget* parent);
    ~CBitmapMaskDlg() override;

    /// The modal run: IDOK when the user pressed OK, IDCANCEL otherwise or when the working
    /// copies could not be made.
    int DoModal();
    /// Prepares the working copy and the picking pixels; false when that fails (the dialog then
    /// ends with IDCANCEL).
    bool OnInitDialog();

    void OnFromFile();
    void OnReset();
    void OnOK();

    void OnCtlPaint(COwnerCtl* ctl, CDC* dc, const RECT& client, const RECT& clip) override;
    void OnCtlLButtonDown(COwnerCtl* ctl, UINT flags, POINT point) override;
    void OnCtlMouseMove(COwnerCtl*, UINT, POINT) override {}

    /// The preview's client rectangle less a twentieth of its size on each side, with the
    /// bitmap fitted inside it and centred.
    RECT DisplayRect() const;

    COwnerCtl* Preview() const { return m_preview; }
    QPushButton* Button(int id) const;
    int LastAction() const { return m_action; }
    LONG MaskColour() const { return m_maskColour; }
    const ComPtr<jvxImage::IBitmap>& Working() const { return m_working; }

private:
    ComPtr<jvxImage::IBitmap> m_bitmap;
    ComPtr<jvxImage::IBitmap> m_working;
    ComPtr<jvxImage::IBitmap> m_pickImage; // the bitmap at the display rectangle's size
    int m_action = kNone;
    LONG m_maskColour = 0;
    ComPtr<jvxImage::IBitmap> m_maskBitmap;
    COwnerCtl* m_preview = nullptr;
    std::map<int, QPushButton*> m_buttons;
    bool m_prepared = false;
};
