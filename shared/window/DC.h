// CDC: the device context of the window layer, drawing with QPainter into an image (a layer
// window's retained surface, a memory bitmap) or through a painter given from outside (a
// printer). It keeps the graphics interface's state and pixel conventions: rectangles exclude
// their right and bottom edges, LineTo excludes its end point, text is placed by its cell's top.
#pragma once

#include "shared/window/Gdi.h"

#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDC;
using HDC = CDC*;
class Wnd;

class CDC
{
public:
    /// A device context with no device (CreateCompatibleDC gives it a 1 by 1 bitmap).
    CDC();
    /// Draws into `image` (format RGB32 or ARGB32_Premultiplied), which must outlive it.
    explicit CDC(QImage* image);
    /// Draws through an active painter given from outside (printing); it must outlive this.
    explicit CDC(QPainter* painter);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() { return this; }
    static CDC* FromHandle(HDC dc) { return dc; }
    /// A memory device context compatible with `dc` (or the screen): a 1 by 1 bitmap selected.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    /// The image drawn into, or null (a painter device or none).
    QImage* Image() const { return m_image; }
    QPainter* ExternalPainter() const { return m_external; }
    /// Called with each device rectangle drawn into (the window asks for it to be shown).
    void SetDrawHook(std::function<void(const QRect&)> hook) { m_drawHook = std::move(hook); }

