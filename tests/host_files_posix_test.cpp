// Host errors of a POSIX system mapped onto the program's error codes: the
// codes of the old system where one exists, the host's own number otherwise.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/host_files.h"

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

}  // namespace
