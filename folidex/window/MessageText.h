// The texts of the viewer's error box.
#pragma once

#include <exception>
#include <string>

/// The exception's message; a plain Db::Error (not one of its kinds) after "A problem occurred
/// accessing the database." and a blank line; cut to 1023 characters.
std::string ErrorBoxText(const std::exception& error);