    // Selected objects. Each returns the object selected before (stock objects at first).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    /// Selects a bitmap into a memory device context: drawing goes into its image.
    CBitmap* SelectObject(CBitmap* bitmap);
    /// Selects a stock object; returns the previous object of the same kind.
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return m_state.penObject; }
    CBrush* GetCurrentBrush() const { return m_state.brushObject; }
    CFont* GetCurrentFont() const { return m_state.fontObject; }
    CBitmap* GetCurrentBitmap() const { return m_bitmap; }

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_state.textColour; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_state.bkColour; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }
    int SetROP2(int mode);
    int GetROP2() const { return m_state.rop2; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_state.textAlign; }
    POINT SetBrushOrg(int x, int y);

    /// Saves the whole state; returns its level (1 for the first).
    int SaveDC();
    /// Restores the state of `level`, or of the last save for -1.
    BOOL RestoreDC(int level);

    // Coordinates: device = (logical - window origin) * viewport extent / window extent
    // + viewport origin.
    int SetMapMode(int mode);
    int GetMapMode() const { return m_state.mapMode; }
    POINT SetWindowOrg(int x, int y);
    POINT SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    POINT GetWindowOrg() const { return m_state.windowOrg; }
    POINT OffsetWindowOrg(int dx, int dy);
    POINT SetViewportOrg(int x, int y);
    POINT SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    POINT GetViewportOrg() const { return m_state.viewportOrg; }
    POINT OffsetViewportOrg(int dx, int dy);
    SIZE SetWindowExt(int cx, int cy);
    SIZE GetWindowExt() const { return m_state.windowExt; }
    SIZE SetViewportExt(int cx, int cy);
    SIZE GetViewportExt() const { return m_state.viewportExt; }
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;

    // Clipping (IntersectClipRect and ExcludeClipRect take logical coordinates, regions device
    // coordinates). Each returns the kind of region left (NULLREGION, SIMPLEREGION, ...).
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const RECT* rect);
    /// Replaces the clip by the region, or removes it for null.
    int SelectClipRgn(const CRgn* region);
    /// Sets the clip of the device: the bounds of what may be drawn at all (a paint's update
    /// region); SelectClipRgn works inside it.
    void SetDeviceClip(const QRegion& region);
    /// The clip's bounds in logical coordinates (the device's bounds when nothing clips).
    int GetClipBox(RECT* rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(const RECT* rect) const;

    // Filling and lines.
    void FillRect(const RECT* rect, CBrush* brush);
    void FillSolidRect(const RECT* rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FrameRect(const RECT* rect, CBrush* brush);
    void InvertRect(const RECT* rect);
    /// The dotted focus frame, drawn by inverting every other pixel: drawing it twice removes it.
    void DrawFocusRect(const RECT* rect);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    /// Outline with the pen from left..right-1, interior with the brush.
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(const RECT* rect);
    BOOL Polygon(const POINT* points, int count);
    BOOL Polyline(const POINT* points, int count);
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    /// Draws from the current position to (x, y), without the end pixel; (x, y) becomes current.
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    POINT GetCurrentPosition() const { return m_state.position; }
    COLORREF SetPixel(int x, int y, COLORREF colour);
    BOOL SetPixelV(int x, int y, COLORREF colour);
    /// The pixel's colour, CLR_INVALID outside the device or the clip.
    COLORREF GetPixel(int x, int y) const;
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sw, int sh,
                    DWORD rop);
    /// Draws a picture at a logical position, scaled to `width` by `height` when they are given.
    void DrawImage(int x, int y, const QImage& image, int width = -1, int height = -1);

    /// The three-dimensional edges of the classic look; with BF_ADJUST the rectangle shrinks by
    /// what was drawn.
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    /// Scroll arrows, check boxes, radio buttons and push buttons in the classic look.
    BOOL DrawFrameControl(RECT* rect, UINT type, UINT state);

    // Text.
    BOOL TextOut(int x, int y, const QString& text);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const QString& text,
                    const int* dx = nullptr);
    /// Formats `text` into `rect` (DT_ flags: alignment, single line, word break, ellipses, prefix,
    /// DT_CALCRECT). Returns the height of the text.
    int DrawText(const QString& text, RECT* rect, UINT format);
    SIZE GetTextExtent(const QString& text) const;
    SIZE GetOutputTextExtent(const QString& text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
    /// The Qt font and metrics of the selected font.
    const QFont& Font() const { return m_state.font; }
    int GetDeviceCaps(int index) const;

protected:
    /// Makes `image` the device; with `bottomUp` its rows are stored from the bottom of the picture
    /// up (a device-independent bitmap), so drawing is flipped onto it.
    void AttachImage(QImage* image, bool bottomUp);
    /// Draws on the device of `other` with its state (the fallback of a memory DC).
    void AttachDeviceOf(const CDC& other);

private:
    struct State
    {
        CPen* penObject = nullptr;
        CBrush* brushObject = nullptr;
        CFont* fontObject = nullptr;
        int penStyle = PS_SOLID;
        int penWidth = 1;
        COLORREF penColour = 0;
        bool brushNull = false;
        COLORREF brushColour = RGB(255, 255, 255);
        int brushHatch = -1;
        QImage brushPattern;
        QFont font;
        COLORREF textColour = 0;
        COLORREF bkColour = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        UINT textAlign = TA_LEFT | TA_TOP;
        POINT brushOrg;
        int mapMode = MM_TEXT;
        POINT windowOrg;
        POINT viewportOrg;
        SIZE windowExt{1, 1};
        SIZE viewportExt{1, 1};
        POINT position;
        bool clipped = false;
        QRegion clip; // device coordinates, when clipped
    };

    class Scope;
    friend class Scope;

    void ResetState();
    QTransform Transform() const;
    bool IsTranslationOnly() const;
    bool IsUnscaled() const;
    QPoint ToDevicePixel(POINT p) const;
    bool BottomUp() const { return m_flipHeight != 0; }
    QRegion EffectiveClip() const;
    bool ClipRegion(QRegion& region) const;
    QRect DeviceBounds() const;
    QRect ToDevice(const QRect& logical) const;
    QPoint ToDevice(POINT p) const;
    QBrush CurrentQBrush() const;
    QPen CurrentQPen() const;
    void ApplyRop(QPainter& p, int rop2) const;
    void Touched(const QRect& device);
    void FillDevice(const QRect& device, const QBrush& brush, QPainter::CompositionMode mode);
    void InvertDevicePixels(const QRect& device, bool everyOther);
    void DrawTextLine(QPainter& p, const QString& line, int underline, int x, int top, int width) const;
    bool BlitFrom(const QRect& dest, const QImage& source, const QRect& sourceRect, DWORD rop);

    QImage* m_image = nullptr;
    QPainter* m_external = nullptr;
    CBitmap* m_bitmap = nullptr;
    std::unique_ptr<CBitmap> m_defaultBitmap;
    State m_state;
    std::vector<State> m_saved;
    QRegion m_deviceClip; // empty: the whole device
    bool m_hasDeviceClip = false;
    int m_flipHeight = 0; // the height of a bottom-up device, 0 for a top-down one
    std::function<void(const QRect&)> m_drawHook;
};

using DC = CDC;

/// The device context of a paint: built inside OnPaint, it draws into the window's retained
/// surface clipped to the invalid region, which it validates; the region is shown when it ends.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(Wnd* window);
    ~CPaintDC() override;
    /// The bounds of the region being painted (client coordinates).
    RECT m_rcPaint;
    BOOL m_bErase = FALSE;

private:
    Wnd* m_window;
};

/// A device context of a window outside painting: draws into its retained surface and asks for
/// what it drew to be shown.
class CClientDC : public CDC
{
public:
    explicit CClientDC(Wnd* window);
    ~CClientDC() override;

private:
    Wnd* m_window;
};
