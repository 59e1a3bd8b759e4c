// File names: the typed base name keeps its case; the extension typed, if
// any, is replaced. Only the file-name part is searched for the dot, so that
// "./song" or "takes.v2/song" keep their directories; where that part starts
// is the host system's rule.
#include "run/file_names.h"

#include "platform/host_files.h"

namespace {

bool IsRecordingExtension(const std::string& text, size_t from) {
  if (text.size() - from != 4 || text[from] != '.') return false;
  for (size_t i = 1; i < 4; ++i) {
    const char lower = static_cast<char>(text[from + i] | 0x20);
    if (lower != "rec"[i - 1]) return false;
  }
  return true;
}

}  // namespace

bool CutAtExtension(std::string& name) {
  size_t fileStart = FileNamePartStart(name.c_str());
  size_t dot = name.find('.', fileStart);
  if (dot == fileStart) return false;
  if (dot != std::string::npos) name.resize(dot);
  return true;
}

std::string FileNamePart(const std::string& name) { return name.substr(FileNamePartStart(name.c_str())); }

bool NamesFolder(const std::string& name) { return !name.empty() && FileNamePartStart(name.c_str()) == name.size(); }

bool HasRecordingExtension(const std::string& name) {
  const size_t fileStart = FileNamePartStart(name.c_str());
  return name.size() >= fileStart + 4 && IsRecordingExtension(name, name.size() - 4);
}

std::vector<std::string> LowerCaseRecordingNames(const std::string& base, const std::string& typedExtension) {
  std::vector<std::string> names;
  if (IsRecordingExtension(typedExtension, 0) && typedExtension != ".REC" && typedExtension != ".rec") {
    names.push_back(base + typedExtension);
  }
  names.push_back(base + ".rec");
  return names;
}
