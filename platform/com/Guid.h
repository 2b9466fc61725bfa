// GUID creation: random (version 4) GUIDs from the system's cryptographic source.
#pragma once

#include "platform/win/HResult.h"

/// A new random GUID (RFC 4122 version 4: the version nibble of Data3 is 4 and the top two bits
/// of Data4[0] are 10). E_INVALIDARG for null.
HRESULT CoCreateGuid(GUID* guid);
