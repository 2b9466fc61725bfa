#include "plenwick/app/ModeFrames.h"

#include "plenwick/app/ModeMenus.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/details/pages/DetailsFrame.h"
#include "plenwick/images/IndividualImagesFrame.h"
#include "plenwick/match/MatchFrame.h"
#include "shared/design/editor/DesignFrame.h"

#include <array>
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
    // One line per mode whose frame is built, in mode order.
    RegisterModeFrame(Mode::Details, MakeDetailsFrame);
    RegisterModeFrame(Mode::Images,
                      [](CTheDocument& document, int mode, UINT menuId)
                      {
                          auto* frame = new CIndividualImagesFrame(document, mode, menuId);
                          frame->SetApplicationEvents(&TheApp());
                          return frame;
                      });
    RegisterModeFrame(Mode::Match, [](CTheDocument& document, int mode, UINT menuId)
                      { return new CMatchFrame(document, &TheApp(), mode, menuId); });
    RegisterModeFrame(Mode::TemplateDesigner,
                      [](CTheDocument&, int mode, UINT menuId)
                      {
                          InstallDesignFileDialog();
                          return new CDesignFrame(mode, menuId, 2);
                      });
}
