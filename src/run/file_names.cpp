// File names: the typed base name keeps its case; the extension typed, if
// any, is replaced. Only the file-name part is searched for the dot, so that
// "./song" or "takes.v2/song" keep their directories.
#include "run/file_names.h"

bool CutAtExtension(std::string& name) {
  size_t slash = name.find_last_of('/');
  size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = name.find('.', fileStart);
  if (dot == fileStart) return false;
  if (dot != std::string::npos) name.resize(dot);
  return true;
}
