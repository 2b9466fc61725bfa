// The value equality of the menu list: the same VARIANT type and the same contents.
#pragma once

#include "platform/com/Variant.h"

/// True when both values have the same type and equal contents: texts byte for byte over their
/// stored length, VT_EMPTY and VT_NULL equal to themselves, interfaces by identity, decimals and
/// numbers by value. A VT_INT 3 is not equal to a VT_I4 3. A type without a defined equality
/// (arrays, references, records...) throws _com_error with E_INVALIDARG.
bool MenuListValuesEqual(const VARIANT& a, const VARIANT& b);
