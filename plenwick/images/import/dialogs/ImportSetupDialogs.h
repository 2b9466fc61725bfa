// The two modal dialogs of the import from disk: "Import From Disk Masked", which describes a
// numbered run of files by a folder and a file-name mask, and "Images From Disk Setup", which
// says how imported images are stored and the adjustments applied to them. Both work on the
// "Image From Disk" settings and store them on OK.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CImagesFromDiskMaskedDlg : public QDialog
{
public:
    explicit CImagesFromDiskMaskedDlg(QWidget* parent = nullptr);
    /// OK: a range whose highest number is below its lowest (both not 0) is refused with a beep
    /// and the focus on the highest number; otherwise the values are stored.
    void accept() override;
    QString Example() const;

private:
    void UpdateExample();

    QLineEdit* m_path;
    QLineEdit* m_pre;
    QLineEdit* m_width;
    QLineEdit* m_post;
    QLineEdit* m_ext;
    QLabel* m_example;
    QLineEdit* m_from;
    QLineEdit* m_to;
};

class CImagesFromDiskSetupDlg : public QDialog
{
public:
    /// `referenceForced` (a database job): the reference choice is ticked and cannot change.
    CImagesFromDiskSetupDlg(bool referenceForced, QWidget* parent = nullptr);
    void accept() override;

private:
    void UpdateControls();
    /// Fills the LUT box from the settings' list and chooses `key` ("[name]" when not found).
    void FillLutBox(const QString& key);
    /// "..." (1814): the LUT editor on the settings' list, from the LUT chosen in the box.
    void OnEditLuts();

    bool m_forced;
    QCheckBox* m_reference;
    QRadioButton* m_keepPath;
    QRadioButton* m_discardPath;
    QRadioButton* m_rotate[4];
    QCheckBox* m_vertical;
    QCheckBox* m_horizontal;
    QComboBox* m_lut;
    QCheckBox* m_sharpen;
    QComboBox* m_kernel;
    QLineEdit* m_strength;
};
