// The keys that a search edit hands to the pick list below it: Page Up and Page Down scroll the
// list by a page, Up and Down move its current item; the caret stays where it is.
#pragma once

#include <QObject>

#include <functional>

class CPickList;
class QLineEdit;

class PickListKeys : public QObject
{
public:
    /// Watches `edit` (and is owned by it); `moved` runs after each of the four keys.
    PickListKeys(QLineEdit* edit, CPickList* list, std::function<void()> moved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPickList* m_list;
    std::function<void()> m_moved;
};

/// Runs `handler`; an exception it throws is reported through the central reporters, so that no
/// exception leaves a dialog's signal handler.
void RunReported(const std::function<void()>& handler);
