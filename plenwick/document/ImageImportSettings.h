// ImageImportSettings: where the image import places the next picture, kept for the run of the
// program and set by the import panel.
#pragma once

/// Never saved. The document's import reads and moves the position; the job file lowers it
/// when images are deleted.
struct ImageImportSettings
{
    int mode = 0;              // 0 add, 1 insert at the running position, 2 replace there
    bool fromStart = false;    // adding puts the image before the first one
    int position = 0;          // the running 0-based image position; -1 when none
    bool followImages = false; // "FollowImages": the views move to each added image
};

/// The process-wide record (main thread only).
inline ImageImportSettings& GetImageImportSettings()
{
    static ImageImportSettings settings;
    return settings;
}
