/*
 * Shows live video in a modal dialog and turns the frame the user takes into an acquired picture.
 * Frames come in by two paths: a timer polls the controller for its latest RGB frame and repaints
 * the preview, while a grabbed frame is passed to the window's thread and on to the capture state.
 * That state answers tools, Escape and grabbed frames with an outcome that keeps the dialog open
 * or ends it. The dialog has to be built successfully before it is run; when building fails, its
 * return code tells the device why.
 */
#include "folidex/capture/DirectShowWindow.h"

#include "folidex/capture/ImageDeviceSelectDialog.h"

#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <cstring>

namespace
{
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

wxBitmap ToolBitmap(const char* name, const wxArtID& fallback)
{
    wxBitmap bitmap = wxArtProvider::GetBitmap(name, wxART_TOOLBAR, wxSize(48, 48));
    return bitmap.IsOk() ? bitmap : wxArtProvider::GetBitmap(fallback, wxART_TOOLBAR, wxSize(48, 48));
}

// The bottom-up 24-bit bitmap as an image.
wxImage DibImage(const PackedDib& dib)
{
    if (dib.size() < 40)
        return wxImage();
    const auto le = [&](size_t at)
    { return int(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24); };
    const int width = le(4), height = le(8);
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and 15 + 3 with the two
    // low bits cleared gives 16.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (width <= 0 || height <= 0 || dib.size() < 40 + stride * size_t(height))
        return wxImage();
    wxImage image(width, height, false);
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y)
    {
        // The last stored row is the top of the picture, so output row 0 of a 480-high bitmap
        // reads stored row 479. Each pixel is turned from BGR to RGB on the way.
        const uint8_t* row = dib.data() + 40 + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x, out += 3)
        {
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
        }
    }
    return image;
}
} // namespace

VideoWindow::VideoWindow(wxWindow* parent, DirectShowController* controller, const CaptureWindowState* state)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxCLIP_CHILDREN,
               "panel"),
      m_controller(controller), m_state(state)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VideoWindow::onPaint, this);
}

void VideoWindow::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const wxSize size = GetClientSize();
    wxImage image;
    // A held frame wins over the live video, so the picture stands still while the state keeps
    // one. Until the first live frame arrives the image is invalid and the window stays black.
    if (m_state && m_state->holdsFrame())
        image = DibImage(m_state->held());
    else if (m_controller && m_controller->videoShown())
        image = m_live;
    if (image.IsOk() && size.GetWidth() > 0 && size.GetHeight() > 0)
        dc.DrawBitmap(wxBitmap(image.Scale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_HIGH)), 0, 0);
}

DirectShowWindow::DirectShowWindow(wxWindow* parent, FrameSourceFactory factory)
    : wxDialog(parent, wxID_ANY, Wx(CaptureText("Image Capture")), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER),
      m_factory(std::move(factory)), m_timer(this)
{
}

// Destroying the controller here ends the capture thread while the members its receiver uses still
// exist. The video window is a child that the base class deletes later, so its controller pointer
// is cleared first.
DirectShowWindow::~DirectShowWindow()
{
    m_timer.Stop();
    if (m_video)
        m_video->setController(nullptr);
    m_controller.reset();
}

