// The dialogs' own keyboard navigation: Tab walks the dialog's children and leaves a grid as a
// whole instead of moving between its cells.
#pragma once

#include <vector>

/// The sibling that takes the focus next: from `start` (an index into `acceptsFocus`, or -1 for
/// none) forward or backward, wrapping around, the first sibling that accepts the focus; -1 when
/// the walk comes back to the start without one. Without a start the walk begins at the first
/// sibling (forward) or the last (backward).
int NextFocusIndex(const std::vector<bool>& acceptsFocus, int start, bool forward);
