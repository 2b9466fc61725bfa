// The main window's capture commands: the choice of the camera or image device, and the
// picture acquired with it becoming the shown student's picture.
#include "folidex/capture/ImageDeviceSelectDialog.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/RecordEditor.h"

#include <wx/utils.h>

void MainWindow::selectDevice()
{
    if (!m_devices)
        m_devices = std::make_unique<ImageDeviceHolder>();
    m_devices->SelectDevice(this);
}

void MainWindow::acquireImage()
{
    if (!shownKey())
        return;
    if (!m_devices)
        m_devices = std::make_unique<ImageDeviceHolder>();
    // With Alt held the device is chosen again first.
    if (wxGetKeyState(WXK_ALT) && !m_devices->SelectDevice(this))
        return;
    AcquireRequest request;
    request.folder = m_db->imagesDir();
    request.aspectRatio = m_importAspectRatio;
    if (m_importAspectRatio == 0)
        request.formats = {IFF_JPEG, IFF_PNG};
    TempImageFilePtr file = m_devices->Acquire(this, request);
    if (file)
        m_editor->setImageFromTempFile(*file);
}
