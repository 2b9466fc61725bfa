// CDesignEditAttributeDlg: the "Labeled Holder" dialog (551): the holder's label and the colour
// treatment applied to the image that fills it (black and white, sepia/colorized with a hue, E6
// cross processing), each with its intensity and contrast, cross processing also saturation.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IDesignElement.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class CHueField;

class CDesignEditAttributeDlg : public QDialog
{
public:
    explicit CDesignEditAttributeDlg(QWidget* parent = nullptr);
    void SetElement(jvxImage::IDesignElement* element);
    int exec() override;
    void accept() override;

    QLineEdit* Label() const { return m_label; }
    QPushButton* OkButton() const { return m_ok; }
    QCheckBox* Treatment(int id) const;
    QSpinBox* Hue() const { return m_hue; }
    CHueField* HueField() const { return m_hueField; }
    QSpinBox* Intensity() const { return m_intensity; }
    QSpinBox* Saturation() const { return m_saturation; }

private:
    void OnTreatment(QCheckBox* clicked);
    void UpdateControls();

    ComPtr<jvxImage::IDesignElement> m_element;
    QLineEdit* m_label = nullptr;
    QPushButton* m_ok = nullptr;
    QCheckBox* m_blackWhite = nullptr;
    QCheckBox* m_sepia = nullptr;
    QCheckBox* m_cross = nullptr;
    CHueField* m_hueField = nullptr;
    QSpinBox* m_hue = nullptr;
    QSpinBox* m_intensity = nullptr;
    QSpinBox* m_contrast = nullptr;
    QSpinBox* m_saturation = nullptr;
};
