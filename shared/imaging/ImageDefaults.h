// ImageDefaults: the process-wide corrections that new images of a job file receive.
#pragma once

#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/CropScale.h"

/// Never saved: a default crop (0, 0, 1.0), a neutral colour correction and a default chroma key
/// at every start, changed by the apply-to-new commands.
struct ImageDefaults
{
    CropScale cropScale;
    ColorCorrect colorCorrect;
    ChromaKey chromaKey;
};

/// The process-wide record, created on first use (main thread only).
ImageDefaults& GetImageDefaults();
