// CImageMaskDlg: "Set Mask", the choice of a picture's mask bitmap: none, a uniform grey level
// or a picture file, which can then be inverted, turned and flipped. It works on its own copy;
// the caller's mask object is never changed.
#pragma once

#include "platform/engine/IBitmap.h"

#include <functional>
#include <map>

#include <QDialog>

class QLineEdit;
class QPushButton;
class QWidget;

class CImageMaskDlg : public QDialog
{
public:
    static constexpr int IDD = 642;

    /// A copy of `mask` (or none) becomes the working mask.
    CImageMaskDlg(jvxImage::IBitmap* mask, QWidget* parent);
    ~CImageMaskDlg() override;

    /// The working mask after OK (null: no mask).
    ComPtr<jvxImage::IBitmap> GetMask() const { return m_mask; }

    void OnLoad();
    void OnMake();
    void OnNone();
    void OnInvert();
    void OnRotate(bool clockwise);
    void OnFlip(bool horizontal);

    QLineEdit* Percent() const { return m_percent; }
    QPushButton* Button(int id) const;
    QWidget* Preview() const { return m_preview; }
    /// The folder of the last "&Load" of the program run.
    static QString& LoadFolder();

private:
    void UpdateButtons();
    void Repaint();
    /// Replaces the working mask by a new one whose pixels `change` made from the current ones.
    bool Transform(const std::function<void(QImage&)>& change);

    ComPtr<jvxImage::IBitmap> m_mask;
    QLineEdit* m_percent = nullptr;
    QWidget* m_preview = nullptr;
    std::map<int, QPushButton*> m_buttons;
};
