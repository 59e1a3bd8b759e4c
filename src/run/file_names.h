// Forming the file names from the command-line arguments.
#pragma once

#include <string>

// Drops everything from the first "." of the file-name part of `name` (the
// part after the directories: the last "/", on Windows also "\" or a drive
// such as "C:") on. Returns false, leaving `name` as it was, when the
// file-name part starts with ".": such a name is refused.
bool CutAtExtension(std::string& name);
