// The small dialogs around the images view: the face-detection panel (826), the heights panel
// (845) and the "Height Settings" dialog (846). The panels only edit settings and post their
// commands to the main window, whose images view does the detection.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/TheDocument.h"

#include <QDialog>
#include <QWidget>

class EventSource;
class QCheckBox;
class QLineEdit;
class QPushButton;
class wcSliderButton;

/// Where the panels post their commands (WM_COMMAND to the main window by default).
void PostImagesCommand(QWidget* from, UINT command);

class CImageFacesDlg : public QWidget, public CTheDocumentUser
{
public:
    static constexpr UINT IDD = 826;
    CImageFacesDlg(CTheDocument* document, EventSource* app);
    bool Create(QWidget* parent);
    int OnEvent(EventSource* source, const Event* event) override;
    /// Reads the controls into the options and updates the controls.
    void StoreSettings();
    void UpdateControls();
    void OnDetect();
    void OnDetectAndCrop();
    void OnShowLines();

    QCheckBox* alignX = nullptr;   // 4111
    wcSliderButton* dx = nullptr;  // 4112
    QCheckBox* alignY = nullptr;   // 4114
    wcSliderButton* dy = nullptr;  // 4115
    QCheckBox* size = nullptr;     // 4117
    wcSliderButton* cy = nullptr;  // 4118
    QCheckBox* lines = nullptr;    // 4122
    QPushButton* detect = nullptr; // 4120
    QPushButton* crop = nullptr;   // 4121

private:
    void LoadSettings();
    EventSource* m_app;
    bool m_jobOpen = false;
    bool m_selection = false;
    bool m_loading = false;
};

class CImageHeightsDlg : public QWidget, public CTheDocumentUser
{
public:
    static constexpr UINT IDD = 845;
    CImageHeightsDlg(CTheDocument* document, EventSource* app);
    bool Create(QWidget* parent);
    int OnEvent(EventSource* source, const Event* event) override;
    QPushButton* detect = nullptr; // 4259

private:
    void Update();
    EventSource* m_app;
    bool m_jobOpen = false;
    bool m_selection = false;
};

class CHeightSettingsDlg : public QDialog
{
public:
    static constexpr int IDD = 846;
    CHeightSettingsDlg(const HeightSettings& settings, QWidget* parent);
    /// After OK: the edited copy.
    const HeightSettings& Settings() const { return m_settings; }
    void OnOK();
    QLineEdit* code1 = nullptr;   // 4267
    QLineEdit* height1 = nullptr; // 4268
    QLineEdit* code2 = nullptr;   // 4269
    QLineEdit* height2 = nullptr; // 4270

private:
    HeightSettings m_settings;
};
