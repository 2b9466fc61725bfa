// The kinds of the design model's elements: the number of the editor's insert tool that makes
// each.
#pragma once

/// The insert tools: the element kind the next rubber band inserts.
enum InsertTool : int
{
    kToolNone = 0,
    kToolGraphic = 1,
    kToolText = 2,
    kToolCurvedText = 3,
    kToolBarcode = 4,
    kToolBarcode2D = 5,
    kToolHole = 6,
    kToolLabeled = 8,
    kToolFill = 17,
    kToolPage = 18,
};
