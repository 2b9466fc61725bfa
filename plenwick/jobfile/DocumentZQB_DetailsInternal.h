// Helpers of the job file's details, subjects, families, folders and images.
#pragma once

#include "platform/com/Variant.h"
#include "platform/com/VariantCompare.h"
