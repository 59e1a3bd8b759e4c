// File names: the typed base name keeps its case; the extension typed, if
// any, is replaced. Only the file-name part is searched for the dot, so that
// "./song" or "takes.v2/song" keep their directories; where that part starts
// is the host system's rule.
#include "run/file_names.h"

#include "platform/host_files.h"

bool CutAtExtension(std::string& name) {
  size_t fileStart = FileNamePartStart(name.c_str());
  size_t dot = name.find('.', fileStart);
  if (dot == fileStart) return false;
  if (dot != std::string::npos) name.resize(dot);
  return true;
}
