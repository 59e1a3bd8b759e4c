// Host errors of Windows mapped onto the program's error codes, and where the
// file-name part of a Windows path starts.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/host_files.h"
#include "recordings.h"
#include "run/file_names.h"
#include "test_process.h"

namespace {

TEST(ErrorCodeFor, KeepsWindowsCodesAndMapsTheDeviceErrors) {
  const struct {
    DWORD hostError;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},    {ERROR_PATH_NOT_FOUND, 3},  {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},     {ERROR_WRITE_PROTECT, 150}, {ERROR_DISK_FULL, 101},
      {ERROR_HANDLE_DISK_FULL, 101}, {ERROR_WRITE_FAULT, 160},  {ERROR_READ_FAULT, 161},
      {ERROR_SHARING_VIOLATION, 32}, {ERROR_INVALID_NAME, 123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostError);
    EXPECT_EQ(ErrorCodeFor(static_cast<int>(c.hostError), IoDirection::Writing, nullptr), c.code);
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

TEST(WriteStandardOutput, EndsLinesWithCarriageReturnAndLineFeed) {
  RunCaught([] { WriteStandardOutput("one\ntwo\n", 8); });
  EXPECT_EQ(RawStandardOutput(), "one\r\ntwo\r\n");
}

}  // namespace
