// Random GUIDs over the platform's random seam.
#include "platform/com/Guid.h"

#include "platform/win/Random.h"

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_INVALIDARG;
    GenRandomBytes(guid, sizeof(GUID));
    guid->Data3 = uint16_t((guid->Data3 & 0x0FFF) | 0x4000);
    guid->Data4[0] = uint8_t((guid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}
