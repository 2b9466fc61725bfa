// The detail definitions a new job starts with, by kind of back end.
#pragma once

#include "plenwick/document/DetailsSetup.h"

class CTheDocument;

/// Kind 1: the database's definitions for all jobs (read once through the process-wide
/// connection, or through `document`'s database back end when it has one); any other kind:
/// the job-file defaults. The setup lives until the program ends.
const DetailsSetup& DefaultDetailsSetup(int kind, CTheDocument* document = nullptr);
