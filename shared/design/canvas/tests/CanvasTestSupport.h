// What the canvas tests share: an owner that records the canvas's calls, layouts of coloured
// picture elements, and a fixture with a canvas in a shown window.
#pragma once

#include "shared/design/canvas/ImageCompositeCtrl.h"

#include "shared/window/testing/WindowTest.h"

#include "platform/engine/IComposite.h"

#include <QColor>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Records each call by name, in order; OnAdjustFrame also keeps the frame and the kind, and
/// may replace the frame.
class RecordingOwner : public CImageCompositeCtrlUser
{
public:
    void OnMouseCaptured() override { calls.push_back("MouseCaptured"); }
    void OnDblClick() override { calls.push_back("DblClick"); }
    void OnBeginInsertRect() override { calls.push_back("BeginInsertRect"); }
    void OnTrackInsertRect() override { calls.push_back("TrackInsertRect"); }
    void OnEndInsertRect() override
    {
        calls.push_back("EndInsertRect");
        if (onEndInsert)
            onEndInsert();
    }
    void OnChanged() override { calls.push_back("Changed"); }
    void OnAdjustFrame(VARIANT* frame, USHORT kind) override;
    void OnModified() override { calls.push_back("Modified"); }
    void OnBeginBatch() override { calls.push_back("BeginBatch"); }
    void OnEndBatch() override { calls.push_back("EndBatch"); }

    /// The calls joined by spaces, and cleared.
    std::string Take();

    std::vector<std::string> calls;
    std::vector<jvxImage::TJvxFrame> adjusted;
    std::vector<USHORT> kinds;
    /// When set, the frame the owner writes back in OnAdjustFrame.
    std::function<void(jvxImage::TJvxFrame&)> adjust;
    std::function<void()> onEndInsert;
};

/// A new picture element showing a `width` by `height` picture of one colour.
ComPtr<IUnknown> MakePicture(QColor colour, int width = 8, int height = 8);

/// A layout of the size with one coloured picture per frame (colours repeat).
ComPtr<jvxImage::IComposite> MakeLayout(const LayoutSize& size,
                                        const std::vector<jvxImage::TJvxFrame>& frames);

/// An inch frame.
inline jvxImage::TJvxFrame Inch(double x, double y, double width, double height, double rotation = 0)
{
    return jvxImage::TJvxFrame{kUnitInch, x, y, width, height, rotation};
}

class CanvasTest : public WindowTest
{
protected:
    CanvasTest();
    ~CanvasTest() override;

    /// Creates the canvas as a child of a shown host window with a client of `width` by
    /// `height`.
    void MakeCanvas(int width = 600, int height = 400, DWORD exStyle = 0);
    /// Shows the layout and forgets the calls that made.
    void Show(const ComPtr<jvxImage::IComposite>& layout);
    /// The window pixel of a layout point, from the canvas's layout rectangle.
    POINT At(double x, double y) const;
    /// The view node of element `index` (0 is the root).
    const ParseItem* Node(LONG index) const { return canvas->View()->Item(index).get(); }
    /// The view indexes of the selected nodes, in selecting order.
    std::vector<LONG> Selected() const;

    DesignerSettings settings;
    RecordingOwner owner;
    std::unique_ptr<CImageCompositeCtrl> canvas;
    ComPtr<jvxImage::IComposite> layout;
};
