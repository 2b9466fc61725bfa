// The questions that other parts of the program ask the images view through the document's
// events: which images are selected, and which images a command is to act on. The view that
// answers fills the event's answer fields (the event is delivered as const).
#pragma once

#include "plenwick/document/ObjectID.h"
#include "shared/foundation/Event.h"

#include <QList>

/// Asks for the selected images: `count` 0 for none, 1 with the one id in `id`, 2 with all of
/// them in `ids`, in the order in which they were selected.
class ImageSelectionRequestEvent : public Event
{
public:
    mutable int count = 0;
    mutable ObjectID id;
    mutable QList<ObjectID> ids;
    mutable bool answered = false;
};

/// Asks for a set of images by `kind`: 0 every image in cell order, 1 from the first selected
/// one to the last, 2 the selected ones in cell order, 3 the one after the first selected one.
class ImageSetRequestEvent : public Event
{
public:
    explicit ImageSetRequestEvent(int setKind = 0) : kind(setKind) {}
    int kind;
    mutable QList<ObjectID> ids;
    mutable bool handled = false;
};
