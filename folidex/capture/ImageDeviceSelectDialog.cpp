/*
 * Lets the user pick a capture device and keeps that choice for later pictures. When the dialog
 * starts it creates an enumerator, and each idle event then asks it for one device and adds a row,
 * until the enumerator runs out or throws. Selecting a row sets the chosen device, which the
 * Select button and row activation need before they confirm. The holder runs this dialog when it
 * has no device, then passes the request to the chosen one and returns its picture.
 */
#include "folidex/capture/ImageDeviceSelectDialog.h"

#include "folidex/capture/CapturedBitmap.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Averages the horizontal and vertical conversions so that one gap serves both directions: if 4
// units become 8 by 10 pixels, the result is 9.
int DialogUnits(wxWindow* window, int units)
{
    const wxSize pixels = window->ConvertDialogToPixels(wxSize(units, units));
    return (pixels.GetWidth() + pixels.GetHeight()) / 2;
}

// Gives each column the wider of its content and its header. Content of 120 pixels under a header
// of 60 ends at 120, because the header width is overridden when it comes out narrower.
void FitColumns(wxListView* list)
{
    for (int c = 0; c < list->GetColumnCount(); ++c)
    {
        list->SetColumnWidth(c, wxLIST_AUTOSIZE);
        const int content = list->GetColumnWidth(c);
        list->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
        if (list->GetColumnWidth(c) < content)
            list->SetColumnWidth(c, content);
    }
}
} // namespace

wxString CaptureCaption()
{
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Folidex");
}

void ShowErrorBox(const std::string& intro, const std::exception& error)
{
    try
    {
        wxBell();
        std::string text = intro;
        const std::string what = error.what();
        // The separator is left out when the intro is empty, so the error's text then stands
        // alone.
        if (!what.empty())
            text += (text.empty() ? "" : "\n\n") + what;
        wxMessageBox(Wx(text), CaptureCaption(), wxOK | wxICON_EXCLAMATION, wxGetActiveWindow());
    }
    catch (...)
    {
    }
}

ImageDeviceSelectDialog::ImageDeviceSelectDialog(
    wxWindow* parent, std::function<std::unique_ptr<ImageDeviceEnumerator>()> makeEnumerator)
    : m_makeEnumerator(std::move(makeEnumerator))
{
    Create(parent, wxID_ANY, Wx(CaptureText("Select camera/image device")), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN);
    m_list =
        new wxListView(this, wxID_ANY, wxDefaultPosition, wxSize(360, 180), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn(Wx(CaptureText("Device")));
    m_list->AppendColumn(Wx(CaptureText("Type")));
    m_select = new wxButton(this, wxID_OK, Wx(CaptureText("Select")));
    auto* cancel = new wxButton(this, wxID_CANCEL, Wx(CaptureText("Cancel")));
    m_select->SetDefault();

    const int s = DialogUnits(this, 4), l = DialogUnits(this, 7);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_list, 1, wxEXPAND | wxALL, l);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_select, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, s);
    buttons->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, l);
    column->Add(buttons, 0, wxEXPAND | wxBOTTOM, s);
    SetSizerAndFit(column);

    Bind(wxEVT_INIT_DIALOG, &ImageDeviceSelectDialog::onInitDialog, this);
    Bind(wxEVT_IDLE, &ImageDeviceSelectDialog::onIdle, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &ImageDeviceSelectDialog::onSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &ImageDeviceSelectDialog::onDeselected, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ImageDeviceSelectDialog::onActivated, this);
    m_select->Bind(wxEVT_BUTTON, &ImageDeviceSelectDialog::onSelect, this);
    cancel->Bind(wxEVT_BUTTON, &ImageDeviceSelectDialog::onCancel, this);
}

ImageDeviceSelectDialog::~ImageDeviceSelectDialog() = default;

void ImageDeviceSelectDialog::onInitDialog(wxInitDialogEvent& event)
{
    m_select->Enable(false);
    SetCursor(wxCursor(wxCURSOR_ARROWWAIT));
    m_enumerator = m_makeEnumerator ? m_makeEnumerator()
                                    : std::make_unique<ImageDeviceEnumeratorImpl>(CurrentCaptureSources());
    // Set once the enumerator exists, because enumerated() takes this flag without an enumerator
    // to mean that the listing is over.
    m_started = true;
    event.Skip();
}

