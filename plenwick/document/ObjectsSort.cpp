// CObjectsSort: reset of the four sort keys.
#include "plenwick/document/ObjectsSort.h"

CObjectsSort::~CObjectsSort() = default;

void CObjectsSort::Reset()
{
    keys = {};
}
