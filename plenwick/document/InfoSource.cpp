// The base answers of CInfoSource.
#include "plenwick/document/InfoSource.h"

// Supplies the behaviour a value source inherits: GetValueFor passes everything but its context on
// to the derived GetValue, and the reserved operations do nothing or answer false or 0.
CInfoSource::~CInfoSource() = default;

bool CInfoSource::GetValueFor(void*, const QString* source, const QString& name, int flags, VARIANT& result,
                              int mode)
{
    return GetValue(source, name, flags, result, mode);
}

bool CInfoSource::ReservedQuery1()
{
    return false;
}
void CInfoSource::ReservedNotify1() {}
bool CInfoSource::ReservedQuery2()
{
    return false;
}
bool CInfoSource::ReservedQuery3()
{
    return false;
}
void CInfoSource::ReservedNotify2() {}
int CInfoSource::ReservedValue(int, int, int)
{
    return 0;
}
