// CDesignEditFillDlg: the "Fill" dialog (770) of a fill element: "normal" (one colour) or
// "fountain" (a two-colour gradient at an angle), its opacity, and a data-field name for each
// colour. Opacity and angle are slider buttons, the colours come from the colour picker. The
// element is read when the dialog opens and written on OK.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IDesignElement.h"

#include <QDialog>

#include <cstdint>

class CColourPicker;
class QComboBox;
class QLabel;
class QLineEdit;

/// The element's angle (a fraction of a turn) in whole degrees -180..179, and back.
int FillAngleToDegrees(double turn);
double DegreesToFillAngle(int degrees);
/// The element's opacity 0..1 in whole percent (truncated), and back.
int FillOpacityToPercent(double opacity);

class CDesignEditFillDlg : public QDialog
{
public:
    explicit CDesignEditFillDlg(QWidget* parent = nullptr);
    void SetFill(jvxImage::IDesignElement* element);
    int exec() override;
    void accept() override;

    QComboBox* TypeList() const { return m_typeList; }
    QLineEdit* OpacityEdit() const { return m_opacityEdit; }
    QLineEdit* AngleEdit() const { return m_angleEdit; }
    CColourPicker* FromPicker() const { return m_fromPicker; }
    CColourPicker* ToPicker() const { return m_toPicker; }
    QLineEdit* FromField() const { return m_fromField; }
    QLineEdit* ToField() const { return m_toField; }
    void SetColours(uint32_t from, uint32_t to);
    int Opacity() const { return m_opacity; }
    int Angle() const { return m_angle; }

private:
    void Exchange();
    void ShowNumbers();
    void UpdateType();

    ComPtr<jvxImage::IDesignElement> m_element;
    int m_opacity = 100;
    int m_angle = 0;
    uint32_t m_from = 0;
    uint32_t m_to = 0;
    QComboBox* m_typeList = nullptr;
    QLineEdit* m_opacityEdit = nullptr;
    QLabel* m_angleLabel = nullptr;
    QLineEdit* m_angleEdit = nullptr;
    CColourPicker* m_fromPicker = nullptr;
    CColourPicker* m_toPicker = nullptr;
    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
};
