// The earlier name of the null back end (TheDocumentNull.h), kept for the code that uses it.
#pragma once

#include "plenwick/document/TheDocumentNull.h"

using CTheDocumentImplDefaults = CTheDocumentNull;
