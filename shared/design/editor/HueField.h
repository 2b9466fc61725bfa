// The hue field of the holder dialogs: the hue edit with its spin, which runs from 0 to 359 and
// wraps (a typed hue of 360 or more is taken modulo 360), beside the sepia hue swatch; a hue
// typed shows on the swatch, a hue picked on the swatch shows in the edit.
#pragma once

#include "shared/window/Wnd.h"

#include <QSpinBox>
#include <QWidget>

class CSepiaHueSwatchCtl;

/// The hue spin: any whole number may be typed; the arrows step within 0..359 and wrap.
class CHueSpinBox : public QSpinBox
{
public:
    explicit CHueSpinBox(QWidget* parent = nullptr);
    void stepBy(int steps) override;
};

class CHueField : public QWidget, public MessageTarget
{
public:
    /// `id` names the edit (its control id); the swatch is control 3272.
    CHueField(int id, QWidget* parent);
    ~CHueField() override;
    QSpinBox* Spin() const { return m_spin; }
    CSepiaHueSwatchCtl* Swatch() const { return m_swatch; }
    /// The hue in 0..359; an emptied edit counts as 0.
    int Hue() const;
    void SetHue(int hue);

    // The swatch's EN_CHANGE when a hue is picked with the mouse.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CHueSpinBox* m_spin = nullptr;
    CSepiaHueSwatchCtl* m_swatch = nullptr;
};

/// The value of a spin edit, 0 when its text was emptied.
int SpinValueOrZero(const QSpinBox* spin);
