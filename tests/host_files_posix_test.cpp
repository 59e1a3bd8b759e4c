// Host errors of a POSIX system mapped onto the program's error codes: the
// codes of the old system where one exists, the host's own number otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "memory_console.h"
#include "platform/host_files.h"
#include "platform/posix/waiting_posix.h"
#include "recordings.h"
#include "test_host.h"
#include "test_process.h"

namespace {

constexpr size_t kNone = SIZE_MAX;

Bytes Repeat(const Bytes& bytes, int times) {
  Bytes repeated;
  for (int i = 0; i < times; ++i) repeated.insert(repeated.end(), bytes.begin(), bytes.end());
  return repeated;
}

struct CodeCase {
  int hostError;
  IoDirection direction;
  const char* name;  // where the error was met, or null
  int code;
};

TEST(ErrorCodeFor, MapsHostErrorsOntoTheProgramsCodes) {
  const CodeCase cases[] = {
      {ENOENT, IoDirection::Reading, "SONG.REC", 2},   {ENOENT, IoDirection::Writing, "no-such-folder/OUT.MID", 3},
      {ENOTDIR, IoDirection::Writing, nullptr, 3},  {EMFILE, IoDirection::Reading, nullptr, 4},
      {ENFILE, IoDirection::Reading, nullptr, 4},   {EACCES, IoDirection::Writing, nullptr, 5},
      {EPERM, IoDirection::Writing, nullptr, 5},    {EISDIR, IoDirection::Writing, nullptr, 5},
      {ENOSPC, IoDirection::Writing, nullptr, 101}, {EDQUOT, IoDirection::Writing, nullptr, 101},
      {EFBIG, IoDirection::Writing, nullptr, 101},  {EROFS, IoDirection::Writing, nullptr, 150},
      {EIO, IoDirection::Writing, nullptr, 160},    {EIO, IoDirection::Reading, nullptr, 161},
      {ENAMETOOLONG, IoDirection::Reading, nullptr, ENAMETOOLONG},
      {ELOOP, IoDirection::Writing, nullptr, ELOOP}, {EPIPE, IoDirection::Writing, nullptr, EPIPE},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.hostError);
    EXPECT_EQ(ErrorCodeFor(c.hostError, c.direction, c.name), c.code);
  }
}

