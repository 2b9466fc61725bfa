// Whether two VARIANTs hold the same stored value.
#pragma once

#include "platform/com/Variant.h"

/// True when both have the same type and the same value: numbers by their stored bits, texts by
/// their UTF-16 units (a null text equals an empty one), empty and null always. No conversion
/// between types: 1 as VT_I4 and 1 as VT_I2 differ.
bool SameVariantValue(const VARIANT& a, const VARIANT& b);
