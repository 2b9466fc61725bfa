// CIndividualImagesFrame: the frame of the Images mode: its view of the job's individual images,
// the tool bar, the image corrections and image find bars docked at the left, and the floating
// import options panel. The bars' and the panel's contents come with their own tools.
#pragma once

#include "plenwick/document/TheDocument.h"
#include "shared/window/ModeFrame.h"

class CAlphaToolBar;
class CImageFindDlg;
class CImageCorrectDlg;
class CIndividualImagesView;
class EventSource;
class QDockWidget;

class CIndividualImagesFrame : public CModeFrame, public CTheDocumentUser
{
public:
    static constexpr UINT MenuId = 511;

    /// The frame of mode `mode` (2) with the menu and accelerator table `menuId` (511).
    CIndividualImagesFrame(CTheDocument& document, int mode = 2, UINT menuId = MenuId);
    ~CIndividualImagesFrame() override;

    /// The program's event source, whose scanned codes the image find bar follows; set before
    /// the frame is created (may stay null).
    void SetApplicationEvents(EventSource* application) { m_application = application; }

    CIndividualImagesView* GetView() const { return m_view; }
    CImageFindDlg* ImageFind() const { return m_imageFind; }
    QDockWidget* CorrectionsBar() const { return m_correctionsBar; }
    CImageCorrectDlg* ImageCorrectDlg() const { return m_correctDlg; }
    QDockWidget* FindBar() const { return m_findBar; }
    QDockWidget* ImportPanel() const { return m_importPanel; }

    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    void OnActivateMode() override;
    void OnDeactivateMode() override;
    void SetViewFocus() override;
    /// The frame acts on no document event.
    int OnEvent(EventSource* source, const Event* event) override;

protected:
    int OnCreate(const CREATESTRUCT& cs) override;

private:
    QDockWidget* MakeBar(UINT id, UINT templateId, const QString& title);
    /// Puts `content` into `bar` inside a scroll area at least `shortest` pixels high (or as high
    /// as `content` wants, when less).
    static void ScrollInBar(QDockWidget* bar, QWidget* content, int shortest);

    CIndividualImagesView* m_view = nullptr;
    CAlphaToolBar* m_toolBar = nullptr;
    QDockWidget* m_correctionsBar = nullptr;
    CImageCorrectDlg* m_correctDlg = nullptr;
    QDockWidget* m_findBar = nullptr;
    CImageFindDlg* m_imageFind = nullptr;
    EventSource* m_application = nullptr;
    QDockWidget* m_importPanel = nullptr;
};