bool DirectShowWindow::build()
{
    const int gap = ConvertDialogToPixels(wxSize(7, 7)).GetWidth();
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_video = new VideoWindow(this, nullptr, nullptr);
    m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NO_TOOLTIPS | wxTB_NODIVIDER | wxTB_NOALIGN);
    m_toolBar->SetToolBitmapSize(wxSize(48, 48));
    m_toolBar->AddCheckTool(ID_FREEZE, Wx(CaptureText("Freeze")),
                            ToolBitmap("media-playback-pause", wxART_TICK_MARK));
    m_toolBar->AddTool(ID_TAKE, Wx(CaptureText("Take Picture")), ToolBitmap("media-record", wxART_FILE_SAVE));
    m_toolBar->AddTool(ID_CLOSE, Wx(CaptureText("Close")), ToolBitmap("media-playback-stop", wxART_CLOSE));
    m_toolBar->Realize();
    column->AddSpacer(gap);
    column->Add(m_video, 0, wxLEFT | wxRIGHT, gap);
    column->AddSpacer(gap);
    column->Add(m_toolBar, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, gap);
    column->AddSpacer(gap);
    SetSizer(column);

    try
    {
        auto controller = std::make_unique<DirectShowController>(m_factory);
        if (!controller->build())
        {
            // No modal loop runs yet, so the code is stored directly for acquire to read: this one
            // leads back to the device choice, wxID_ABORT does not.
            SetReturnCode(wxID_SETUP);
            return false;
        }
        const auto [width, height] = controller->previewSize();
        m_state = std::make_unique<CaptureWindowState>(*controller);
        // The receiver runs on the capture thread, so it only queues the frame for the window's
        // thread. The shared pointer lets the queued call be copied without copying the pixels. It
        // is attached before run starts that thread.
        controller->attach(
            [this](PackedDib&& frame)
            {
                auto shared = std::make_shared<PackedDib>(std::move(frame));
                CallAfter([this, shared] { onFrame(std::move(*shared)); });
            });
        controller->showVideo(true);
        controller->run();
        m_controller = std::move(controller);
        m_video->m_controller = m_controller.get();
        m_video->m_state = m_state.get();
        m_video->SetMinSize(wxSize(width, height));
        m_video->SetSize(wxSize(width, height));
    }
    catch (const std::exception& error)
    {
        ShowErrorBox(CaptureText("Sorry, there was a problem accessing the camera."), error);
        SetReturnCode(wxID_ABORT);
        return false;
    }
    Fit();
    CentreOnParent();
    Bind(wxEVT_TOOL, &DirectShowWindow::onTool, this);
    Bind(wxEVT_TIMER, &DirectShowWindow::onTimer, this);
    Bind(wxEVT_CHAR_HOOK, &DirectShowWindow::onCharHook, this);
    m_timer.Start(40);
    return true;
}

// Repaints in every case, since the held frame may have changed; Stay does nothing more.
void DirectShowWindow::end(CaptureWindowState::Outcome outcome)
{
    m_video->Refresh();
    if (outcome == CaptureWindowState::EndOk)
        EndModal(wxID_OK);
    else if (outcome == CaptureWindowState::EndCancel)
        EndModal(wxID_CANCEL);
}

void DirectShowWindow::onTool(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case ID_FREEZE:
        m_state->freeze(event.IsChecked());
        end(CaptureWindowState::Stay);
        break;
    case ID_TAKE:
        end(m_state->takePicture());
        break;
    case ID_CLOSE:
        end(m_state->close());
        break;
    default:
        event.Skip();
    }
}

void DirectShowWindow::onCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        end(m_state->close());
    else
        event.Skip();
}

void DirectShowWindow::onFrame(PackedDib&& frame)
{
    // A queued frame can be delivered when the modal loop is not running, where EndModal would be
    // invalid; such a frame is dropped.
    if (!IsModal())
        return;
    end(m_state->frameArrived(std::move(frame)));
}

void DirectShowWindow::onTimer(wxTimerEvent&)
{
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    if (!m_controller || !m_controller->videoShown() || !m_controller->latestFrame(rgb, width, height))
        return;
    // wxImage takes ownership of this buffer and releases it with free, which is why it comes from
    // malloc. The rows are already top-down RGB, so a plain copy is enough.
    auto* bytes = static_cast<unsigned char*>(std::malloc(rgb.size()));
    std::memcpy(bytes, rgb.data(), rgb.size());
    m_video->m_live = wxImage(width, height, bytes, false);
    m_video->Refresh(false);
}

void DirectShowDevice::acquire(AcquireResult& result, wxWindow* parent, const AcquireRequest& request)
{
    // The reset sets the status to Nothing, which is what the caller sees after a cancelled dialog
    // or an empty frame.
    result = AcquireResult();
    DirectShowWindow dialog(parent, m_factory);
    if (!dialog.build())
    {
        result.status =
            dialog.GetReturnCode() == wxID_SETUP ? AcquireResult::ChooseAnother : AcquireResult::Nothing;
        return;
    }
    if (dialog.ShowModal() != wxID_OK)
        return;
    PackedDib frame = dialog.takeFrame();
    if (frame.empty())
        return;
    result.file = SaveCapturedBitmap(std::move(frame), request, SuggestedName{request.folder, "CAMERA", ""});
    result.status = AcquireResult::Acquired;
}
