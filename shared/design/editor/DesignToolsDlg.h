// CDesignToolsDlg: the "Tools" bar of the design frame: the selected element's offset and size,
// or the layout's size when the layout itself is selected, typed and applied; the unit choice
// (abstract, or inch and millimetre) and the arrow-key nudge steps of the designer options.
#pragma once

#include "shared/design/CompositeView.h"
#include "shared/design/editor/DesignUser.h"

#include "shared/controls/SliderEdit.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

class CDesignToolsDlg : public QWidget, public CDesignUser
{
public:
    /// The Angle edit: whole degrees with the degree sign.
    class wcSliderButton_Degrees : public wcSliderButton
    {
    public:
        using wcSliderButton::wcSliderButton;
        QString FormatValue(int value) override;
    };

    explicit CDesignToolsDlg(QWidget* parent = nullptr);
    /// Bars made from now on carry the Angle edit (2807, -180..179 wrapping round), which
    /// rotates the one selected element as it changes (the stand-alone designer's bar).
    static void SetAngleEdit(bool on);
    /// Bars made from now on also take a selection of several elements: their size typed and
    /// applied to each, the units and nudge steps shown in the layout's unit (the stand-alone
    /// designer's bar); other bars show nothing for several elements.
    static void SetSeveralElements(bool on);

    int OnEvent(EventSource* source, const Event* event) override;
    /// Writes the typed frame (one element) or size (the layout); failures are reported.
    void Apply();

    /// 0 nothing, 1 one element, 2 the layout, 3 several elements.
    int Mode() const { return m_mode; }
    QLineEdit* Field(int index) const { return m_fields[index]; }
    QLineEdit* NudgeField(int index) const { return m_nudge[index]; }
    QComboBox* Units() const { return m_units; }
    QPushButton* ApplyButton() const { return m_apply; }
    /// The Angle edit, or null on a bar without one.
    wcSliderButton_Degrees* AngleEdit() const { return m_angle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(int units, double x, double y, double width, double height, bool position);
    void Clear();
    void FillSeveral(const ParseItemList& selection);
    void FillUnits(bool abstract);
    void UnitsChanged();
    void NudgeEdited();
    void Enable();
    void OnAngleChange();
    void ShowAngle();
    int CurrentUnits() const;

    QComboBox* m_units = nullptr;
    QLineEdit* m_fields[4] = {};
    QLineEdit* m_nudge[2] = {};
    QPushButton* m_apply = nullptr;
    wcSliderButton_Degrees* m_angle = nullptr;
    ComPtr<jvxImage::IComposite> m_layout;
    ComPtr<IUnknown> m_element;
    std::vector<ComPtr<IUnknown>> m_elements; // several elements selected
    bool m_several = false;
    int m_mode = 0;
    int m_shownUnits = -1;
    double m_rotation = 0;
    bool m_modified = false;
    bool m_filling = false;
};
