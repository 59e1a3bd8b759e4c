// The failure convention: host errors mapped onto the program's codes, and
// the runtime-error line.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "platform/failure.h"

namespace {

struct CodeCase {
  int hostError;
  IoDirection direction;
  bool parentMissing;
  int code;
};

TEST(ErrorCodeFor, MapsHostErrorsOntoTheProgramsCodes) {
  const CodeCase cases[] = {
      {ENOENT, IoDirection::Reading, false, 2},   {ENOENT, IoDirection::Writing, true, 3},
      {ENOTDIR, IoDirection::Writing, false, 3},  {EMFILE, IoDirection::Reading, false, 4},
      {ENFILE, IoDirection::Reading, false, 4},   {EACCES, IoDirection::Writing, false, 5},
      {EPERM, IoDirection::Writing, false, 5},    {EISDIR, IoDirection::Writing, false, 5},
      {ENOSPC, IoDirection::Writing, false, 101}, {EDQUOT, IoDirection::Writing, false, 101},
      {EFBIG, IoDirection::Writing, false, 101},  {EROFS, IoDirection::Writing, false, 150},
      {EIO, IoDirection::Writing, false, 160},    {EIO, IoDirection::Reading, false, 161},
      {ENAMETOOLONG, IoDirection::Reading, false, ENAMETOOLONG},
      {ELOOP, IoDirection::Writing, false, ELOOP}, {EPIPE, IoDirection::Writing, false, EPIPE},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.hostError);
    EXPECT_EQ(ErrorCodeFor(c.hostError, c.direction, c.parentMissing), c.code);
  }
}

TEST(FormatRuntimeError, WritesThreeDigitsAndTheStepsLocation) {
  char line[64];
  int length = FormatRuntimeError(3, FailStep::CreateOutput, line, sizeof line);
  EXPECT_EQ(std::string(line, static_cast<size_t>(length)), "Runtime error 003 at 0001:00C8.\n");
  length = FormatRuntimeError(100, FailStep::ReadHeader, line, sizeof line);
  EXPECT_EQ(std::string(line, static_cast<size_t>(length)), "Runtime error 100 at 0002:0018.\n");
}

TEST(LocationOf, GivesEveryStepItsOwnLocation) {
  std::set<uint32_t> seen;
  for (int step = 0; step <= static_cast<int>(FailStep::ConsoleRead); ++step) {
    FailLocation at = LocationOf(static_cast<FailStep>(step));
    EXPECT_NE(at.segment, 0xFFFF) << "step " << step << " has no location";
    EXPECT_TRUE(seen.insert(static_cast<uint32_t>(at.segment) << 16 | at.offset).second)
        << "step " << step << " shares its location";
  }
}

}  // namespace
