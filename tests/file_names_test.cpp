// Forming file names from the arguments: the first dot of the file-name part
// decides, directories are kept, a file-name part starting with "." is refused.
#include <gtest/gtest.h>

#include "run/file_names.h"

namespace {

struct NameCase {
  std::string argument;
  bool accepted;
  std::string base;  // what is left before the extension is appended
};

TEST(CutAtExtension, KeepsTheBaseNameOfTheFileNamePart) {
  const std::string longDirectory(200, 'd');
  const std::string longFile(300, 'f');
  const NameCase cases[] = {
      {"SONG", true, "SONG"},
      {"song.xyz", true, "song"},
      {"A.B.C", true, "A"},
      {".REC", false, ""},
      {".", false, ""},
      {"..", false, ""},
      {"./song", true, "./song"},
      {"../recs/song.rec", true, "../recs/song"},
      {"takes.v2/song", true, "takes.v2/song"},
      {"takes.v2/song.rec", true, "takes.v2/song"},
      {"dir/.hidden", false, ""},
      {"/t", true, "/t"},
      {"/T", true, "/T"},
      {"", true, ""},
      {longDirectory + "/" + longFile + ".rec", true, longDirectory + "/" + longFile},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string name = c.argument;
    EXPECT_EQ(CutAtExtension(name), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(name, c.base);
    }
  }
}

}  // namespace
