// Unique 22-character keys for new records, made from GUIDs.
#pragma once

#include "platform/win/Types.h"

#include <QString>

/// The 16 bytes of `guid` as they lie in memory (Data1, Data2, Data3 little-endian, then Data4)
/// in standard Base64 without '=' padding and with '/' replaced by '-': 22 characters from
/// A-Z, a-z, 0-9, '+' and '-'.
QString GuidToKeyText(const GUID& guid);
/// The same for 16 bytes given by address.
QString GuidToKeyText(const uint8_t (&bytes)[16]);
/// GuidToKeyText of a new random GUID (version 4, from the system's cryptographic source).
QString NewUniqueKey();
