// The print run: the pages of a layout with their header and footer and the grid of templates,
// each filled from the next student, drawn as a PDF document and handed to its output.
#pragma once

#include "folidex/printing/PageLayout.h"
#include "folidex/printing/PrinterAccess.h"
#include "folidex/printing/SubjectsForPrint.h"

#include <atomic>
#include <string>

namespace folidex
{
/// The document name of every print run.
inline constexpr char kPrintDocumentName[] = "Folidex";

/// The drawing of texts and pictures needs an application of the toolkit under the engine; a
/// program of another toolkit gets one without a display the first time this is called.
void EnsureDrawingApplication();

/// Prints every remaining student of `subjects`: one template per cell ("Horizontal", else
/// "Default", loaded afresh for every cell), or, with one template per page and a template
/// with both orientations, a "Horizontal" and a "Vertical" page per student. An incomplete
/// layout throws win32_error 87 before anything is drawn; a template that cannot be loaded
/// throws "Unable to load template file."; on any failure nothing reaches `output`. A source
/// without students sends nothing. The output is prepared before anything is drawn (its
/// failure, such as a print server that does not answer, throws at once). Setting `cancel`
/// (from another thread) ends the run before the next cell with PrintCancelled. Returns the
/// number of pages sent.
int PrintRun(PageLayout& layout, const std::string& templatePath, const std::string& graphicsDir,
             Print::Subjects& subjects, PrintOutput& output, const std::atomic<bool>* cancel = nullptr);
} // namespace folidex
