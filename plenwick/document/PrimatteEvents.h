// The events between the images view's chroma-key tool and its palette, fired on the
// application's event source.
#pragma once

#include "platform/com/Variant.h"
#include "shared/foundation/Event.h"

#include <QByteArray>

#include <cstdint>

/// The auto-compute factors (FG and BG factor / 100); `apply` false for a preview.
class PrimatteAutoComputeValues : public Event
{
public:
    PrimatteAutoComputeValues(float fgFactor, float bgFactor, bool applyIt)
        : fg(fgFactor), bg(bgFactor), apply(applyIt)
    {
    }
    float fg, bg;
    bool apply;
};

/// The spill-replacement colour (0x00BBGGRR); `apply` false for a preview.
class PrimatteSpillSuppressColorValues : public Event
{
public:
    PrimatteSpillSuppressColorValues(uint32_t colourRef, bool applyIt) : colour(colourRef), apply(applyIt) {}
    uint32_t colour;
    bool apply;
};

/// Fine-tuned keyer settings for the displayed image: a preview (false) or the final ones.
class TmpPrimatte : public Event
{
public:
    TmpPrimatte(const QByteArray& keyerSettings, bool applyIt) : settings(keyerSettings), apply(applyIt) {}
    QByteArray settings;
    bool apply;
};

/// The images view's chroma-key view mode changed (0 unkeyed, 1 matte, 2 keyed, 3 on background).
class PrimatteViewChange : public Event
{
public:
    explicit PrimatteViewChange(int mode) : viewMode(mode) {}
    int viewMode;
};

/// The images view's chroma-key tool changed (0 none, 1 to 18).
class PrimatteOpChange : public Event
{
public:
    explicit PrimatteOpChange(int operation) : tool(operation) {}
    int tool;
};

/// A sample of the displayed image: a two-dimensional array of 4-byte pixels.
class PrimatteSendSample : public Event
{
public:
    PrimatteSendSample(int what, const VARIANT* pixels) : value(what), sample(pixels) {}
    int value;
    const VARIANT* sample;
};
