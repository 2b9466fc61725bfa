/*
 * Holds one process-wide EventSource pointer, which stays null until Install sets it.
 */
#include "shared/controls/OwnerCtlEvents.h"

namespace
{
EventSource* g_source = nullptr;
}

void OwnerCtlEventSource::Install(EventSource* source)
{
    g_source = source;
}

EventSource* OwnerCtlEventSource::Get()
{
    return g_source;
}
