// The names of the computer and of the user running the program.
#pragma once

#include "platform/win/Types.h"

#include <string>

/// The computer's name length limit of the platform (MAX_COMPUTERNAME_LENGTH).
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

/// The host name cut to 15 characters; FALSE and an empty name when it cannot be read.
BOOL GetComputerNameW(std::u16string& name);
/// The name of the effective user (from the password database); FALSE and an empty name when the
/// user has no entry.
BOOL GetUserNameW(std::u16string& name);
