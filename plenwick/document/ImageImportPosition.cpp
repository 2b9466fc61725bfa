// The import position settings of the run.
#include "plenwick/document/ImageImportPosition.h"

ImageImportPosition& GetImageImportPosition()
{
    static ImageImportPosition settings;
    return settings;
}
