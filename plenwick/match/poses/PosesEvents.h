// What the Poses mode adds to the document's events (the selection of a family's row fires the
// document's FamilySelectEvent): the display text of an object.
#pragma once

#include "plenwick/document/DocumentEvents.h"

class CTheDocument;
/// The text shown for a subject, family or folder; empty for other kinds.
QString ObjectDisplayName(CTheDocument& document, const ObjectRef& object);
