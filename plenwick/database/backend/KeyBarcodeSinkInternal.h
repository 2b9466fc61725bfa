// The database back end's listener to the program's events: a scanned key barcode opens the job
// of the subject or image it names, in any job of the database.
#pragma once

#include "plenwick/database/backend/DocumentSQL.h"
#include "shared/foundation/EventSink.h"

/// Reacts to BCKeyEvent only (marking it handled when the key named something); every other
/// event is ignored.
class CTheDocumentSQL::MyEventSink : public EventSink
{
public:
    explicit MyEventSink(CTheDocumentSQL& document) : m_document(document) {}
    int OnEvent(EventSource* source, const Event* event) override;

private:
    CTheDocumentSQL& m_document;
};
