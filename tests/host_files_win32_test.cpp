// Host errors of Windows mapped onto the program's error codes, where the
// file-name part of a Windows path starts, and the console's control events
// met in a blocked read or write.
#include <gtest/gtest.h>
#include <windows.h>

#include "memory_console.h"
#include "platform/byte_file.h"
#include "platform/host_files.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/windows_text.h"
#include "recordings.h"
#include "run/file_names.h"
#include "test_host_win32.h"
#include "test_process.h"

namespace {

TEST(ErrorCodeFor, KeepsTheClassicCodesAndMapsEveryOtherIntoTheExitStatus) {
  const struct {
    DWORD hostError;
    IoDirection direction;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, IoDirection::Reading, 2},      {ERROR_PATH_NOT_FOUND, IoDirection::Reading, 3},
      {ERROR_TOO_MANY_OPEN_FILES, IoDirection::Reading, 4}, {ERROR_ACCESS_DENIED, IoDirection::Writing, 5},
      {ERROR_SHARING_VIOLATION, IoDirection::Reading, 32},  {ERROR_INVALID_PARAMETER, IoDirection::Writing, 87},
      {ERROR_WRITE_PROTECT, IoDirection::Writing, 150},     {ERROR_NOT_READY, IoDirection::Reading, 152},
      {ERROR_SEEK, IoDirection::Reading, 156},              {ERROR_WRITE_FAULT, IoDirection::Writing, 160},
      {ERROR_READ_FAULT, IoDirection::Reading, 161},        {ERROR_GEN_FAILURE, IoDirection::Reading, 162},
      {ERROR_IO_DEVICE, IoDirection::Writing, 160},         {ERROR_IO_DEVICE, IoDirection::Reading, 161},
      {ERROR_DISK_FULL, IoDirection::Writing, 101},         {ERROR_HANDLE_DISK_FULL, IoDirection::Writing, 101},
      {ERROR_INVALID_NAME, IoDirection::Reading, 3},        {ERROR_BAD_NETPATH, IoDirection::Reading, 3},
      {ERROR_FILENAME_EXCED_RANGE, IoDirection::Writing, 3}, {ERROR_CANT_RESOLVE_FILENAME, IoDirection::Reading, 3},
      {ERROR_TOO_MANY_SEMAPHORES, IoDirection::Reading, kOtherHostError},  // 100, not a read past the end
      {ERROR_EXCL_SEM_ALREADY_OWNED, IoDirection::Writing, kOtherHostError},  // 101, not a full disk
      {ERROR_BAD_ARGUMENTS, IoDirection::Writing, kOtherHostError},           // 160, not a write fault
      {ERROR_OPERATION_ABORTED, IoDirection::Writing, kOtherHostError},
      {ERROR_NOT_ENOUGH_QUOTA, IoDirection::Writing, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostError);
    EXPECT_EQ(ErrorCodeFor(static_cast<int>(c.hostError), c.direction, nullptr), c.code);
  }
  // Three digits, and an exit status no parent mistakes for another code's.
  for (int hostError = 1; hostError < 20000; ++hostError) {
    const int code = ErrorCodeFor(hostError, IoDirection::Writing, nullptr);
    ASSERT_TRUE(code >= 1 && code <= 162) << hostError << " gives " << code;
  }
}

