// The calling thread's last Win32 error, and the Win32 error number of a POSIX errno value.
#pragma once

#include "platform/win/Types.h"

/// The last error the platform functions of this thread set (0 at first).
DWORD GetLastError();
void SetLastError(DWORD error);

/// The Win32 error number that stands for `errnoValue` (ERROR_ACCESS_DENIED for EACCES and
/// EPERM, ERROR_FILE_NOT_FOUND for ENOENT, ...); ERROR_INVALID_FUNCTION for a value without one.
DWORD Win32ErrorFromErrno(int errnoValue);
/// SetLastError(Win32ErrorFromErrno(errnoValue)).
void SetLastErrorFromErrno(int errnoValue);
