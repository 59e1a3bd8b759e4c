// The failure convention: the runtime-error line and the location of every step.
#include <gtest/gtest.h>

#include <set>

#include "platform/error_line.h"
#include "platform/failure.h"
#include "platform/host_files.h"

namespace {

TEST(FormatRuntimeError, WritesThreeDigitsAndTheStepsLocation) {
  char line[64];
  int length = FormatRuntimeError(3, FailStep::CreateOutput, line, sizeof line);
  EXPECT_EQ(std::string(line, static_cast<size_t>(length)), "Runtime error 003 at 0001:00C8.\n");
  length = FormatRuntimeError(100, FailStep::ReadHeader, line, sizeof line);
  EXPECT_EQ(std::string(line, static_cast<size_t>(length)), "Runtime error 100 at 0002:0018.\n");
}

TEST(LocationOf, GivesEveryStepItsOwnLocation) {
  std::set<uint32_t> seen;
  for (int step = 0; step <= static_cast<int>(kLastFailStep); ++step) {
    FailLocation at = LocationOf(static_cast<FailStep>(step));
    EXPECT_NE(at.segment, 0xFFFF) << "step " << step << " has no location";
    EXPECT_TRUE(seen.insert(static_cast<uint32_t>(at.segment) << 16 | at.offset).second)
        << "step " << step << " shares its location";
  }
}

TEST(DescribeFailure, GivesAStepWithNoWordsOfItsOwnTheHostsReasonOrTheCodes) {
  const FailStep newStep = static_cast<FailStep>(200);
  ErrorLine line;
  ASSERT_FALSE(HostCanOpenForReading("no such file here"));  // the host's last error: a missing file
  char reason[512];
  const std::string missing(reason, HostErrorText(LastHostError(), reason, sizeof reason));
  DescribeFailure(2, newStep, line);  // the code of that error: its words
  EXPECT_EQ(std::string(line.text, line.length), "tapemill: " + missing);
  DescribeFailure(5, newStep, line);  // another code: what the code means
  EXPECT_EQ(std::string(line.text, line.length), "tapemill: access denied");
  DescribeFailure(kReadPastEnd, FailStep::ReadEvent, line);  // a step's words, with no file open
  EXPECT_EQ(std::string(line.text, line.length), "tapemill: cannot read the recording: read past the end of the file");
}

}  // namespace
