// A scanned key barcode: the subject of that key in any job of the database, else the image of
// that key; its job is opened unless it is open, and the object selected.
#include "plenwick/database/backend/KeyBarcodeSinkInternal.h"

#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/BarcodeEvents.h"

namespace
{
EventSource* g_programEvents = nullptr;
}

void CTheDocumentSQL::SetProgramEventSource(EventSource* source)
{
    g_programEvents = source;
}

EventSource* CTheDocumentSQL::ProgramEventSource()
{
    return g_programEvents;
}

int CTheDocumentSQL::MyEventSink::OnEvent(EventSource*, const Event* event)
{
    if (const auto* key = dynamic_cast<const BCKeyEvent*>(event))
    {
        if (m_document.OpenKeyedObject(key->text))
            key->handled = true;
    }
    return 0;
}

bool CTheDocumentSQL::OpenKeyedObject(const QString& key)
{
    if (!GetSqlJobUi().EnsureConnection())
        return false;
    const ObjectID subject = FindSubjectInAnyJob(key);
    if (!subject.Text().isEmpty())
    {
        GoToSubject(subject);
        return true;
    }
    const ObjectID image = FindImageByKeyInAnyJob(key);
    if (!image.Text().isEmpty())
    {
        GoToImage(image);
        return true;
    }
    return false;
}