TEST(CutAtExtension, TakesTheFileNamePartAfterABackslashOrADrive) {
  const struct {
    std::string argument;
    bool accepted;
    std::string base;
  } cases[] = {
      {"takes.v2\\song.rec", true, "takes.v2\\song"}, {"C:song.rec", true, "C:song"},
      {"C:\\takes.v2\\song", true, "C:\\takes.v2\\song"}, {"d:/recs.old/song.x", true, "d:/recs.old/song"},
      {"C:.rec", false, ""},                           {"recs\\.song", false, ""},
      {"\\\\server\\share.1\\song.rec", true, "\\\\server\\share.1\\song"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string name = c.argument;
    EXPECT_EQ(CutAtExtension(name), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(name, c.base);
    }
  }
}

TEST(TakeTypedUnit, PairsOnlyTheTwoHalvesOfOneCharacter) {
  const struct {
    const char* what;
    std::vector<wchar_t> units;
    std::vector<uint32_t> characters;
  } cases[] = {
      {"a pair", {0xD83C, 0xDFB5}, {0x1F3B5}},
      {"the last character", {0xDBFF, 0xDFFF}, {0x10FFFF}},
      {"a lone first half, then a letter", {0xD83C, 0x0061}, {0x61}},
      {"a lone first half, then a letter, then a stray second half", {0xD83C, 0x0061, 0xDFB5}, {0x61}},
      {"a first half after a first half", {0xD83C, 0xD83D, 0xDE00}, {0x1F600}},
      {"a stray second half", {0xDFB5, 0x00E9}, {0xE9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wchar_t pending = 0;
    std::vector<uint32_t> characters;
    for (wchar_t unit : c.units) {
      if (const uint32_t character = TakeTypedUnit(pending, unit)) characters.push_back(character);
    }
    EXPECT_EQ(characters, c.characters);
  }
}

TEST(WriteStandardOutput, EndsLinesWithCarriageReturnAndLineFeed) {
  RunCaught([] { WriteStandardOutput("one\ntwo\n", 8); });
  EXPECT_EQ(RawStandardOutput(), "one\r\ntwo\r\n");
}

// More than one read of the recording: notes four ticks apart.
Bytes LongRecording() {
  Bytes recording = UsualHeader();
  for (size_t i = 0; recording.size() < kByteFileBufferSize + 1000; ++i) {
    const Bytes note = Hex(i % 2 == 0 ? "90 3C 40 F8 01" : "80 3C 00 F8 01");
    recording.insert(recording.end(), note.begin(), note.end());
  }
  return recording;
}

int ConvertWithKeys(const Bytes& recording) {
  WriteFile("SONG.REC", recording);
  MemoryConsoleReset(1, 25);
  MemoryConsoleType("\r");
  return RunProgram({"SONG"});
}

// Ctrl-C or the console's close while a read or write waits (a pipe, a slow
// disk): the handler cancels the call, and the run ends as that event ends
// it, with every byte converted so far in the output and no runtime error;
// a cancel that comes after the stop was taken (the final write included)
// only makes the call again.
TEST(ControlEvents, EndTheRunInABlockedCallWithEveryConvertedByteWritten) {
  WatchControlEvents();
  const Bytes recording = LongRecording();
  ScratchFolder folder;
  Bytes complete;
  ASSERT_EQ(ConvertRecording(folder, recording, complete), 0);
  const std::string interrupted = std::string(39, ' ') + "^C";  // where the last event was written
  const Bytes unpatched = Bytes(complete.begin(), complete.begin() + 18) + Bytes(4, 0) +
                          Bytes(complete.begin() + 22, complete.end());
  // What the first read's bytes give: the run reads on from byte 131072.
  Bytes firstRead;
  ConvertRecording(folder, Bytes(recording.begin(), recording.begin() + kByteFileBufferSize), firstRead);
  ASSERT_GT(firstRead.size(), 100000u);

  struct Cancel {
    SystemCall which;
    int nth;  // counting the calls made again
    DWORD event;
    DWORD partWritten = 0;  // of a write's bytes, before its cancel
  };
  const struct {
    const char* what;
    std::vector<Cancel> cancels;
    int status;
    const Bytes& output;
    std::string screenEnd;  // the last row shown
  } cases[] = {
      {"Ctrl-C in a write", {{SystemCall::Write, 1, CTRL_C_EVENT}}, 255, unpatched, interrupted},
      {"Ctrl-C in a write, the final write cancelled late",
       {{SystemCall::Write, 1, CTRL_C_EVENT}, {SystemCall::Write, 2, kLateCancel}}, 255, unpatched, interrupted},
      {"Ctrl-C in a write that took part of the bytes, the rest cancelled",
       {{SystemCall::Write, 1, CTRL_C_EVENT, 1000}, {SystemCall::Write, 2, kLateCancel}}, 255, unpatched,
       interrupted},
      {"Ctrl-Break in a read", {{SystemCall::Read, 2, CTRL_BREAK_EVENT}}, 255, firstRead, interrupted},
      {"the console closed in a write", {{SystemCall::Write, 1, CTRL_CLOSE_EVENT}}, 129, unpatched, "Tempo=120"},
      {"the console closed in a read", {{SystemCall::Read, 2, CTRL_CLOSE_EVENT}}, 129, firstRead, "Tempo=120"},
      {"shut down in a write", {{SystemCall::Write, 1, CTRL_SHUTDOWN_EVENT}}, 129, unpatched, "Tempo=120"},
      {"late cancels of a read and a write", {{SystemCall::Read, 1, kLateCancel}, {SystemCall::Write, 1, kLateCancel}},
       0, complete, "Tempo=120"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    for (const Cancel& cancel : c.cancels) CancelSystemCall(cancel.which, cancel.nth, cancel.event, cancel.partWritten);
    EXPECT_EQ(ConvertWithKeys(recording), c.status);
    ClearSystemCallFaults();
    EXPECT_EQ(StandardOutput(), "");
    EXPECT_EQ(HexText(ReadFile("SONG.MID")), HexText(c.output));
    std::string screen = MemoryScreen();
    screen = screen.substr(0, screen.find_last_not_of('\n') + 1);
    EXPECT_EQ(screen.substr(screen.rfind('\n') + 1), c.screenEnd);
  }
}

// A run ending on a failure whose last lines wait on a full pipe: Ctrl-C,
// Ctrl-Break or the console's close cut short each line still waiting, the
// rest of it dropped, and the run ends with the failure's own status. The
// output is written whole first: a stop while its last bytes wait never
// cuts them.
TEST(ControlEvents, CutAFailuresLastLinesWaitingOnAFullPipe) {
  WatchControlEvents();
  const Bytes cut = UsualHeader() + Hex("90 3C 40 F8 01 90");
  ScratchFolder folder;
  const int failure = ConvertWithKeys(cut);
  ASSERT_NE(failure, 0);
  const Bytes output = ReadFile("SONG.MID");
  const std::string runtimeLine = StandardOutput();
  const std::string errorLine = StandardError();
  ASSERT_FALSE(runtimeLine.empty() || errorLine.empty());

  struct Cancel {
    int nth;  // of the writes: the output's bytes, the runtime-error line, the line on standard error
    DWORD event;
    DWORD partWritten = 0;
  };
  const struct {
    const char* what;
    std::vector<Cancel> cancels;
    std::string out;
    std::string error;
  } cases[] = {
      {"Ctrl-C while the runtime-error line waits", {{2, CTRL_C_EVENT}}, "", errorLine},
      {"Ctrl-Break while the line on standard error waits", {{3, CTRL_BREAK_EVENT}}, runtimeLine, ""},
      {"Ctrl-C while both lines wait", {{2, CTRL_C_EVENT}, {3, kBlockedUntilCancelled}}, "", ""},
      {"the console closed after part of the runtime-error line went out",
       {{2, CTRL_CLOSE_EVENT, 7}}, runtimeLine.substr(0, 7), errorLine},
      {"Ctrl-C while the output's last bytes wait, then both lines",
       {{1, CTRL_C_EVENT}, {2, kBlockedUntilCancelled}, {3, kBlockedUntilCancelled}}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    for (const Cancel& cancel : c.cancels) CancelSystemCall(SystemCall::Write, cancel.nth, cancel.event, cancel.partWritten);
    EXPECT_EQ(ConvertWithKeys(cut), failure);
    ClearSystemCallFaults();
    EXPECT_EQ(StandardOutput(), c.out);
    EXPECT_EQ(StandardError(), c.error);
    EXPECT_EQ(HexText(ReadFile("SONG.MID")), HexText(output));
  }
}

}  // namespace
