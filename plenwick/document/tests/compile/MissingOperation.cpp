// Must not compile: a back end that leaves out one operation of the table cannot be made.
// The test DocumentBackEndMissingOperationDoesNotCompile builds this source and expects the
// compiler to name the operation left out.
#define PW_LEFT_OUT_GetImageCount ~, 1
#define PW_TABLE_BACK_END LeftOutOneBackEnd
#include "plenwick/document/tests/TableBackEnd.h"

void MakeBackEndWithoutGetImageCount()
{
    LeftOutOneBackEnd backEnd;
    static_cast<void>(backEnd);
}
