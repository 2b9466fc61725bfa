// CPosesToolsDlg: the poses tools bar docked on the left of the Poses frame: how poses are offered
// (off, from a pose set, numbered 1 to N), what "Get next" looks for, and "Auto get next". It
// edits the program's pose settings (CPoses).
#pragma once

#include "shared/foundation/EventSink.h"

#include <QWidget>

#include <functional>

class CTheDocument;
class EventSource;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPosesToolsDlg : public QWidget, public EventSink
{
public:
    explicit CPosesToolsDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CPosesToolsDlg() override;

    /// Makes the controls, connects the bar to its sources and loads the values from CPoses.
    bool Create(EventSource* application);
    /// Fills the pose-set list, selecting the current set.
    void FillSets();
    /// Where the "Get next" button's command goes (the frame's routing).
    void SetCommandSink(std::function<void(unsigned)> sink) { m_command = std::move(sink); }

    QRadioButton* Radio(int index) const { return m_radios[index]; }
    QComboBox* SetList() const { return m_sets; }
    QLineEdit* NumberEdit() const { return m_number; }
    QCheckBox* Check(int id) const;
    QPushButton* GetNextButton() const { return m_getNext; }

    int OnEvent(EventSource* source, const Event* event) override;

private:
    void TakeValues();
    void EnableControls();

    CTheDocument& m_document;
    QRadioButton* m_radios[3] = {};
    QComboBox* m_sets = nullptr;
    QLineEdit* m_number = nullptr;
    QCheckBox* m_primary = nullptr;
    QCheckBox* m_pose = nullptr;
    QCheckBox* m_retouch = nullptr;
    QCheckBox* m_autoNext = nullptr;
    QPushButton* m_getNext = nullptr;
    std::function<void(unsigned)> m_command;
    // The exchanged values.
    int m_radio = -1;
    int m_setIndex = -1;
    int m_numberValue = 0;
    bool m_filling = false;
};
