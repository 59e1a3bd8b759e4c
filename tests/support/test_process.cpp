// Test process: no signal set-up; the exit is an exception, and standard
// output and standard error are caught in files while the run lasts.
#include "test_process.h"

#include <unistd.h>

#include <cstdio>

#include "platform/process.h"
#include "platform/stop_requests.h"
#include "run/run_conversion.h"
#include "test_host.h"

namespace {
std::string standardOutput;
std::string rawStandardOutput;
std::string standardError;

// A file for a standard stream while a run lasts. The in-memory file system
// of the web page's build gives no bytes back from a file already removed,
// so there it has a name until it is closed.
#ifdef __EMSCRIPTEN__
FILE* OpenCaught(const char* name) { return std::fopen(name, "w+"); }
void CloseCaught(FILE* caught, const char* name) {
  std::fclose(caught);
  std::remove(name);
}
#else
FILE* OpenCaught(const char*) { return std::tmpfile(); }
void CloseCaught(FILE* caught, const char*) { std::fclose(caught); }
#endif
constexpr char kCaughtOutput[] = "/tmp/tapemill-standard-output";
constexpr char kCaughtError[] = "/tmp/tapemill-standard-error";

std::string ReadAll(FILE* file) {
  std::string text;
  std::rewind(file);
  char block[4096];
  for (size_t count; (count = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, count);
  return text;
}
}  // namespace

void StartProcess() {}

void QuitProcess(int status) { throw RunEnded{status}; }

void QuitProcessBySignal(int signal) { throw RunEnded{128 + signal}; }

int RunCaught(const std::function<void()>& run) {
  std::fflush(stdout);
  std::fflush(stderr);
  FILE* caught = OpenCaught(kCaughtOutput);
  FILE* caughtError = OpenCaught(kCaughtError);
  int savedOutput = dup(STDOUT_FILENO);
  int savedError = dup(STDERR_FILENO);
  dup2(fileno(caught), STDOUT_FILENO);
  dup2(fileno(caughtError), STDERR_FILENO);
  int status = -1;
  ResetStopRequests();
  try {
    run();
  } catch (const RunEnded& ended) {
    status = ended.status;
  }
  dup2(savedOutput, STDOUT_FILENO);
  dup2(savedError, STDERR_FILENO);
  close(savedOutput);
  close(savedError);
  rawStandardOutput = ReadAll(caught);
  standardOutput = WithLineFeeds(rawStandardOutput);
  standardError = WithLineFeeds(ReadAll(caughtError));
  CloseCaught(caught, kCaughtOutput);
  CloseCaught(caughtError, kCaughtError);
  return status;
}

int RunProgram(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"tapemill"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return RunCaught([&] { RunConversion(static_cast<int>(words.size()), argv.data()); });
}

const std::string& StandardOutput() { return standardOutput; }
const std::string& RawStandardOutput() { return rawStandardOutput; }
const std::string& StandardError() { return standardError; }
