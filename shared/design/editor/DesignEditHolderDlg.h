// CDesignEditHolderDlg: the "Hole" dialog (650): what fills an image hole (the selected item
// design, an explicit item design or the image), the image's colour treatment and background,
// the pose, view and image-number selectors, and the hole's label built from them.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IDesignElement.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class CHueField;

/// The radio index of a fill kind and back: 1 and 2 swap places; other values stay.
int HoleFillToRadio(int fill);
int HoleRadioToFill(int radio);
/// The hole's label: the base of the fill joined with poses, views and index by " · ".
QString HoleLabel(const QString& base, const QString& poses, const QString& views, const QString& index);

class CDesignEditHolderDlg : public QDialog
{
public:
    explicit CDesignEditHolderDlg(QWidget* parent = nullptr);
    /// Dialogs made from now on offer the image-background option and the image number (on by
    /// default); without them (the stand-alone designer) the dialog edits Pose and View, and a
    /// hole keeps its "no-background" and "index" as they are.
    static void SetImageBackgroundOption(bool on);
    /// `mode` -1 lets the fill be chosen freely (pack layouts); 1 fills with the image only.
    void SetHole(jvxImage::IDesignElement* element, int mode);
    int exec() override;
    void accept() override;

    QRadioButton* FillButton(int radio) const { return m_fill[radio]; }
    QCheckBox* Treatment(int id) const;
    /// Null on a dialog without the image-background option.
    QCheckBox* NoBackground() const { return m_noBackground; }
    QLineEdit* ItemName() const { return m_itemName; }
    QLineEdit* Poses() const { return m_poses; }
    QLineEdit* Views() const { return m_views; }
    QLineEdit* Index() const { return m_index; }
    QSpinBox* Hue() const { return m_hue; }
    CHueField* HueField() const { return m_hueField; }
    void UpdateControls();

private:
    int Fill() const;
    void OnTreatment(QCheckBox* clicked);

    ComPtr<jvxImage::IDesignElement> m_element;
    QRadioButton* m_fill[3] = {};
    QCheckBox* m_blackWhite = nullptr;
    QCheckBox* m_sepia = nullptr;
    QCheckBox* m_cross = nullptr;
    QCheckBox* m_noBackground = nullptr;
    QLineEdit* m_itemName = nullptr;
    QLineEdit* m_poses = nullptr;
    QLineEdit* m_views = nullptr;
    QLineEdit* m_index = nullptr;
    CHueField* m_hueField = nullptr;
    QSpinBox* m_hue = nullptr;
    QSpinBox* m_intensity = nullptr;
    QSpinBox* m_contrast = nullptr;
    QSpinBox* m_saturation = nullptr;
};