// Fetches one device per idle event, so the dialog can handle input between devices, though a
// single slow next call still blocks it. A failure ends the whole listing, later kinds included,
// while rows already added stay selectable.
void ImageDeviceSelectDialog::onIdle(wxIdleEvent& event)
{
    if (!m_enumerator)
        return;
    ImageDevicePtr device;
    {
        wxBusyCursor busy;
        try
        {
            device = m_enumerator->next();
        }
        catch (const std::exception& error)
        {
            // A kind that fails lists nothing more; the user hears why.
            m_enumerator.reset();
            SetCursor(wxNullCursor);
            ShowErrorBox(std::string(), error);
            return;
        }
    }
    if (device)
    {
        m_devices.push_back(device);
        const long row = m_list->InsertItem(m_list->GetItemCount(), Wx(device->name()));
        m_list->SetItem(row, 1, Wx(device->kind()));
        // The row carries its device's index in m_devices; that list is only appended to, so the
        // index stays valid.
        m_list->SetItemData(row, long(m_devices.size() - 1));
        FitColumns(m_list);
        // Long names widen the dialog rather than hide the kind.
        int columns = 0;
        for (int c = 0; c < m_list->GetColumnCount(); ++c)
            columns += m_list->GetColumnWidth(c);
        // Outer width minus client width is what the list's own frame takes. With columns of 400
        // pixels and a list 360 wide outside and 356 inside, this asks for 400 + 4 + 24 = 428.
        const int wanted = columns + m_list->GetSize().GetWidth() - m_list->GetClientSize().GetWidth() + 24;
        if (wanted > m_list->GetSize().GetWidth())
        {
            m_list->SetMinSize(wxSize(wanted, m_list->GetMinSize().GetHeight()));
            SetSize(wxSize(std::max(GetSize().GetWidth(), GetBestSize().GetWidth()), GetSize().GetHeight()));
            Layout();
        }
        // Without this request the next device would wait until some other event brought on idle
        // processing.
        event.RequestMore();
        return;
    }
    // Dropped before the message box opens, so an idle event arriving during the box finds nothing
    // left to ask.
    m_enumerator.reset();
    SetCursor(wxNullCursor);
    if (m_list->GetItemCount() == 0)
        wxMessageBox(Wx(CaptureText("No cameras/image devices found.")), CaptureCaption(),
                     wxOK | wxICON_EXCLAMATION, this);
}

void ImageDeviceSelectDialog::onSelected(wxListEvent& event)
{
    const long index = long(m_list->GetItemData(event.GetIndex()));
    m_chosen = index >= 0 && size_t(index) < m_devices.size() ? m_devices[size_t(index)] : nullptr;
    updateSelect();
}

void ImageDeviceSelectDialog::onDeselected(wxListEvent&)
{
    m_chosen = nullptr;
    updateSelect();
}

void ImageDeviceSelectDialog::updateSelect()
{
    m_select->Enable(m_list->GetSelectedItemCount() == 1);
}

void ImageDeviceSelectDialog::onActivated(wxListEvent&)
{
    if (m_chosen)
        EndModal(wxID_OK);
}

void ImageDeviceSelectDialog::onSelect(wxCommandEvent&)
{
    if (m_chosen)
        EndModal(wxID_OK);
}

void ImageDeviceSelectDialog::onCancel(wxCommandEvent&)
{
    m_chosen = nullptr;
    EndModal(wxID_CANCEL);
}

// Cancelling leaves an earlier current device in place.
bool ImageDeviceHolder::SelectDevice(wxWindow* parent)
{
    ImageDeviceSelectDialog dialog(parent);
    if (dialog.ShowModal() != wxID_OK || !dialog.chosen())
        return false;
    m_current = dialog.chosen();
    return true;
}

// Loops until a device gives a final answer. ChooseAnother drops the device, so the next round
// opens the selection again, and cancelling there returns null. Other outcomes keep the device for
// the next picture, and an exception from acquire passes on to the caller.
TempImageFilePtr ImageDeviceHolder::Acquire(wxWindow* parent, const AcquireRequest& request)
{
    for (;;)
    {
        if (!m_current && (!SelectDevice(parent) || !m_current))
            return nullptr;
        AcquireResult result;
        m_current->acquire(result, parent, request);
        if (result.status == AcquireResult::ChooseAnother)
        {
            m_current = nullptr;
            continue;
        }
        return result.status == AcquireResult::Acquired ? result.file : nullptr;
    }
}
