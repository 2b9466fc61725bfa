// CImagesFromHotSetupDlg: the modal "Images From Hot Source Setup": what happens to every
// picture taken from a hot source (rotation, mirroring, LUT and sharpening), kept in the
// "Images From Hot" settings and stored on OK only.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CImagesFromHotSetupDlg : public QDialog
{
public:
    explicit CImagesFromHotSetupDlg(QWidget* parent = nullptr);
    void accept() override;
    /// The LUT box's rows: "[name]" first, then the settings' LUT list; `key` (compared exactly)
    /// is selected, the first row when no entry has it.
    void FillLutBox(const QString& key);
    /// The key of the chosen LUT; empty for the first row.
    QString GetSelectedLut() const;

private:
    void OnEditLuts();
    void OnSharpen();

    QComboBox* m_lut;
    QRadioButton* m_rotate[4];
    QCheckBox* m_vertical;
    QCheckBox* m_horizontal;
    QCheckBox* m_sharpen;
    QComboBox* m_kernel;
    QLineEdit* m_strength;
};
