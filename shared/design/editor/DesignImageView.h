// CDesignImageView: the view of the design frame. It shows the layout of the design user's
// version and orientation on the composite canvas (child 3021), turns the canvas's changes into
// the design's modified flag and into steps of its undo ring, keeps its own element clipboard,
// inserts elements by rubber band and carries the Edit, Layout and Image commands.
#pragma once

#include "shared/design/DesignEffects.h"
#include "shared/design/canvas/ImageCompositeCtrl.h"
#include "shared/design/editor/DesignClipboard.h"
#include "shared/design/editor/DesignCommands.h"
#include "shared/design/editor/DesignUndo.h"
#include "shared/design/editor/DesignUser.h"

#include "platform/engine/IDesignElement.h"

#include "shared/window/Commands.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

/// The layout now shown (may be null); fired on the design.
class ImageCtlSet : public Event
{
public:
    explicit ImageCtlSet(jvxImage::IComposite* shown) : layout(shown) {}
    jvxImage::IComposite* layout;
};
/// The canvas's selection changed; fired on the design.
class ImageCtlSelectionChange : public Event
{
public:
    explicit ImageCtlSelectionChange(const ParseItemList& items) : selection(items) {}
    const ParseItemList& selection;
};

class CDesignImageView : public QWidget,
                         public CDesignUser,
                         public CImageCompositeCtrlUser,
                         public CommandTarget
{
public:
    explicit CDesignImageView(QWidget* parent = nullptr);
    ~CDesignImageView() override;

    bool Create();
    CImageCompositeCtrl& Canvas() { return *m_canvas; }
    ComPtr<jvxImage::IComposite> GetCurrentLayout() const;
    void ShowCurrentLayout();
    bool OnCmdMsg(UINT id, CCmdUI* update) override;

    void SetInsertTool(int tool);
    /// The image fill mode (1 fit, 2 fill, 3 stretch) of the one selected hole or labeled image.
    void SetImageFill(int mode);
    /// A picture element made from a file the user chooses (a vector graphic, or a bitmap after
    /// the bitmap mask dialog); null when cancelled or when the file is no picture.
    ComPtr<IUnknown> ChooseImageFile();
    /// The filter of the image file chooser.
    static QString ImageFileFilter();
    /// The folder the image file chooser starts in and keeps ("Design Graphics" of "Paths"):
    /// the program points it at its setting; by default the view keeps its own.
    static void SetDesignGraphicsFolder(QString* folder);
    static QString& DesignGraphicsFolder();
    /// "Set Mask": the bitmap mask dialog on a bitmap element (the image mask dialog with Shift,
    /// or for an element that carries a mask object); OK puts the copy in its place.
    void SetMask();
    /// The bitmap mask dialog on `bitmap`; true on OK. Replaceable for tests.
    using BitmapMaskDialogRunner = std::function<bool(QWidget* parent, jvxImage::IBitmap* bitmap)>;
    static void SetBitmapMaskDialogRunner(BitmapMaskDialogRunner runner);
    bool RunBitmapMaskDialog(jvxImage::IBitmap* bitmap);
    /// Edits the one selected element in the dialog of its kind; OK puts the edited copy in its
    /// place as one change, Cancel leaves the layout alone.
    void EditSelectedElement();
    /// Runs the dialog of an element's kind on `copy`; true on OK. Replaceable for tests.
    using ElementDialogRunner =
        std::function<bool(QWidget* parent, jvxImage::IDesignElement* copy, LONG kind)>;
    static void SetElementDialogRunner(ElementDialogRunner runner);
    /// "Set Effects": the effects dialog over the one selected element, each change shown on the
    /// layout at once; OK keeps the new effects, Cancel puts the old ones back.
    void SetEffects();
    /// "Copy Effects" / "Paste Effects": the clipboard of the element's kind of units (abstract
    /// units, or any other).
    void CopyEffects();
    void PasteEffects();
    /// `holeMode` -1 for the holes of a pack layout, else 1 (the hole dialog's fill choice).
    static bool RunElementDialog(QWidget* parent, jvxImage::IDesignElement* copy, LONG kind, int holeMode);
    int InsertTool() const { return m_insertTool; }
    const CDesignUndo& Undo() const { return m_undo; }
    const CDesignClipboard& Clipboard() const { return m_clipboard; }
    /// The selected elements as indices into the shown layout, in selection order.
    std::vector<LONG> SelectedIndices() const;
    void SelectIndices(const std::vector<LONG>& indices);
    DesignViewState CommandContext() const;

    // EventSink
    void OnConnect(EventSource* source) override;
    void OnDisconnect(EventSource* source) override;
    int OnEvent(EventSource* source, const Event* event) override;

    // CImageCompositeCtrlUser
    void OnMouseCaptured() override {}
    void OnDblClick() override;
    void OnBeginInsertRect() override {}
    void OnTrackInsertRect() override {}
    void OnEndInsertRect() override;
    void OnChanged() override;
    void OnAdjustFrame(VARIANT* frame, USHORT kind) override;
    void OnModified() override;
    void OnBeginBatch() override;
    void OnEndBatch() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// A bitmap element with `shift` held: the bitmap mask dialog on the copy, committed on OK;
    /// true when the element was such (whatever the dialog's answer).
    bool EditBitmapMask(LONG index, IUnknown* copy, jvxImage::IEffects* effects, bool shift);
    void ReplaceElement(LONG index, IUnknown* copy, jvxImage::IEffects* effects, bool select);
    /// The effect clipboard of the frame's kind of units, made for that frame when first used.
    CDesignEffects& EffectsClipboard(const jvxImage::TJvxFrame& frame);
    /// The size effects are made for: the element's frame.
    static LayoutSize EffectsSize(const jvxImage::TJvxFrame& frame);

    std::unique_ptr<CDesignEffects> m_effectsCopyUnits1;
    std::unique_ptr<CDesignEffects> m_effectsCopy;
    void RunCommand(UINT id);
    /// Runs `work` with the batch flag set; OnModified once when the layout changed meanwhile.
    template <class Work> void InBatch(bool clearModified, Work work);
    void UndoOrRedo(bool redo);
    void Cut();
    void Paste();
    void Delete();
    void Move(UINT id);

    CImageCompositeCtrl* m_canvas = nullptr;
    CDesignClipboard m_clipboard;
    CDesignUndo m_undo;
    bool m_inBatch = false;
    bool m_modifiedInBatch = false;
    int m_insertTool = 0;
    int m_selected = 0;
    bool m_layoutSelected = false;
};
