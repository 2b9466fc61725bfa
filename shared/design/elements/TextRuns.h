// The character formats of a text element. The element's own properties ("size", "effects",
// "colour", "opacity", "face") are the format of every character outside a run; its property
// "runs" lists the ranges formatted otherwise, each as "start:length:record" (the 96-byte
// character format record in base64, its mask naming the fields the run sets), joined by ";".
// A text formatted alike throughout has no runs.
#pragma once

#include "shared/design/elements/TextFormat.h"

#include "platform/engine/IDesignElement.h"

#include <QRect>

#include <vector>

class QPainter;

struct TextRun
{
    int start = 0;
    int length = 0;
    CharFormat format;
};

/// The element's runs; a malformed entry is skipped.
std::vector<TextRun> ReadTextRuns(jvxImage::IDesignElement* element);
QString WriteTextRuns(const std::vector<TextRun>& runs);

/// One format per character of the text, read from and written to the element.
class CharacterFormats
{
public:
    /// The formats of the element's `length` characters.
    void Load(jvxImage::IDesignElement* element, int length);
    /// Writes the element's properties: the fields that changed of the format outside runs, and
    /// the runs (removed when there are none).
    void Store(jvxImage::IDesignElement* element);

    int Length() const { return int(m_chars.size()); }
    const CharFormat& At(int index) const { return m_chars[size_t(index)]; }
    /// The format of the element's characters outside runs.
    const CharFormat& Base() const { return m_base; }
    /// The format of [start, end): its mask holds the fields that are the same throughout.
    CharFormat Range(int start, int end) const;
    /// Sets the fields of `format.mask` on [start, end).
    void Apply(int start, int end, const CharFormat& format);
    /// Every character's size stepped by `step`, never below 0.1.
    void StepSizes(int start, int end, double step);
    void Remove(int at, int count);
    void Insert(int at, int count, const CharFormat& format);

private:
    CharFormat m_base; // as the element's properties hold it
    bool m_hasOpacity = false;
    std::vector<CharFormat> m_chars;
};

/// Sets the fields of `format.mask` on `target` (the effect bits each under its own mask bit).
void MergeFormat(CharFormat& target, const CharFormat& format);

/// Draws a text that has character runs or paragraph ranges into `area`: each character in its
/// face, size (times `pixelsPerSize`), effects, colour and opacity, each paragraph in its
/// alignment; `valign` 0 top, 1 middle, 2 bottom. With `fit`, a text wider or higher than
/// `area` at those sizes is drawn smaller, all its sizes in proportion, so that it fits.
void DrawTextRuns(QPainter& painter, const QRect& area, jvxImage::IDesignElement* element,
                  double pixelsPerSize, int valign, bool wrap, bool fit = false);
