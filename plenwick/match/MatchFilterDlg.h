// CMatchFilterDlg: the filter bar along the top of the match view: four buttons for the one
// program-wide match filter, which every filter bar shows.
#pragma once

#include "shared/controls/Active.h"
#include "shared/foundation/EventSink.h"

#include <QWidget>

class CTheDocument;
class QFrame;
class QRadioButton;

class CMatchFilterDlg : public QWidget, public CActive, public EventSink
{
public:
    explicit CMatchFilterDlg(CTheDocument& document);
    ~CMatchFilterDlg() override;

    /// Makes the bar a child of `parent`, connects it to the document and shows the mode.
    bool Create(QWidget* parent);
    /// The bar's own SetActive does nothing but record the state.
    void SetActive(bool active) override { CActive::SetActive(active); }
    /// Sets each button's check mark from the program-wide mode.
    void ShowMode();
    QRadioButton* Button(int mode) const { return m_buttons[mode]; }

    int OnEvent(EventSource* source, const Event* event) override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Choose(int mode);

    CTheDocument& m_document;
    QRadioButton* m_buttons[4] = {};
    QFrame* m_line = nullptr;
};
