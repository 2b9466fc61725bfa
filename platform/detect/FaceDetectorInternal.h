// The face detector of the detector backend (OpenCV's cascades of opencv-data).
#pragma once

#include "platform/engine/IViewHelper.h"
#include "platform/engine/PixelBuffer.h"

#include <vector>

namespace jvxImage
{
/// The frontal faces of the picture, largest first, with the two eyes when `eyes` and both are
/// found in the face's upper half. E_FAIL when the cascades cannot be loaded (the folder
/// PW_FACE_CASCADES names, else opencv-data's).
HRESULT DetectFaces(const PixelBuffer& picture, bool eyes, std::vector<FaceData>& faces);
} // namespace jvxImage
