/*
 * Builds a colour picker whose end-of-choice notification, sent to its owner as WM_NOTIFY, is
 * turned by a hidden relay widget into a plain callback.
 */
#include "shared/design/editor/ColourChoice.h"

namespace
{
// The picker's owner: turns its end-of-choice notification into the dialog's call.
class ChoiceRelay : public QWidget, public MessageTarget
{
public:
    ChoiceRelay(QWidget* parent, std::function<void(COLORREF)> chosen)
        : QWidget(parent), m_chosen(std::move(chosen))
    {
        hide();
    }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message != WM_NOTIFY || !lParam)
            return 0;
        const auto* record = reinterpret_cast<const NMCOLOURPICKER*>(lParam);
        // Other notifications are dropped, so the callback runs only when a choice is completed;
        // an empty callback is allowed.
        if (int(record->hdr.code) == ColourPickerLogic::SelEndOk && m_chosen)
            m_chosen(record->clr);
        return 0;
    }

private:
    std::function<void(COLORREF)> m_chosen;
};
} // namespace

CColourPicker* MakeColourChoice(QWidget* parent, UINT id, int width, std::function<void(COLORREF)> chosen)
{
    auto* picker = new CColourPicker;
    picker->Create(QString(), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, width, 22}, parent,
                   id);
    picker->setObjectName(QString::number(id));
    picker->setFixedSize(width, 22);
    // The relay is a child of the picker, so Qt deletes it along with the picker it serves.
    picker->SetOwner(new ChoiceRelay(picker, std::move(chosen)));
    return picker;
}
