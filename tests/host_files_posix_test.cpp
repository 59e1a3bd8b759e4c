// Host errors of a POSIX system mapped onto the program's error codes: the
// codes of the old system where one exists, the host's own number otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include "platform/host_files.h"
#include "recordings.h"

namespace {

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

}  // namespace