// The create makes a new file or fails: whatever stands under the name was
// erased before it, so anything found there appeared in between. Nothing is
// ever created or opened through a link.
TEST(HostCreate, MakesANewFileAndNeverFollowsALink) {
  ScratchFolder folder;
  WriteFile("FILE.MID", Hex("AA"));
  MakeFolder("FOLDER.MID");
  ASSERT_EQ(symlink("GONE.MID", "DANGLING.MID"), 0);
  const struct {
    const char* name;
    int code;  // 0: created
  } cases[] = {
      {"NEW.MID", 0},
      {"FILE.MID", ErrorCodeFor(EEXIST, IoDirection::Writing, nullptr)},  // appeared in between
      {"DANGLING.MID", ErrorCodeFor(EEXIST, IoDirection::Writing, nullptr)},
      {"FOLDER.MID", 5},  // as writing to a directory
      {"nowhere/NEW.MID", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostFile file = HostCreate(c.name);
    EXPECT_EQ(file == kNoHostFile ? ErrorCodeFor(LastHostError(), IoDirection::Writing, c.name) : 0, c.code);
    if (file != kNoHostFile) HostClose(file);
  }
  EXPECT_EQ(ErrorCodeFor(EEXIST, IoDirection::Writing, nullptr), EEXIST);  // the system's own number
  EXPECT_EQ(HexText(ReadFile("FILE.MID")), "AA");
  EXPECT_FALSE(PathExists("GONE.MID"));
}

TEST(HostNameTaken, SeesFilesAndLinksButNotDirectories) {
  ScratchFolder folder;
  WriteFile("FILE.MID", Hex("AA"));
  MakeFolder("FOLDER.MID");
  ASSERT_EQ(symlink("GONE.MID", "DANGLING.MID"), 0);
  ASSERT_EQ(symlink("FOLDER.MID", "TO-FOLDER.MID"), 0);
  for (const char* name : {"FILE.MID", "DANGLING.MID", "TO-FOLDER.MID"}) EXPECT_TRUE(HostNameTaken(name)) << name;
  for (const char* name : {"FOLDER.MID", "NONE.MID", "nowhere/NONE.MID"}) EXPECT_FALSE(HostNameTaken(name)) << name;
}

// An interrupted call (EINTR) at every host call the run makes or waits in:
// without a stop the run goes on as if nothing happened; with the interrupt
// key noted just before, the run ends with 255, the output holding every
// byte converted so far.
TEST(InterruptedCalls, GoOnOrActOnTheStopNotedAtEveryCall) {
  const Bytes recording = UsualHeader() + Hex("90 3C 40") + Repeat(Hex("3C 40"), 70000);  // two reads
  Bytes reference;
  {
    ScratchFolder folder;
    ASSERT_EQ(ConvertRecording(folder, recording, reference), 0);
  }
  Bytes unpatched = reference;  // the track length is written last
  std::fill(unpatched.begin() + 18, unpatched.begin() + 22, 0);
  const struct {
    const char* what;
    SystemCall call;
    int nth;
    size_t keptAfterKey;  // output bytes after the interrupt key, or kNone when none was created
  } cases[] = {
      {"opening the recording", SystemCall::Open, 2, kNone},
      {"waiting for the recording", SystemCall::Poll, 1, kNone},
      {"reading the header", SystemCall::Read, 1, kNone},
      // The first block holds the header and 65511 notes.
      {"reading the second block", SystemCall::Read, 2, 46 + 4 * 65511},
      {"erasing the old output", SystemCall::Unlink, 1, kNone},
      // The output writes behind: the first buffer is written (here, with no
      // second thread, when the run joins it) once the second is handed
      // over, and the stop is acted on at the end-of-file test after the
      // last block, every event converted.
      {"writing the output", SystemCall::Write, 1, 46 + 4 * 70001},
      {"seeking back to the length", SystemCall::Seek, 1, unpatched.size()},
  };
  for (const auto& c : cases) {
    for (HostFault fault : {HostFault::Interrupted, HostFault::InterruptKey}) {
      SCOPED_TRACE(std::string(c.what) + (fault == HostFault::Interrupted ? "" : ", interrupt key"));
      ScratchFolder folder;
      WriteFile("SONG.REC", recording);
      WriteFile("SONG.MID", Bytes(3, 0xAA));
      MemoryConsoleReset();
      MemoryConsoleType("\r");
      FailSystemCall(c.call, c.nth, fault);
      const int status = RunProgram({"SONG"});
      ClearSystemCallFaults();
      const Bytes midi = PathExists("SONG.MID") ? ReadFile("SONG.MID") : Bytes();
      if (fault == HostFault::Interrupted) {
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(midi == reference);
        continue;
      }
      EXPECT_EQ(status, 255);
      EXPECT_NE(MemoryScreen().find("^C"), std::string::npos);
      if (c.keptAfterKey == kNone) {
        EXPECT_TRUE(midi == Bytes(3, 0xAA) || midi.empty()) << midi.size();
      } else {
        EXPECT_EQ(midi.size(), c.keptAfterKey);
        EXPECT_TRUE(std::equal(midi.begin(), midi.end(), unpatched.begin()));
      }
    }
  }
}

// SIGTERM noted after the output's first buffer was handed over to be written
// and failed there (this host makes the write when the run joins it): had the
// write been made at once, the full disk would have ended the run before the
// signal came, so that failure, not the signal, is how the run ends.
TEST(InterruptedCalls, ASignalAfterAFailedWriteEndsTheRunWithThatFailure) {
  ScratchFolder folder;
  WriteFile("SONG.REC", UsualHeader() + Hex("90 3C 40") + Repeat(Hex("3C 40"), 70000));  // two reads
  MemoryConsoleReset();
  MemoryConsoleType("\r");
  FailSystemCall(SystemCall::Write, 1, HostFault::DiskFull, "SONG.MID");
  FailSystemCall(SystemCall::Read, 2, HostFault::TermBeforeCall, "SONG.REC");  // the second block
  const int status = RunProgram({"SONG"});
  ClearSystemCallFaults();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(StandardOutput(), RuntimeErrorLine(101, "0003:0010"));
  EXPECT_EQ(StandardError(), "tapemill: disk full writing SONG.MID after 0 bytes\n");
  EXPECT_TRUE(ReadFile("SONG.MID").empty());
}

// An interrupted write of a line on standard output or standard error: the
// line is written whole when no stop was noted; with the interrupt key noted
// just before, a run still going ends with 255, and a run already ending on
// a failure keeps that failure's status.
TEST(InterruptedCalls, LinesOnTheStandardStreamsGoOnOrActOnTheStop) {
  const std::string missing = "tapemill: cannot open MISSING.REC: " + std::string(std::strerror(ENOENT)) + "\n";
  const std::string noPath = "tapemill: cannot create nowhere/OUT.MID: " + std::string(std::strerror(ENOENT)) + "\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;         // without a stop
    std::string out;    // standard output then
    std::string error;  // standard error then
    int statusAfterKey;
  } cases[] = {
      {"standard error, before the run ends", {"MISSING"}, 1, "", missing, 255},
      {"the runtime-error line, as the run ends", {"SONG", "nowhere/OUT"}, 3, RuntimeErrorLine(3, "0001:00C8"), noPath,
       3},
  };
  for (const auto& c : cases) {
    for (HostFault fault : {HostFault::Interrupted, HostFault::InterruptKey}) {
      SCOPED_TRACE(std::string(c.what) + (fault == HostFault::Interrupted ? "" : ", interrupt key"));
      ScratchFolder folder;
      WriteFile("SONG.REC", UsualHeader());
      MemoryConsoleReset();
      MemoryConsoleType("\r");
      FailSystemCall(SystemCall::Write, 1, fault);
      const int status = RunProgram(c.arguments);
      ClearSystemCallFaults();
      if (fault == HostFault::Interrupted) {
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(StandardOutput(), c.out);
        EXPECT_EQ(StandardError(), c.error);
      } else {
        EXPECT_EQ(status, c.statusAfterKey);
        EXPECT_EQ(MemoryScreen().find("^C") != std::string::npos, c.statusAfterKey == 255);
      }
      EXPECT_FALSE(PathExists("OUT.MID") || PathExists("MISSING.MID"));
    }
  }
}

