// The live capture dialog "Image Capture": the video, and the tools Freeze, Take Picture and
// Close.
#pragma once

#include "folidex/capture/DirectShowDevice.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxToolBar;

class VideoWindow : public wxWindow
{
public:
    VideoWindow(wxWindow* parent, DirectShowController* controller, const CaptureWindowState* state);
    void setController(DirectShowController* controller) { m_controller = controller; }

private:
    void onPaint(wxPaintEvent& event);
    DirectShowController* m_controller;
    const CaptureWindowState* m_state;
    wxImage m_live;
    friend class DirectShowWindow;
};

class DirectShowWindow : public wxDialog
{
public:
    enum
    {
        ID_FREEZE = 100,
        ID_TAKE = 101,
        ID_CLOSE = 102,
    };
    DirectShowWindow(wxWindow* parent, FrameSourceFactory factory);
    ~DirectShowWindow() override;
    /// Builds the contents: false with the return code wxID_SETUP (the device cannot be opened)
    /// or wxID_ABORT (it failed later; the user was told).
    bool build();
    PackedDib takeFrame() { return m_state ? m_state->takeFrame() : PackedDib(); }
    wxToolBar* toolBar() const { return m_toolBar; }
    const CaptureWindowState* state() const { return m_state.get(); }

private:
    void onTool(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onFrame(PackedDib&& frame);
    void end(CaptureWindowState::Outcome outcome);

    FrameSourceFactory m_factory;
    std::unique_ptr<DirectShowController> m_controller;
    std::unique_ptr<CaptureWindowState> m_state;
    VideoWindow* m_video = nullptr;
    wxToolBar* m_toolBar = nullptr;
    wxTimer m_timer;
};
