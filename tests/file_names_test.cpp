// Forming file names from the arguments: the first dot of the file-name part
// decides, directories are kept, a file-name part starting with "." is refused;
// a folder's name, the recording's extension in any case.
#include <gtest/gtest.h>

#include "run/file_names.h"

namespace {

// One row for CutAtExtension. The base is compared only when the argument is accepted, so the
// empty base of a refused row says nothing about what the name then holds.
struct NameCase {
  std::string argument;
  bool accepted;
  std::string base;  // what is left before the extension is appended
};

TEST(CutAtExtension, KeepsTheBaseNameOfTheFileNamePart) {
  // These make the last row 505 characters long, 200 + 1 + 300 + 4, and all but the final ".rec"
  // must survive.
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
    // The cut is made in place, so each row works on its own copy.
    std::string name = c.argument;
    EXPECT_EQ(CutAtExtension(name), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(name, c.base);
    }
  }
}

// Only the text after the last slash can hold the extension, so "dir.rec/B" is no recording. Its
// last dot counts here: "B.x.rec" is one, though CutAtExtension cuts at the first.
TEST(FileNames, TellFoldersRecordingsAndTheLowerCaseNamesToTry) {
  const struct {
    std::string name;
    bool folder;
    bool recording;
  } cases[] = {
      {"midi/", true, false},
      {"/", true, false},
      {"", false, false},
      {"midi", false, false},
      {"B.REC", false, true},
      {"dir/b.rEc", false, true},
      {"B.x.rec", false, true},
      {"dir.rec/", true, false},
      {"dir.rec/B", false, false},
      {"B.RECS", false, false},
      {"BREC", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamesFolder(c.name), c.folder);
    EXPECT_EQ(HasRecordingExtension(c.name), c.recording);
  }
  using Names = std::vector<std::string>;
  EXPECT_EQ(LowerCaseRecordingNames("t", ""), Names{"t.rec"});
  EXPECT_EQ(LowerCaseRecordingNames("t", ".rec"), Names{"t.rec"});
  EXPECT_EQ(LowerCaseRecordingNames("t", ".REC"), Names{"t.rec"});
  // A mixed-case extension is tried as given first, and the vector comparison checks that order.
  // The parentheses keep the macro from splitting its argument at the comma inside the braces.
  EXPECT_EQ(LowerCaseRecordingNames("t", ".rEc"), (Names{"t.rEc", "t.rec"}));
  EXPECT_EQ(LowerCaseRecordingNames("t", ".x.rec"), Names{"t.rec"});
  EXPECT_EQ(LowerCaseRecordingNames("t", ".rEcs"), Names{"t.rec"});
}

}  // namespace
