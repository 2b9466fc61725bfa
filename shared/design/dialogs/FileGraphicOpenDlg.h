// CFileGraphicOpenDlg: the file chooser of the graphic value dialog, with the program's graphic
// filters and a panel that decides whether a chosen file is kept as a reference and whether its
// full path or only its name is kept; and the "Graphics" settings that the panel and the
// dialog use.
#pragma once

#include <QFileDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QRadioButton;
class RegistryStore;

/// The section "Graphics": the folder of the last graphic file chosen ("Path"), keep a chosen
/// bitmap file as a reference ("Reference", default on) and, with that, keep its full path
/// rather than its bare name ("KeepPath", default on).
struct GraphicsSettings
{
    QString path;
    bool reference = true;
    bool keepPath = true;
};
GraphicsSettings& GetGraphicDialogSettings();
void LoadGraphicDialogSettings(const RegistryStore& profile);
void SaveGraphicDialogSettings(RegistryStore& profile);

/// The chooser (the classic, non-native dialog): "Graphic Files", "Bitmap Files", "Vector
/// Files" and "All Files", with the panel of resource 623 below the file list.
class CFileGraphicOpenDlg : public QFileDialog
{
public:
    enum
    {
        IDD = 623,
        IDC_REFERENCE = 1827,
        IDC_KEEP_PATH = 3154,
        IDC_DISCARD_PATH = 3155,
        IDC_SEARCH_HINT = 3156,
    };

    CFileGraphicOpenDlg(const QString& title, const QString& folder, QWidget* parent);
    ~CFileGraphicOpenDlg() override;

    /// The filter texts in the chooser's order.
    static QStringList Filters();

    QCheckBox* ReferenceBox() const { return m_reference; }
    QRadioButton* KeepPathButton() const { return m_keepPath; }
    QRadioButton* DiscardPathButton() const { return m_discardPath; }
    QLabel* SearchHint() const { return m_hint; }

    /// Check box 1827 clicked: 3154 to 3156 follow it.
    void OnReferenceClicked();

private:
    void SavePanel();

    QCheckBox* m_reference = nullptr;
    QRadioButton* m_keepPath = nullptr;
    QRadioButton* m_discardPath = nullptr;
    QLabel* m_hint = nullptr;
};
