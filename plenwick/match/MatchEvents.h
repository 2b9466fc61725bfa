// The events between the Match mode's views and its find bars, and the one filter of the Match
// mode that every filter bar shows.
#pragma once

#include "plenwick/document/DocumentEvents.h"

/// Asks the match view to select and show the row; the view then announces the row's image and
/// subject.
class MatchSelectEvent : public MatchEvent
{
public:
    using MatchEvent::MatchEvent;
};

/// Asks the match view for its current row: the view writes the row key of its first selected
/// cell (empty for none or the trailing cell) and sets `answered`.
class MatchSelectionRequestEvent : public Event
{
public:
    mutable bool answered = false;
    mutable ObjectID key;
};

/// The program-wide match filter changed (MatchFilterMode).
class MatchFilterEvent : public Event
{
};

/// The Match mode's filter for the whole program: 0 all rows, 1 matched rows, 2 unmatched rows,
/// 3 rows of subjects and families that still need a primary image.
int MatchFilterMode();
void SetMatchFilterMode(int mode);
