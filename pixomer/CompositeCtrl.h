// CJvxImageCompositeCtrl: the composite-image control. It shows its engine image (normally a
// layout of placed elements) fitted into its client area with background images behind it and
// foreground images in front of it; the user selects, moves and resizes elements (the host
// confirms each proposed frame through AdjustFrame), deletes them through the editing command
// target, or in mode 1 marks an area whose frame in the image's units the host reads.
#pragma once

#include "pixomer/CompositeViewItems.h"
#include "pixomer/ImageCollection.h"
#include "pixomer/ImageCtrl.h"
#include "shared/design/DragFrame.h"

#include <map>
#include <vector>

namespace jvxImage
{
struct IComposite;
}

namespace pixomer
{
/// The layout that encloses an item's element: null when the item has no enclosing item or that
/// item's element is no layout; any other failure raises a COM error.
ComPtr<jvxImage::IComposite> EnclosingLayout(IImageParseItem* item);
/// The layout's index of the element (by COM identity); -1 when it holds none.
LONG IndexInLayout(jvxImage::IComposite* layout, IUnknown* element);

class CJvxImageCompositeCtrl final : public CJvxImageCtrl, public IOleCommandTarget
{
public:
    static ComPtr<IUnknown> Create();

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return COleControl::QueryInterface(riid, object);
    }
    ULONG AddRef() override { return COleControl::AddRef(); }
    ULONG Release() override { return COleControl::Release(); }

    // IOleCommandTarget
    HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
    HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;

    /// The mapping of the image into the client rectangle less a margin of 4 dialog units.
    CompositeMapping ComputeMapping(const RECT& client);
    /// The marked rectangle as a frame in the image's units (VT_EMPTY without an image).
    Variant GetAreaMarked();

private:
    CJvxImageCompositeCtrl();
    ~CJvxImageCompositeCtrl() override;

    struct StartFrames
    {
        jvxImage::TJvxFrame frame;
        jvxImage::TJvxFrame viewFrame;
    };

    void* FindInterface(REFIID riid) override;
    HRESULT InvokeMember(DISPID id, WORD flags, const DispArgs& args, VARIANT* result) override;
    CLSID ClassId() const override { return CLSID_JvxImageComposite; }
    DWORD MiscStatus() const override { return 0x20191; }
    std::vector<CLSID> PropertyPages() const override { return {CLSID_JvxImageCompositePropPage}; }
    void OnResetState() override;
    void OnSize() override;
    void OnImageChanged() override;
    void OnDraw(RasterDC& dc, const RECT& bounds, const RECT& invalid) override;
    bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool PreTranslateMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Interface (the members of the dispatch interface).
    void SetCompositeImage(IUnknown* image);
    void SetShowAreaMarked(bool show);
    void SetShowSelection(bool show);
    void SetMode(SHORT mode);
    void AddImageTo(std::vector<ComPtr<IUnknown>>& list, IUnknown* image);
    void ClearImages(std::vector<ComPtr<IUnknown>>& list);
    CImageCollection& Selection();

    // Drawing and mapping.
    ComPtr<CCompositeView> BuildView();
    /// Rebuilds the view after a size or image change and fires SelectChange when the refresh of
    /// the selection says so.
    void RebuildAfterChange();
    LayoutSize ImageExtent() const;
    void DrawMarkedArea(RasterDC& dc, bool force);
    /// `painting`: `dc` is the buffer of a repaint, not the host's surface as it stands.
    void DrawSelection(RasterDC& dc, bool force, bool painting = false);
    void DrawTrackerAlways(RasterDC& dc, bool painting = false);
    void DrawTracker(RasterDC& dc, bool painting);
    RECT NormalisedMark() const;

    // Selection, dragging and marking.
    void OnLButtonDown(WPARAM flags, POINT point);
    void OnLButtonUp(WPARAM flags, POINT point);
    void OnMouseMove(WPARAM flags, POINT point);
    IImageParseItem* HitTestImages(POINT point) const;
    bool IsRootElement(IImageParseItem* item) const;
    void ReplaceSelection(IImageParseItem* item);
    void ToggleSelection(IImageParseItem* item);
    /// True (after a beep) when toggling the item would mix the root item with elements.
    bool MixingBeeps(IImageParseItem* item);
    void ClickSelect(WPARAM flags, POINT point);
    void CycleSelect(WPARAM flags, POINT point);
    void TabSelect();
    void RecordStartFrames();
    void BeginMove(POINT point);
    void BeginResize(POINT point, int handle);
    void TrackFrames(POINT point, int context);
    void FinishDrag();
    bool PtInRects(POINT point) const;
    void DrawMarkChange(POINT point);
    void BeginAreaMark(POINT point);
    void TrackAreaMark(POINT point);
    void UpdateCursor();
    void UpdateTracker();
    /// The frame the host answers in AdjustFrame for the proposed one.
    jvxImage::TJvxFrame AdjustFrame(const jvxImage::TJvxFrame& proposed, SHORT context);

    bool CanDeleteSelection() const;
    void DeleteSelection();

    ComPtr<CCompositeView> m_view;
    ComPtr<CImageCollection> m_selection;
    CDragFrame m_tracker{1};
    RECT m_marked{};
    POINT m_dragStart{};
    bool m_firstMoveDone = false;
    int m_resizeHandle = 0;
    std::map<IUnknown*, StartFrames> m_startFrames;
    SHORT m_mode = 0;
    int m_tracking = 0;
    std::vector<ComPtr<IUnknown>> m_backgrounds;
    std::vector<ComPtr<IUnknown>> m_foregrounds;
    BOOL m_showAreaMarked = TRUE;
    BOOL m_showSelection = TRUE;
    /// While the frames of a drag are set, the image's change notifications are gathered into
    /// one rebuild after the last element.
    bool m_batching = false;
    bool m_changePending = false;
};
} // namespace pixomer
