// Subjects for unmatched images: one new subject for every image that is matched to nothing
// (blank rows and images turned off left out), with the image's number, tag and file name in
// the fields the "Details From Images" settings name, and the image matched to it.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <functional>

class CTheDocument;
class QWidget;
struct DetailsFromImagesSettings;

/// The run, inside one batch of subject events. The main window is disabled meanwhile; the
/// batch is closed, `reload` called and the window enabled again however the run ends (an
/// error of the document ends it at that row and goes on to the caller; the subjects made
/// before stay). The number of subjects made.
int CreateSubjectsForUnmatchedImages(CTheDocument& document, const DetailsFromImagesSettings& settings,
                                     const ObjectID& homeFolder, QWidget* mainWindow,
                                     const std::function<void()>& reload);
