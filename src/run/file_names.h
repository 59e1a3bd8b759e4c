// Forming the file names from the command-line arguments.
#pragma once

#include <string>
#include <vector>

// Drops everything from the first "." of the file-name part of `name` (the
// part after the directories: the last "/", on Windows also "\" or a drive
// such as "C:") on. Returns false, leaving `name` as it was, when the
// file-name part starts with ".": such a name is refused.
bool CutAtExtension(std::string& name);

// The file-name part of `name`, without its directories.
std::string FileNamePart(const std::string& name);

// True when `name` is a folder's name: not empty, with an empty file-name
// part ("midi/").
bool NamesFolder(const std::string& name);

// True when the file-name part of `name` ends in ".REC" in any case.
bool HasRecordingExtension(const std::string& name);

// The other names a recording of base name `base` may have when none has
// `base` + ".REC", in the order they are tried: `base` + `typedExtension`
// when that is ".REC" in another case, then `base` + ".rec".
std::vector<std::string> LowerCaseRecordingNames(const std::string& base, const std::string& typedExtension);
