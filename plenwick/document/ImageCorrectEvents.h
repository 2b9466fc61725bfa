// The events between the images view and the image-correction bar: a colour-correction key
// pressed in the view, the image view chosen in the bar, and a key offered to the view first.
#pragma once

#include "plenwick/document/ObjectID.h"
#include "shared/foundation/Event.h"

struct MSG;

/// A colour-correction key of the images view: `kind` 1 red, 2 green, 3 blue, 4 intensity,
/// 5 contrast, 6 saturation; `value` +1 or -1 (0: only move the focus to that value).
class ImageDoColorCorrectEvent : public Event
{
public:
    ImageDoColorCorrectEvent(int correctKind, int correctValue) : kind(correctKind), value(correctValue) {}
    int kind;
    int value;
};

/// The image view whose crop and scale the cells show (empty: "[default]").
class ImageViewSelectEvent : public Event
{
public:
    explicit ImageViewSelectEvent(const ObjectID& viewId) : view(viewId) {}
    ObjectID view;
};

/// A key press offered to the listeners before a bar's control gets it; a listener that
/// consumed it sets `handled`.
class MessageEvent : public Event
{
public:
    explicit MessageEvent(const MSG* keyMessage) : msg(keyMessage) {}
    const MSG* msg;
    mutable bool handled = false;
};
