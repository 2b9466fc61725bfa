#include "plenwick/app/ModeFrames.h"

#include "plenwick/app/AppEvents.h"
#include "plenwick/app/ModeMenus.h"
#include "plenwick/app/ProgramDialogs.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/details/pages/DetailsFrame.h"
#include "plenwick/document/color/IcmSourceSpace.h"
#include "plenwick/images/IndividualImagesFrame.h"
#include "plenwick/imaging/dialogs/ImageMaskDlg.h"
#include "plenwick/match/MatchFrame.h"
#include "plenwick/match/poses/PosesFrame.h"
#include "plenwick/settings/Options.h"
#include "shared/design/canvas/ImageCompositeCtrl.h"
#include "shared/design/editor/BitmapMaskDlg.h"
#include "shared/design/editor/DesignFrame.h"
#include "shared/design/editor/DesignImageView.h"
#include "shared/shell/ShellFrame.h"

#include <array>
#include <memory>
#include <utility>

namespace
{
std::array<ModeFrameFactory, 5>& Factories()
{
    static std::array<ModeFrameFactory, 5> factories;
    return factories;
}
} // namespace

void RegisterModeFrame(int mode, ModeFrameFactory factory)
{
    if (mode >= 1 && mode <= 5)
        Factories()[static_cast<std::size_t>(mode - 1)] = std::move(factory);
}

CModeFrame* MakeModeFrame(CTheDocument& document, int mode, UINT menuId)
{
    if (mode >= 1 && mode <= 5)
    {
        if (const ModeFrameFactory& factory = Factories()[static_cast<std::size_t>(mode - 1)])
        {
            if (CModeFrame* frame = factory(document, mode, menuId))
                return frame;
        }
    }
    return new CModeFrame(mode, menuId);
}

void InstallModeFrames()
{
    // The graphic cells of the Details mode and the designer's graphics take their masks
    // from the mask dialog.
    InstallGraphicMaskDialog();
    // Template files are chosen starting in "Design Files" and on the filter chosen last.
    InstallProgramDesignFileDialog();
    // One line per mode whose frame is built, in mode order.
    RegisterModeFrame(Mode::Details, MakeDetailsFrame);
    RegisterModeFrame(Mode::Images,
                      [](CTheDocument& document, int mode, UINT menuId)
                      {
                          auto* frame = new CIndividualImagesFrame(document, mode, menuId);
                          frame->SetApplicationEvents(&TheApp());
                          return frame;
                      });
    RegisterModeFrame(Mode::Poses, [](CTheDocument& document, int mode, UINT menuId)
                      { return new CPosesFrame(document, &TheApp(), mode, menuId); });
    RegisterModeFrame(Mode::Match, [](CTheDocument& document, int mode, UINT menuId)
                      { return new CMatchFrame(document, &TheApp(), mode, menuId); });
    RegisterModeFrame(Mode::TemplateDesigner,
                      [](CTheDocument& document, int mode, UINT menuId)
                      {
                          // The canvas shows the pictures of the job's image types in their
                          // spaces, as the export renders them.
                          CImageCompositeCtrl::SetSourceSpaceFactory(
                              [&document] { return std::make_unique<ImageSourceSpace>(&document); });
                          // Picture files start in "Design Graphics"; masks come from "Set Mask".
                          CDesignImageView::SetDesignGraphicsFolder(&GetOptions().paths.designGraphics);
                          CBitmapMaskDlg::SetImageMaskDialog(
                              [](const ComPtr<jvxImage::IBitmap>& current, QWidget* parent,
                                 ComPtr<jvxImage::IBitmap>& result)
                              {
                                  CImageMaskDlg dialog(current.Get(), parent);
                                  if (dialog.exec() != QDialog::Accepted)
                                      return false;
                                  result = dialog.GetMask();
                                  return true;
                              });
                          auto* frame = new CDesignFrame(mode, menuId, 2);
                          // An exit is refused while the user cancels the save question.
                          frame->KeepSink(
                              ConnectExitCheck(TheApp(), [frame] { return frame->CanCloseDesign(); }));
                          return frame;
                      });
}
