// Display text, conversion to a field's type and sort comparison of detail values.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

#include <cstdint>

/// The display text of a value: "" for VT_EMPTY, decimal digits for VT_I4, two decimals with a
/// '.' for VT_R8, the user's short date (no time) for VT_DATE, otherwise the system's variant
/// conversion to text; a value that cannot be converted (VT_NULL, VT_ERROR, objects, arrays)
/// gives "". Never throws for a value.
QString VariantToText(const VARIANT& value);

/// Sets `out` (cleared first) to `value` converted to the kind of field type `type`: 0 text,
/// 1 VT_I4, 2 VT_R8, 3 VT_DATE (text parsed in the user's date order; an invalid text gives
/// VT_EMPTY), 4 VT_CY, 5 VT_BOOL; type 6 and unknown types give VT_EMPTY. An empty value gives
/// "", 0, 0, empty, 0 and false. A conversion the system refuses (letters to a number) throws
/// _com_error with the conversion's HRESULT. `value` is left unchanged; it may be `out`.
void ConvertToFieldType(const VARIANT& value, int32_t type, VARIANT& out);

/// Sort comparison of two values of one field: for text fields with two non-empty values the
/// user locale's collation (without regard to case), otherwise CompareTypedValues.
int CompareDetailValues(const VARIANT& a, const VARIANT& b, int32_t type);

/// Empty sorts first; types 0 and 6 compare texts by code point; 1, 2, 3, 4 compare as numbers,
/// dates and currency; 5 sorts yes before no; unknown types and failed conversions give 0.
/// Numeric kinds give exactly -1, 0 or 1.
int CompareTypedValues(const VARIANT& a, const VARIANT& b, int32_t type);
