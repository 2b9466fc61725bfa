// Helpers of the job file's details, subjects, families, folders and images.
#pragma once

#include "platform/com/Variant.h"

/// Equal VARIANTs: the same type and the same value (texts compared exactly, by length and
/// code units). Types without a plain value compare by their bytes.
bool SameVariant(const VARIANT& a, const VARIANT& b);
