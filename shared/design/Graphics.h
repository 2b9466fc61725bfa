// The job's named graphics: values, the record their content keys hash, the cache and the index.
#pragma once

#include "shared/design/GraphicRecord.h"
#include "shared/design/GraphicValue.h"
#include "shared/design/GraphicsCache.h"
#include "shared/design/GraphicsIndex.h"
#include "shared/design/NamedGraphicValue.h"
