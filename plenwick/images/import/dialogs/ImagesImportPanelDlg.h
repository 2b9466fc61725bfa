// CImagesImportPanelDlg: the content of the floating "Images Import Options Panel" of the Images
// mode: pausing the import, following imported images, and where incoming images of a job
// with sequentially numbered images go (to the end, inserted at or replacing from the selected
// image, forwards or in reverse). It only sets the process-wide import switches.
#pragma once

#include "shared/foundation/EventSink.h"

#include <QWidget>

class CTheDocument;
class QCheckBox;
class QGroupBox;
class QRadioButton;

class CImagesImportPanelDlg : public QWidget, public EventSink
{
public:
    explicit CImagesImportPanelDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImagesImportPanelDlg() override;
    int OnEvent(EventSource* source, const Event* event) override;

private:
    void OnPause();
    void ReadPlacement();
    void UpdateControls();
    /// The one selected image's number, 0 unless exactly one image is selected.
    int SelectedImageNumber();

    CTheDocument& m_doc;
    QCheckBox* m_pause;
    QCheckBox* m_follow;
    QCheckBox* m_reverse;
    QGroupBox* m_group;
    QRadioButton* m_placement[3];
};
