// The selection event of families that the Poses mode fires when a family's row is chosen; the
// fields of ItemSelectEvent (a class apart, so that a listener of one never takes the other).
#pragma once

#include "plenwick/document/DocumentEvents.h"

class FamilySelectEvent : public Event
{
public:
    FamilySelectEvent(int selectFlag = 0, const ObjectID& familyId = {},
                      const QList<ObjectID>& familyIds = {}, int selectMode = 2)
        : flag(selectFlag), id(familyId), ids(familyIds), mode(selectMode)
    {
    }
    int flag;
    ObjectID id;
    QList<ObjectID> ids;
    int mode;
};

class CTheDocument;
/// The text shown for a subject, family or folder; empty for other kinds.
QString ObjectDisplayName(CTheDocument& document, const ObjectRef& object);
