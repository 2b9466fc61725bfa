// The job file's message texts live with the job document (the commands use them too).
#pragma once

#include "plenwick/document/JobFileStrings.h"
