// The job's pictures as the screen shows them: views that compose a cell's picture themselves
// (a mask blended over it, a label lightened under a tag) convert its pixels first, as the
// screen's render device draws a picture, so that a picture looks the same in every mode.
#pragma once

#include <QImage>

class CDC;
class CTheDocument;

/// Converts `picture`, a picture of the job's individual images, in place from the job's colour
/// space to the screen's profile as DisplayDevice draws it on `dc` (nothing with colour
/// management off). A space or profile that cannot be used leaves the picture as it is, with a
/// debug line.
void ConvertToScreen(CDC* dc, CTheDocument& document, QImage& picture);
