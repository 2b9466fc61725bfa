// Where imported pictures go: the import position settings of the image import panel, kept for
// the run of the program and moved on by each import.
#pragma once

/// Mode 0 adds, 1 inserts at the running position, 2 replaces at the running position; with
/// `fromStart` adding and inserting go before the first image and replacing walks backwards.
/// `position` is a 0-based image position (0 at the start of the run), -1 when there is none. The job-file
/// back end also moves the position when images are deleted.
struct ImageImportPosition
{
    int mode = 0;
    bool fromStart = false;
    int position = 0;
    bool followImages = false; // "FollowImages": the views move to each added image
};

/// The settings of the run (one set for the whole program).
ImageImportPosition& GetImageImportPosition();
