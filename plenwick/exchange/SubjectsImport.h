// The subjects text import: reads a subject-details text file and brings its rows into the
// open job, creating or finding folders, families and subjects, merging their details and
// matching and setting images. A file that cannot be read, is not text or holds a value its
// field refuses changes nothing; a failure of the job on the way takes back what the run did.
#pragma once

#include "plenwick/exchange/ImportFiles.h"
#include "plenwick/exchange/ImportSettings.h"
#include "plenwick/exchange/TextFile.h"

#include <QString>

#include <functional>

class CTheDocument;

struct SubjectsImportOptions
{
    /// Asked when a new image's file cannot be found or opened (no question: ignored).
    ImportLoadQuestion askLoadFailure;
    /// Run after each row (the message pump of the command).
    std::function<void()> afterRow;
    TextLimits limits;
};

struct SubjectsImportResult
{
    bool ok = false;
    QString error;         // why nothing was imported
    bool aborted = false;  // the user stopped at a load question; the rows before it stay
    int rows = 0;          // rows handled
    int openQuoteRows = 0; // rows with a quotation not closed, each read to its line's end
};

/// The first check of the setup against the file's lines: a fixed column that is used must have
/// a width (To not before From) and start within some line (after a skipped first line).
/// Columns may overlap. Empty when the setup is usable, else the message.
QString CheckImportSetup(const DetailsImportSettings& settings, const DetailsFields& subjectFields,
                         const QStringList& lines = {});

/// Imports the file at `path` into the open job of `document` with `settings`.
SubjectsImportResult ImportSubjectsFile(CTheDocument& document, const QString& path,
                                        const DetailsImportSettings& settings,
                                        const SubjectsImportOptions& options = {});
