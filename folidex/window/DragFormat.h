// The name of the private format of students dragged from the student list.
#pragma once

#include <string>

/// "dfSubjectIds:" + the process id + ":" + a random token of the window (16 hexadecimal
/// digits; new for every call), so that drags of another window or program never match. Without
/// a window the token is left out.
std::string SubjectIdsFormatName(bool forWindow);