// A stop noted after the run's last look and just before it waits, for a
// FIFO's writer here, ends the wait at once: the wait watches the pipe that
// the signal handlers write into.
TEST(InterruptedCalls, AKeyJustBeforeAWaitEndsIt) {
  static const bool wakeupOpen = (OpenStopWakeup(), true);
  ASSERT_TRUE(wakeupOpen);
  ScratchFolder folder;
  ASSERT_EQ(mkfifo("SONG.REC", 0600), 0);
  MemoryConsoleReset();
  MemoryConsoleType("\r");
  FailSystemCall(SystemCall::Poll, 1, HostFault::KeyBeforeCall);
  const int status = RunProgram({"SONG"});
  ClearSystemCallFaults();
  EXPECT_EQ(status, 255);
  EXPECT_EQ(MemoryScreenRow(3), "^C");
  EXPECT_FALSE(PathExists("SONG.MID"));
}

// The answers on standard output go through the same calls as the files: an
// interrupted write is made again, a failed one is the run's failure.
TEST(StandardOutput, AnInterruptedWriteGoesOnAndAFailedOneEndsTheRun) {
  const std::string version = "tapemill " TAPEMILL_VERSION "\n";
  const struct {
    HostFault fault;
    int status;
    std::string output;
    std::string error;
  } cases[] = {
      {HostFault::Interrupted, 0, version, ""},
      {HostFault::DeviceFault, 160, RuntimeErrorLine(160, "0001:0010"),
       std::string("tapemill: cannot write to standard output: ") + std::strerror(EIO) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ScratchFolder folder;
    MemoryConsoleReset();
    FailSystemCall(SystemCall::Write, 1, c.fault);
    const int status = RunProgram({"--version"});
    ClearSystemCallFaults();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(StandardOutput(), c.output);
    EXPECT_EQ(StandardError(), c.error);
  }
}

}  // namespace
