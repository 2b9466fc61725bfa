// CSepiaHueSwatchCtl: a strip of hues from -20 to 380 degrees, pale at the top and richer below,
// with a marker at the chosen hue (0 to 359); dragging picks a hue and tells the notification
// window with EN_CHANGE.
#pragma once

#include "shared/controls/OwnerCtl.h"

#include <QImage>

class CSepiaHueSwatchCtl : public COwnerCtl
{
public:
    CSepiaHueSwatchCtl();

    int GetHue() const { return m_hue; }
    /// Stores the hue (clamped to 0..359) and redraws; no notification.
    void SetHue(int hue);
    /// The window told of changes; the parent when none is set.
    void SetNotifyWindow(HWND window) { m_notify = window; }

    /// The hue under client x in a strip `width` pixels wide: x * 400 / width - 20, clamped.
    static int HueAt(int x, int width);
    /// The strip's pixel (column i, row j) of a w x h strip, as 0x00RRGGBB.
    static uint32_t StripPixel(int i, int j, int w, int h, bool enabled);

    void OnCtlPaint(CDC* dc, const RECT& client, const RECT& clip) override;
    void OnCtlLButtonDown(UINT flags, POINT point) override;
    void OnCtlLButtonUp(UINT flags, POINT point) override;
    void OnCtlMouseMove(UINT flags, POINT point) override;

private:
    void Track(POINT point);
    const QImage& Strip(int w, int h, bool enabled);

    int m_hue = 0;
    bool m_tracking = false;
    HWND m_notify = nullptr;
    QImage m_strip[2]; // disabled, enabled
};
