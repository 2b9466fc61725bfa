// Exceptions and error reporting: the program's exception types, the texts of caught
// exceptions, the reporters and the user-interface seam they show their boxes through.
#pragma once

#include "shared/foundation/CaughtException.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/FileException.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"
