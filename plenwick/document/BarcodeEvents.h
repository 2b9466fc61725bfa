// The events of scanned barcodes: the application fires one for each code read from the
// keyboard stream ("/%", a type letter, the data, Enter). Listeners in every mode and the
// database back end connect to the application's event source for them.
#pragma once

#include "shared/foundation/Event.h"

#include <QString>

/// A scanned code: the data between the type letter and the terminator.
class BCEvent : public Event
{
public:
    explicit BCEvent(QString text) : text(std::move(text)) {}
    QString text;
};

#define PW_BARCODE_EVENT(Name)                                                                               \
    class Name : public BCEvent                                                                              \
    {                                                                                                        \
    public:                                                                                                  \
        using BCEvent::BCEvent;                                                                              \
    };

PW_BARCODE_EVENT(BCSubjectEvent)  // S
PW_BARCODE_EVENT(BCImageEvent)    // I
PW_BARCODE_EVENT(BCOrderEvent)    // O
PW_BARCODE_EVENT(BCRetouchEvent)  // R
PW_BARCODE_EVENT(BCDetailsEvent)  // D
PW_BARCODE_EVENT(BCPoseEvent)     // P
PW_BARCODE_EVENT(BCCommandEvent)  // C
PW_BARCODE_EVENT(BCTicketEvent)   // T
PW_BARCODE_EVENT(BCHeightEvent)   // H
PW_BARCODE_EVENT(BCCustomerEvent) // .

#undef PW_BARCODE_EVENT

/// K: a key code. A listener that used the code sets `handled` (false when fired).
class BCKeyEvent : public BCEvent
{
public:
    using BCEvent::BCEvent;
    mutable bool handled = false;
};
