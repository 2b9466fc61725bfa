// The logging category of the job-file back end.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(JobFileLog, "plenwick.jobfile")
