// The run sequence: arguments and names, every stop with its message, status
// and files, the copyright line, the interrupt key, and file failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "memory_console.h"
#include "platform/host_files.h"
#include "recordings.h"
#include "state/conversion_state.h"
#include "test_host.h"
#include "test_process.h"

namespace {

// Runs in the scratch folder with the keys typed; returns the exit status.
int RunWithKeys(const std::vector<std::string>& arguments, const std::string& keys = "\r",
                int startRow = 1) {
  MemoryConsoleReset(1, startRow);
  MemoryConsoleType(keys);
  return RunProgram(arguments);
}

// The repeat constructor of std::string takes one byte, so characters of two or three bytes need
// this loop. Zero times gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The host's words for `hostError`, as a line on standard error gives them.
std::string Reason(int hostError) {
  char text[512];
  // Both arguments are evaluated before the string copies its bytes, so the buffer is filled by
  // then. The returned length sets the size, and no terminator is needed.
  return std::string(text, HostErrorText(hostError, text, sizeof text));
}

// The screen's rows from the top down to the last one written.
std::string Dialogue() {
  std::string screen = MemoryScreen();
  // On a screen with nothing written the search finds no character and returns npos; npos + 1 is
  // 0, so the result is the empty string that other tests compare with.
  return screen.substr(0, screen.find_last_not_of('\n') + 1);
}

// These stops are the program's own and end with status 1, even where the host refused to open the
// input. The short message goes to the screen and the cause to standard error. A bad output name
// is found after the names were announced, so the announcement stays above that message.
TEST(RunConversion, StopsWithAMessageAndStatusOneAndTouchesNoFile) {
  // The expected reasons are asked of the host, since their wording differs from one system to
  // another.
  const std::string missing = Reason(HostErrorOf(HostCondition::NoSuchFile));
  const std::string badName = ": its file name starts with \".\"\n";
  const struct {
    std::vector<std::string> arguments;
    std::string screen;
    std::string errors;  // on standard error
  } cases[] = {
      {{}, "TAPEMILL filein[.REC]", "Try 'tapemill --help' for more information.\n"},
      {{".REC"}, "Bad Input File Name !", "tapemill: .REC: bad input name" + badName},
      {{"dir/.song"}, "Bad Input File Name !", "tapemill: dir/.song: bad input name" + badName},
      {{"SONG", ".MID"}, "SONG.REC => SONG.MID\nBad Output File Name !", "tapemill: .MID: bad output name" + badName},
      {{"SONG", ""}, "SONG.REC => SONG.MID\nBad Output File Name !", "tapemill: bad output name: the name is empty\n"},
      {{"SONG", "out/.x", "/t"}, "SONG.REC => SONG.MID\nBad Output File Name !",
       "tapemill: out/.x: bad output name" + badName},
      {{"MISSING"}, "MISSING.REC => MISSING.MID\nInput File not exists !",
       "tapemill: cannot open MISSING.REC: " + missing + "\n"},
      {{"FOLDER"}, "FOLDER.REC => FOLDER.MID\nInput File not exists !",
       "tapemill: cannot open FOLDER.REC: " + Reason(HostErrorOf(HostCondition::DirectoryAsInput)) + "\n"},
      // A name can never send a control sequence to the terminal.
      {{"M\x1b[2J\xC2\x9B\xFF\xC3\xA9"}, "M?[2J??\xC3\xA9.REC => M?[2J??\xC3\xA9.MID\nInput File not exists !",
       "tapemill: cannot open M?[2J??\xC3\xA9.REC: " + Reason(HostErrorOf(HostCondition::ControlCharacters)) + "\n"},
      // Nor move the cursor or fake a line.
      {{"evil\rSONG"}, "evil?SONG.REC => evil?SONG.MID\nInput File not exists !",
       "tapemill: cannot open evil?SONG.REC: " + Reason(HostErrorOf(HostCondition::ControlCharacters)) + "\n"},
      {{"x\nTempo=1"}, "x?Tempo=1.REC => x?Tempo=1.MID\nInput File not exists !",
       "tapemill: cannot open x?Tempo=1.REC: " + Reason(HostErrorOf(HostCondition::ControlCharacters)) + "\n"},
      // Only a lone "/?" asks for the help; beside other names it is a name.
      {{"/?", "SONG"}, "/?.REC => /?.MID\nInput File not exists !",
       "tapemill: cannot open /?.REC: " + Reason(HostErrorOf(HostCondition::ControlCharacters)) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    ScratchFolder folder;
    // The recording exists in all the cases, so a stop over the output name can't be mistaken for
    // a missing input.
    WriteFile("SONG.REC", UsualHeader());
    // A directory with the name of a recording must be refused like a missing file, with the
    // host's own reason for it.
    MakeFolder("FOLDER.REC");
    EXPECT_EQ(RunWithKeys(c.arguments), 1);
    EXPECT_EQ(Dialogue(), c.screen);
    // SONG.MID is the name the run would give its output by default.
    EXPECT_FALSE(PathExists("SONG.MID"));
    EXPECT_EQ(StandardOutput(), "");
    EXPECT_EQ(StandardError(), c.errors);
  }
}

// The name is cut at the first dot of its file-name part, so SONG.B.C becomes SONG, while the dot
// in the folder takes.v2 doesn't count. "/t" is a switch in lower case and in last place; as the
// second of three arguments it neither traces nor names the output, and OUT after it is ignored.
TEST(RunConversion, FormsTheNamesAndTheTraceSwitchFromTheArguments) {
  const struct {
    std::vector<std::string> arguments;
    // The announcement is formed from the recording's name alone: with OUT.DAT as second argument
    // it still says SONG.MID, though OUT.MID is written.
    std::string announcement;
    std::string output;
    bool trace;
  } cases[] = {
      {{"SONG"}, "SONG.REC => SONG.MID", "SONG.MID", false},
      {{"SONG.xyz"}, "SONG.REC => SONG.MID", "SONG.MID", false},
      {{"SONG.B.C"}, "SONG.REC => SONG.MID", "SONG.MID", false},
      {{"SONG", "OUT.DAT"}, "SONG.REC => SONG.MID", "OUT.MID", false},
      {{"SONG", "/t"}, "SONG.REC => SONG.MID", "SONG.MID", true},
      {{"SONG", "OUT", "/t"}, "SONG.REC => SONG.MID", "OUT.MID", true},
      {{"SONG", "/t", "OUT"}, "SONG.REC => SONG.MID", "SONG.MID", false},
      {{"SONG", "OUT", "/T"}, "SONG.REC => SONG.MID", "OUT.MID", false},
      {{"SONG", "OUT", "MORE", "/t"}, "SONG.REC => SONG.MID", "OUT.MID", true},
      {{"./SONG"}, "./SONG.REC => ./SONG.MID", "SONG.MID", false},
      {{"takes.v2/SONG.rec"}, "takes.v2/SONG.REC => takes.v2/SONG.MID", "takes.v2/SONG.MID", false},
      {{"SONG", "takes.v2/OUT.mid"}, "SONG.REC => SONG.MID", "takes.v2/OUT.MID", false},
      {{"takes.v2/../SONG"}, "takes.v2/../SONG.REC => takes.v2/../SONG.MID", "SONG.MID", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.announcement + " -> " + c.output);
    ScratchFolder folder;
    MakeFolder("takes.v2");
    WriteFile("SONG.REC", UsualHeader());
    WriteFile("takes.v2/SONG.REC", UsualHeader());
    // Starting on row 5 leaves room above the announcement: the trace scrolls the screen by four
    // rows, which brings it to row 1 and not off the screen.
    EXPECT_EQ(RunWithKeys(c.arguments, "\r", 5), 0);
    // The minimal recording converts to 50 bytes, so the size shows that the run wrote the whole
    // file under this name.
    EXPECT_EQ(ReadFile(c.output).size(), 50u);
    // With trace the four opening delta times show at column 40 and scroll the screen.
    EXPECT_EQ(MemoryScreenRow(c.trace ? 1 : 5), c.announcement);
    EXPECT_EQ(MemoryScreenRow(24), c.trace ? std::string(39, ' ') + "00" : "");
    // Names beyond the output's, but for a last "/t", are ignored with a warning.
    const size_t ignored = c.arguments.size() > 2 ? c.arguments.size() - 2 - (c.arguments.back() == "/t") : 0;
    // The expected text can be in the singular because no case here ignores more than one name:
    // SONG OUT MORE /t gives 4 - 2 - 1 = 1, and SONG OUT /T gives 3 - 2 - 0 = 1, as "/T" is no
    // switch.
    EXPECT_EQ(StandardError(), ignored == 0 ? "" : "tapemill: 1 argument ignored: one recording per run; "
                                                   "see \"Converting many recordings\" in the manual\n");
  }
}

// The warning doesn't change the conversion or the status. The first byte, 4D, is 77, high enough
// to be taken as the tempo: 60000000 / 77 rounds to 779221, which is 0B E3 D5. The header takes 48
// of the 50 bytes, and the two that remain give no event.
TEST(RunConversion, ConvertsAMidiFileNamedAsARecordingWithAWarning) {
  ScratchFolder folder;
  WriteFile("SONG.REC", Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60"  // the 50-byte file as a recording
                            "4D 54 72 6B 00 00 00 1C 00 FF 03 01 54 00 FF 02 00 00 FF 58 04 04 02 18 08"
                            "00 FF 51 03 07 A1 20 00 FF 2F 00"));
  EXPECT_EQ(RunWithKeys({"SONG"}), 0);
  EXPECT_EQ(MemoryScreenRow(3), "Tempo=77");  // "M"
  EXPECT_EQ(StandardError(),
            "tapemill: SONG.REC: warning: it starts with \"MThd\": it looks like a Standard MIDI File, not a "
            "recording; converting it as a recording\n");
  // The track length is 1B, or 27: an empty title leaves 4 + 4 + 8 + 7 + 4 bytes of events.
  EXPECT_EQ(HexText(ReadFile("SONG.MID")), HexText(Hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 60"
                                                       "4D 54 72 6B 00 00 00 1B"
                                                       "00 FF 03 00"  // no 9B in the title field
                                                       "00 FF 02 00"
                                                       "00 FF 58 04 04 02 18 08"
                                                       "00 FF 51 03 0B E3 D5"  // tempo 77
                                                       "00 FF 2F 00")));      // 2F 00: data with no status
}

TEST(RunConversion, KeepsTheWholeOfLongNames) {
  ScratchFolder folder;
  std::string path;
  for (int i = 0; i < 3; ++i) {
    // The path grows by one folder a turn and is made at once, so the parent exists before the
    // next one. No single part passes the length a file name may have; the whole path is what gets
    // long.
    path += std::string(100, static_cast<char>('a' + i)) + ".d/";
    MakeFolder(path);
  }
  const std::string base = path + std::string(200, 's');  // 512 characters in all
  WriteFile(base + ".REC", UsualHeader());
  // The argument says ".rec" while the file is ".REC": the extension is replaced, however long the
  // name before it is.
  EXPECT_EQ(RunWithKeys({base + ".rec"}), 0);
  EXPECT_EQ(ReadFile(base + ".REC"), UsualHeader());
  EXPECT_EQ(ReadFile(base + ".MID").size(), 50u);
  // The stored name is compared as well, since a name cut short could still lead to a file of the
  // right size.
  EXPECT_EQ(state.outputName, base + ".MID");
}

// The recording is good, so the run gets as far as creating the output, and there the host refuses
// the name. The status must be above 1, the status of the program's own stops.
TEST(RunConversion, RefusesANameTheSystemRefuses) {
  ScratchFolder folder;
  const std::string tooLong(300, 'x');  // longer than a file name may be
  WriteFile("SONG.REC", UsualHeader());
  const int status = RunWithKeys({"SONG", tooLong});
  EXPECT_GT(status, 1);
  // Zero from NameTooLongCode means there is no one number to expect; the range check above and
  // the line below still hold then.
  if (NameTooLongCode() != 0) {
    EXPECT_EQ(status, NameTooLongCode());  // the host's own number
  }
  EXPECT_EQ(StandardOutput(), RuntimeErrorLine(status, "0001:00C8"));
}

TEST(RunConversion, TakesTheCopyrightLineAsEdited) {
  const struct {
    const char* what;
    // A literal is split after an escape such as \x08 when the next letter is a hexadecimal digit:
    // "\x08" "b" is two characters, while "\x08b" would be read as one escape.
    std::string keys;
    // For the cut between characters: 62 two-byte characters and "a" make 125 bytes. The next
    // two-byte character would make 127 and is dropped, but "b" still fits and fills the line to
    // 126.
    std::string copyright;
  } cases[] = {
      {"plain", "(c) 2026 Ann\r", "(c) 2026 Ann"},
      {"empty", "\r", ""},
      {"backspace and delete", "abcd\x08\x7f" "e\r", "abe"},
      {"backspace on nothing", "\x08x\r", "x"},
      {"escape erases the entry", "wrong\x1bright\r", "right"},
      {"control keys are ignored", "a\x01\x02\tb\r", "ab"},
      {"130 characters give the first 126", std::string(126, 'k') + "LOST\r", std::string(126, 'k')},
      {"after the limit backspace still erases", std::string(130, 'k') + "\x08z\r",
       std::string(125, 'k') + "z"},
      {"backspace erases a whole UTF-8 character", "a\xC3\xA9\xE2\x82\xAC\x08\x08x\r", "ax"},
      {"an invalid byte is one character", "a\xC3(\xFF\x08\x08\x08" "b\r", "ab"},
      {"the bytes of a sequence that turns out invalid are kept, one character each",
       "a\xE0\x80\x80\x08" "b\r", "a\xE0\x80" "b"},
      {"the cut never splits a character", Repeat("\xC3\xA9", 62) + "a\xC3\xA9" "b\xC3\xA9\r",
       Repeat("\xC3\xA9", 62) + "ab"},
      {"an arrow key sent as ESC O A is ignored whole", "ab\x1bOAc\r", "abc"},
      {"Enter right after ESC [ still ends the line", "ab\x1b[\rmore\r", "ab"},
      {"Enter right after ESC O still ends the line", "ab\x1bO\rmore\r", "ab"},
      {"a function key's parameters are part of its sequence", "a\x1b[15;2~b\r", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader());
    EXPECT_EQ(RunWithKeys({"SONG"}, c.keys), 0);
    Bytes midi = ReadFile("SONG.MID");
    // The event is a delta time of 00, FF 02, the length and the text. One byte is enough for the
    // length because the line stops at 126, below the 128 where a variable-length quantity grows
    // to two.
    Bytes event = Hex("00 FF 02") + Bytes{static_cast<uint8_t>(c.copyright.size())} +
                  Bytes(c.copyright.begin(), c.copyright.end());
    // The slice below would run past the end of a shorter file, so a failure here ends the test
    // first. The event starts at byte 27: 22 bytes of headers and 5 of the title event for "T".
    ASSERT_GE(midi.size(), 27 + event.size());
    EXPECT_EQ(Bytes(midi.begin() + 27, midi.begin() + 27 + static_cast<long>(event.size())), event);
  }
}

TEST(RunConversion, EchoesTheCopyrightLineAndWrapsIt) {
  const std::string e = "\xC3\xA9";  // a two-byte character
  const std::string kan = "\xE6\xBC\xA2";  // a double-width character
  const struct {
    const char* what;
    std::string keys;
    // Row 1 has the announcement. After 71 letters and two Backspaces, "b" fills column 80 again
    // and the cursor moves on to row 3, which is why that row is empty and the tempo is on row 4.
    // With nine letters before them, 30 double-width characters end in column 79; the 31st needs
    // two columns and goes to the next row.
    std::vector<std::string> rows;  // rows 2 to 4
  } cases[] = {
      {"bytes", std::string(75, 'a') + "XY\x08Z\r",
       {"Copyright:" + std::string(70, 'a'), "aaaaaXZ", "Tempo=120"}},
      {"two-byte characters, one column each", std::string(50, 'a') + Repeat(e, 25) + "XY\x08Z\r",
       {"Copyright:" + std::string(50, 'a') + Repeat(e, 20), Repeat(e, 5) + "XZ", "Tempo=120"}},
      {"backspace across the wrap", std::string(71, 'a') + "\x08\x08" "b\r",
       {"Copyright:" + std::string(69, 'a') + "b", "", "Tempo=120"}},
      {"backspace on an empty entry", "\x08\x08\x1b" "ab\r", {"Copyright:ab", "Tempo=120", ""}},
      {"double-width characters take two columns, Backspace erases both", kan + kan + kan + "\x08x\r",
       {"Copyright:" + kan + kan + "x", "Tempo=120", ""}},
      {"a double-width character that does not fit in the last column wraps first",
       "aaaaaaaaa" + Repeat(kan, 31) + "\x08", {"Copyright:aaaaaaaaa" + Repeat(kan, 30), "", "Tempo=120"}},
      {"Backspace back across that wrap passes the blank last column", "aaaaaaaaa" + Repeat(kan, 31) + "\x08\x08" "b\r",
       {"Copyright:aaaaaaaaa" + Repeat(kan, 29) + "b", "Tempo=120", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader());
    EXPECT_EQ(RunWithKeys({"SONG"}, c.keys), 0);
    // The extra parentheses are needed: without them the macro would take the commas between the
    // braces as separators of its own arguments.
    EXPECT_EQ((std::vector<std::string>{MemoryScreenRow(2), MemoryScreenRow(3), MemoryScreenRow(4)}), c.rows);
  }
}

// The output is created after the prompt, so an interrupt there leaves no file behind. The second
// entry has Ctrl-C in the middle of a key sequence, where it must act and not be dropped with the
// sequence. The keys after it are not taken into the line.
TEST(RunConversion, InterruptAtThePromptEndsWith255AndNoOutput) {
  for (const std::string keys : {"abc\x03more\r", "abc\x1b[\x03more\r"}) {
    // The keys contain control characters, so the trace gives them as hexadecimal bytes.
    SCOPED_TRACE(HexText(Bytes(keys.begin(), keys.end())));
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader());
    EXPECT_EQ(RunWithKeys({"SONG"}, keys), 255);
    EXPECT_EQ(Dialogue(), "SONG.REC => SONG.MID\nCopyright:abc^C");
    // The cursor is below the interrupted line, so what is written next starts on a row of its
    // own.
    EXPECT_EQ(MemoryCursorRow(), 3);
    EXPECT_FALSE(PathExists("SONG.MID"));
  }
}

// Help and version end the run with status 0 before a name is used: the recording exists in these
// cases and is still not converted. Of several such options the first decides, so "--vers" before
// "--help" gives the version. Short options may be joined, as in "-th", and long ones shortened.
TEST(RunConversion, AnswersHelpAndVersionOnStandardOutput) {
  const std::string usage = "Usage: tapemill filein[.REC] [fileout[.MID]] [/t]\n";
  // The macro is a string literal, joined to its neighbours when this is compiled.
  const std::string version = "tapemill " TAPEMILL_VERSION "\n";
  const struct {
    std::vector<std::string> arguments;
    std::string start;  // of standard output
  } cases[] = {
      {{"--version"}, version},
      {{"-V"}, version},
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"/?"}, usage},
      // As options they count anywhere before "--", and the first one acts.
      {{"SONG", "OUT", "--help"}, usage},
      {{"--help", "OUT"}, usage},
      {{"-c", "x", "--vers", "SONG", "--help"}, version},
      {{"-th"}, usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader());
    EXPECT_EQ(RunWithKeys(c.arguments), 0);
    // With 0 as the start position rfind tries that position alone, so this checks a prefix and
    // does not search the whole text.
    EXPECT_EQ(StandardOutput().rfind(c.start, 0), 0u);
    EXPECT_EQ(Dialogue(), "");  // nothing on the console
    EXPECT_EQ(StandardError(), "");
    EXPECT_FALSE(PathExists("SONG.MID") || PathExists("OUT.MID"));
  }
}

TEST(RunConversion, TakesOptionsBesideTheClassicArguments) {
  const std::string e = "\xC3\xA9";  // a two-byte character
  const struct {
    std::vector<std::string> arguments;
    std::string output;
    std::string copyright;  // as stored, and shown after "Copyright:"
    // The trace may be asked for by "-t", "--trace", a shortened long name or the last argument
    // "/t".
    bool trace;
  } cases[] = {
      {{"-c", "(c) Ann", "SONG"}, "SONG.MID", "(c) Ann", false},
      {{"--copyright=(c) Ann", "SONG"}, "SONG.MID", "(c) Ann", false},
      {{"--copyright", "(c) Ann", "SONG", "OUT"}, "OUT.MID", "(c) Ann", false},
      {{"SONG", "-c(c) Ann", "OUT.DAT"}, "OUT.MID", "(c) Ann", false},
      {{"--copy", "-dash", "SONG"}, "SONG.MID", "-dash", false},
      {{"--c", "x", "SONG", "--t"}, "SONG.MID", "x", true},  // a long name cut to its first letter
      {{"-c", "x", "-"}, "-.MID", "x", false},                // a lone "-" is a name
      {{"-c", "", "SONG"}, "SONG.MID", "", false},
      {{"-tc", "x", "SONG"}, "SONG.MID", "x", true},
      {{"-c", "x", "SONG", "OUT", "-t"}, "OUT.MID", "x", true},
      {{"--trace", "SONG", "OUT.x", "-c", "x"}, "OUT.MID", "x", true},
      {{"-c", "x", "SONG", "/t"}, "SONG.MID", "x", true},
      // A given line follows the rules of a typed one.
      {{"-c", "a\tb\r\nc\x7f\x1b[2J", "SONG"}, "SONG.MID", "abc[2J", false},
      {{"-c", std::string(126, 'k') + "LOST", "SONG"}, "SONG.MID", std::string(126, 'k'), false},
      {{"-c", Repeat(e, 62) + "a" + e + "b", "SONG"}, "SONG.MID", Repeat(e, 62) + "ab", false},
      // "--" ends the options.
      {{"-c", "x", "--", "-odd"}, "-odd.MID", "x", false},
      {{"-c", "x", "SONG", "--", "-t"}, "-t.MID", "x", false},
      {{"-c", "x", "--", "-", "--copyright"}, "--copyright.MID", "x", false},
  };
  for (const auto& c : cases) {
    // The index 1 is valid because the cases in this table have two arguments or more.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " ... -> " + c.output);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader());
    // These two recordings have names that start with "-", for the cases that pass such a name as
    // the input.
    WriteFile("-odd.REC", UsualHeader());
    WriteFile("-.REC", UsualHeader());
    // Keys typed at the prompt would be taken: a given line asks for none.
    EXPECT_EQ(RunWithKeys(c.arguments, "typed\r", 5), 0);
    EXPECT_EQ(StandardError(), "");
    const Bytes midi = ReadFile(c.output);
    // In a given line control characters are dropped one by one. Of an escape sequence the
    // printable rest stays, so ESC [2J leaves "[2J".
    const Bytes event = Hex("00 FF 02") + Bytes{static_cast<uint8_t>(c.copyright.size())} +
                        Bytes(c.copyright.begin(), c.copyright.end());
    ASSERT_GE(midi.size(), 27 + event.size());
    EXPECT_EQ(Bytes(midi.begin() + 27, midi.begin() + 27 + static_cast<long>(event.size())), event);
    const std::string screen = MemoryScreen();
    // Beyond 70 columns the line wraps, and the text would no longer stand in one piece between
    // two line ends.
    if (c.copyright.size() <= 70) {  // on one row
      EXPECT_NE(screen.find("\nCopyright:" + c.copyright + "\n"), std::string::npos) << screen;
    }
    // With trace the opening delta times show at column 40.
    EXPECT_EQ(screen.find(std::string(39, ' ') + "00\n") != std::string::npos, c.trace) << screen;
  }
}

// The first wrong option ends the run, even when "--help" follows it. An option is quoted as
// given, but with a control character shown as "?" and a character of several bytes kept whole. In
// all the cases the pointer to the help comes after the cause.
TEST(RunConversion, RefusesAWrongCommandLineOnStandardErrorTouchingNoFile) {
  const std::string pointer = "Try 'tapemill --help' for more information.\n";
  const struct {
    std::vector<std::string> arguments;
    std::string standardError;  // before the pointer to --help
    // A missing input name shows the usage line on the console and gives no cause on standard
    // error; with a wrong option it is the other way round. The case of 9000 letters is cut at
    // 8191 bytes, which also drops the closing quote. In the case of two-byte characters the text
    // before them takes 28 bytes, so 8163 are left; 4081 characters fill 8162 of them and the last
    // byte stays unused.
    std::string screen;
  } cases[] = {
      {{}, "", "TAPEMILL filein[.REC]"},
      {{"-c", "x"}, "", "TAPEMILL filein[.REC]"},
      {{"--"}, "", "TAPEMILL filein[.REC]"},
      {{"--bogus"}, "tapemill: unknown option '--bogus'\n", ""},
      {{"SONG", "--bogus=x", "OUT"}, "tapemill: unknown option '--bogus=x'\n", ""},
      {{"-odd"}, "tapemill: unknown option '-o'\n", ""},
      {{"SONG", "-t\xC3\xA9"}, "tapemill: unknown option '-\xC3\xA9'\n", ""},
      {{"SONG", "--x\ny"}, "tapemill: unknown option '--x?y'\n", ""},
      {{"SONG", "-c"}, "tapemill: option '-c' requires an argument\n", ""},
      {{"SONG", "-tc"}, "tapemill: option '-c' requires an argument\n", ""},
      {{"SONG", "--copyright"}, "tapemill: option '--copyright' requires an argument\n", ""},
      {{"--trace=yes", "SONG"}, "tapemill: option '--trace' doesn't allow an argument\n", ""},
      {{"--bogus", "--help"}, "tapemill: unknown option '--bogus'\n", ""},
      // A line longer than standard error's lines are kept to is cut, its line end kept.
      {{"--" + std::string(9000, 'x')}, ("tapemill: unknown option '--" + std::string(9000, 'x')).substr(0, 8191) + "\n",
       ""},
      // ... and never inside a character: 8163 bytes are left for 2-byte ones.
      {{"--" + Repeat("\xC3\xA9", 4500)}, "tapemill: unknown option '--" + Repeat("\xC3\xA9", 4081) + "\n", ""},
  };
  for (const auto& c : cases) {
    // One of the two texts is empty in each case, so both together name it.
    SCOPED_TRACE(c.standardError + c.screen);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader());
    EXPECT_EQ(RunWithKeys(c.arguments), 1);
    EXPECT_EQ(StandardError(), c.standardError + pointer);
    EXPECT_EQ(Dialogue(), c.screen);
    EXPECT_EQ(StandardOutput(), "");
    EXPECT_FALSE(PathExists("SONG.MID") || PathExists("OUT.MID"));
  }
}

// A recording is looked for with ".REC" first, then with the extension as typed if it is a
// spelling of it, then with ".rec". So take1.rec gives way to take1.REC when both exist, and
// take1.Rec is found when it is typed that way but not for a plain "take1".
TEST(RunConversion, FindsARecordingWithALowerCaseExtensionAndWritesIntoAFolder) {
  // Recordings with ".REC" have tempo 120, the others 100: the tempo shows which was read.
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> arguments;
    // The second name of the dialogue comes from the recording's path, also when the file is
    // written into another folder.
    std::string dialogue;
    std::string output;    // written, or "" for none
  } cases[] = {
      {{"take1.rec"}, {"take1.rec"}, "take1.rec => take1.MID\nCopyright:\nTempo=100", "take1.MID"},
      {{"take1.rec"}, {"take1"}, "take1.rec => take1.MID\nCopyright:\nTempo=100", "take1.MID"},
      {{"take1.rec"}, {"take1.xyz"}, "take1.rec => take1.MID\nCopyright:\nTempo=100", "take1.MID"},
      {{"take1.Rec"}, {"take1.Rec"}, "take1.Rec => take1.MID\nCopyright:\nTempo=100", "take1.MID"},
      {{"take1.Rec", "take1.rec"}, {"take1.Rec"}, "take1.Rec => take1.MID\nCopyright:\nTempo=100", "take1.MID"},
      {{"take1.Rec"}, {"take1"}, "take1.REC => take1.MID\nInput File not exists !", ""},
      {{"take1.REC", "take1.rec"}, {"take1.rec"}, "take1.REC => take1.MID\nCopyright:\nTempo=120", "take1.MID"},
      {{"takes/take1.rec"}, {"takes/take1", "OUT"}, "takes/take1.rec => takes/take1.MID\nCopyright:\nTempo=100", "OUT.MID"},
      // A folder's name as the output takes the recording's base name.
      {{"takes/take1.REC"}, {"takes/take1", "midi/"}, "takes/take1.REC => takes/take1.MID\nCopyright:\nTempo=120",
       "midi/take1.MID"},
      {{"take1.rec"}, {"take1.rec", "midi/"}, "take1.rec => take1.MID\nCopyright:\nTempo=100", "midi/take1.MID"},
      {{"take1.REC"}, {"take1", "./"}, "take1.REC => take1.MID\nCopyright:\nTempo=120", "take1.MID"},
      {{"take1.REC"}, {"take1", ""}, "take1.REC => take1.MID\nBad Output File Name !", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialogue);
    ScratchFolder folder;
    MakeFolder("takes");
    MakeFolder("midi");
    WriteFile("probe.rec", {});
    // The probe asks the file system itself: if probe.rec also answers to probe.REC, the two
    // spellings are one file.
    const bool caseApart = !PathExists("probe.REC");
    bool lowerCase = false;
    for (const std::string& name : c.files) {
      // The names in the table end in an extension of four characters, so the subtraction can't go
      // below zero.
      const bool usual = name.compare(name.size() - 4, 4, ".REC") == 0;
      lowerCase = lowerCase || !usual;
      WriteFile(name, usual ? UsualHeader() : Header(100, "", "T\x9B"));
    }
    if (lowerCase && !caseApart) continue;  // (Windows) take1.rec is take1.REC: there is nothing to choose
    // A case without an output is one of the program's own stops, which end with status 1.
    EXPECT_EQ(RunWithKeys(c.arguments), c.output.empty() ? 1 : 0);
    EXPECT_EQ(Dialogue(), c.dialogue);
    if (!c.output.empty()) {
      EXPECT_EQ(ReadFile(c.output).size(), 50u);
    }
    // An output name that ends in a slash has an empty file-name part; adding the extension to it
    // alone would make a file called ".MID".
    EXPECT_FALSE(PathExists(".MID") || PathExists("midi/.MID"));
  }
}

// A pattern expanded by the shell gives many recordings, but a run converts the first and takes
// the second as the output name. The warning about this needs a recording of that name to exist:
// NEW.REC doesn't, so it passes without a word. Names after the second are counted and ignored.
TEST(RunConversion, WarnsOfNamesTheRunDoesNotConvert) {
  const std::string one = "tapemill: 1 argument ignored: one recording per run; see \"Converting many recordings\" in the manual\n";
  std::vector<std::string> many = {"SONG", "OUT"};
  // SONG and OUT and these make 82 arguments, of which 80 are ignored. These files don't exist,
  // and the run still succeeds.
  for (int i = 0; i < 80; ++i) many.push_back("T" + std::to_string(i) + ".REC");
  const struct {
    std::vector<std::string> arguments;
    std::string output;
    std::string standardError;
  } cases[] = {
      // As "tapemill *.REC" gives them.
      {{"A.REC", "B.REC", "C.REC"}, "B.MID",
       "tapemill: B.REC names a recording; it is taken as the output name, B.MID\n" + one},
      {{"A.REC", "b.rec"}, "b.MID", "tapemill: b.rec names a recording; it is taken as the output name, b.MID\n"},
      {{"A", "NEW.REC"}, "NEW.MID", ""},
      {{"A", "OUT", "/t"}, "OUT.MID", ""},
      {{"A", "/t", "OUT"}, "A.MID", one},
      {{"A", "OUT", "MORE", "/t"}, "OUT.MID", one},
      {{"-t", "A", "OUT", "MORE", "/T"}, "OUT.MID",
       "tapemill: 2 arguments ignored: one recording per run; see \"Converting many recordings\" in the manual\n"},
      {many, "OUT.MID",
       "tapemill: 80 arguments ignored: one recording per run; see \"Converting many recordings\" in the manual\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standardError);
    ScratchFolder folder;
    for (const char* name : {"A.REC", "B.REC", "C.REC", "b.rec", "SONG.REC"}) WriteFile(name, UsualHeader());
    // Its bytes are kept to show below that the run, which takes B.REC as an output name in the
    // first case, writes to B.MID and leaves the recording alone.
    const Bytes recording = ReadFile("B.REC");
    EXPECT_EQ(RunWithKeys(c.arguments), 0);
    EXPECT_EQ(StandardError(), c.standardError);
    EXPECT_EQ(ReadFile(c.output).size(), 50u);
    EXPECT_EQ(ReadFile("B.REC"), recording);
  }
}

TEST(RunConversion, InterruptInATraceWaitKeepsTheEventsWritten) {
  const struct {
    const char* what;
    bool diskFull;  // the output's first write fails
    int status;
    std::string standardOutput;
    std::string standardError;
    // The file ends after the first note: the second event, 80 3C 00, is not converted, and no End
    // of Track follows.
    Bytes output;
  } cases[] = {
      {"the events so far are written", false, 255, "", "", UsualOpening() + Hex("00 90 3C 40")},
      // A write that fails then is a failure, not an interrupt.
      {"a write that fails then ends the run with its error", true, 101, "Runtime error 101 at 0003:0010.\n",
       "tapemill: disk full writing SONG.MID after 0 bytes\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader() + Hex("90 3C 40 F8 06 80 3C 00"));
    // The fault is set up before the run and meets the first write to the output. The bytes
    // converted so far go out when the interrupt ends the run, so the failure shows at that point
    // and its status replaces 255.
    if (c.diskFull) FailSystemCall(SystemCall::Write, 1, HostFault::DiskFull, "SONG.MID");
    const int status = RunWithKeys({"SONG", "/t"}, "\r\r\x03");
    // Faults are removed before the checks, so that one left over can't hit the file calls of the
    // checks or of the next case.
    ClearSystemCallFaults();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(StandardOutput(), c.standardOutput);
    EXPECT_EQ(StandardError(), c.standardError);
    EXPECT_EQ(HexText(ReadFile("SONG.MID")), HexText(c.output));
  }
}

// A header takes 48 bytes: the tempo byte, four of tempo text and 43 of title. The sizes go from
// an empty file to one byte short of that, with 4 and 5 on both sides of the end of the tempo
// part.
TEST(RunConversion, StopsWithReadPastEndOnAShortRecording) {
  for (size_t size : {0u, 1u, 4u, 5u, 20u, 47u}) {
    SCOPED_TRACE(size);
    ScratchFolder folder;
    Bytes header = UsualHeader();
    WriteFile("SONG.REC", Bytes(header.begin(), header.begin() + static_cast<long>(size)));
    EXPECT_EQ(RunWithKeys({"SONG"}), 100);
    EXPECT_EQ(StandardOutput(), "Runtime error 100 at 0002:0018.\n");
    EXPECT_EQ(StandardError(), "tapemill: SONG.REC ends inside its header at byte " + std::to_string(size) +
                                   ": the recording is cut or damaged\n");
    // The tempo is shown as soon as its five bytes are read, so it is on the screen even when the
    // title is cut.
    EXPECT_EQ(MemoryScreenRow(3), size >= 5 ? "Tempo=120" : "");
    // The header is read before the output is created, so a cut one leaves no file.
    EXPECT_FALSE(PathExists("SONG.MID"));
  }
}

// The old file is longer than the new one: a run that wrote over it in place would leave 950 of
// its bytes at the end.
TEST(RunConversion, ReplacesAnExistingOutputFile) {
  ScratchFolder folder;
  WriteFile("SONG.REC", UsualHeader());
  WriteFile("SONG.MID", Bytes(1000, 0xAA));
  EXPECT_EQ(RunWithKeys({"SONG"}), 0);
  EXPECT_EQ(ReadFile("SONG.MID").size(), 50u);
}

// Here the status is the code mapped from the host's error, and it appears again with three digits
// in the runtime-error line. The step is the same in the three cases, so the location is too.
TEST(RunConversion, StopsWithTheHostsCodeWhenTheOutputCannotBeCreated) {
  const struct {
    const char* what;
    std::string output;
    int status;
    const char* line;
    HostCondition met;  // the host error behind the status
  } cases[] = {
      {"missing directory", "nowhere/OUT", 3, "Runtime error 003 at 0001:00C8.\n", HostCondition::NoSuchPath},
      {"a directory of the path is a file", "SONG.REC/OUT", 3, "Runtime error 003 at 0001:00C8.\n",
       HostCondition::PathThroughFile},
      {"the output is a directory", "TAKEN", 5, "Runtime error 005 at 0001:00C8.\n",
       HostCondition::DirectoryAsOutput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader());
    MakeFolder("TAKEN.MID");
    EXPECT_EQ(RunWithKeys({"SONG", c.output}), c.status);
    EXPECT_EQ(StandardOutput(), c.line);
    EXPECT_EQ(StandardError(), "tapemill: cannot create " + c.output + ".MID: " + Reason(HostErrorOf(c.met)) + "\n");
    // The tempo line shows that the recording's header was read before the run tried to create the
    // output.
    EXPECT_EQ(MemoryScreenRow(3), "Tempo=120");
    // Nothing was made: the folder holds what it held, the directory still empty.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
      // The generic form has forward slashes on every host, as the expected names below do.
      names.push_back(entry.path().generic_string());
    }
    // Directory entries come in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"./SONG.REC", "./TAKEN.MID"}));
  }
}

// One fault hits one step of an otherwise good run, and the location tells which step it was. The
// same device fault gives 161 in a read and 160 in a write or a close.
TEST(RunConversion, ReportsHostFailuresAtTheFailingStep) {
  const int unmapped = UnmappedFaultCode();  // the host's own number
  const struct {
    const char* what;
    SystemCall call;
    const char* file;  // the calls counted are those on this file
    // The count starts at 1. The second read of the recording is the one after its 51 bytes, 48 of
    // header and 3 of note, so the message names byte 51.
    int nth;
    HostFault fault;
    int status;
    const char* at;     // the step's location
    // The size shows how far the run got: 3 is the old output still in place, 0 is the old one
    // erased with nothing written yet. 50 is an opening of 46 bytes and one note of 4, and 54 has
    // the End of Track as well.
    size_t outputSize;  // bytes in the output afterwards
    std::string words;  // on standard error, before the host's words when it ends with ": "
  } cases[] = {
      // The recording is opened twice: to see that it can be, then to read it.
      {"input cannot be opened", SystemCall::Open, "SONG.REC", 2, HostFault::AccessDenied, 5, "0001:0040", 3,
       "cannot open SONG.REC: "},
      {"input read fails", SystemCall::Read, "SONG.REC", 1, HostFault::DeviceFault, 161, "0002:0018", 3,
       "cannot read SONG.REC at byte 0: "},
      {"event read fails", SystemCall::Read, "SONG.REC", 2, HostFault::DeviceFault, 161, "0002:0126", 50,
       "cannot read SONG.REC at byte 51: "},
      {"output write fails", SystemCall::Write, "SONG.MID", 1, HostFault::DeviceFault, 160, "0003:0010", 0,
       "cannot write SONG.MID after 0 bytes: "},
      {"disk full", SystemCall::Write, "SONG.MID", 1, HostFault::DiskFull, 101, "0003:0010", 0,
       "disk full writing SONG.MID after 0 bytes"},
      {"read-only", SystemCall::Open, "SONG.MID", 1, HostFault::WriteProtected, 150, "0001:00C8", 0,
       "cannot create SONG.MID: "},
      {"erase fails", SystemCall::Unlink, "SONG.MID", 1, HostFault::AccessDenied, 5, "0001:00A4", 3,
       "cannot replace SONG.MID: "},
      {"seek fails", SystemCall::Seek, "SONG.MID", 1, HostFault::Unmapped, unmapped, "0003:01B2", 54,
       "cannot go back in SONG.MID to byte 18: "},
      {"close fails", SystemCall::Close, "SONG.MID", 1, HostFault::DeviceFault, 160, "0003:01E6", 54,
       "cannot close SONG.MID: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // The note after the header gives the run an event to convert, so a failure in a later read or
    // at the end of the file leaves more than the opening.
    WriteFile("SONG.REC", UsualHeader() + Hex("90 3C 40"));
    // Three bytes is a size that no new output in this table has, so an untouched old file is
    // recognised by its length.
    WriteFile("SONG.MID", Bytes(3, 0xAA));
    FailSystemCall(c.call, c.nth, c.fault, c.file);
    int status = RunWithKeys({"SONG"});
    ClearSystemCallFaults();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(StandardOutput(), RuntimeErrorLine(c.status, c.at));
    // Words that end in a space wait for the host's reason. A full disk is told in the program's
    // own words, which end without one.
    const bool withReason = c.words.back() == ' ';
    EXPECT_EQ(StandardError(),
              "tapemill: " + c.words + (withReason ? Reason(HostErrorOf(c.fault, c.call)) : "") + "\n");
    EXPECT_EQ(ReadFile("SONG.MID").size(), c.outputSize);
  }
}

// The output writes behind the run: its first buffer may still be on its way
// out when the run meets a failure of its own a block later. A write that
// failed comes first in the file, and it is the failure reported, with the
// file holding exactly what fitted.
TEST(RunConversion, ReportsAFailedWriteBeforeAFailureTheRunMeetsAfterIt) {
  // The status byte 90 is given once and the pairs after it are further notes under the same
  // status. With the 48 bytes of header the recording has 140051 bytes, more than the 131072 of
  // one read, so a second block is needed.
  Bytes notes = Hex("90 3C 40");
  for (int i = 0; i < 70000; ++i) notes.insert(notes.end(), {0x3C, 0x40});  // two blocks in, two buffers out
  const struct {
    const char* what;
    Bytes stream;
    bool readFails;  // the second block's read fails
  } cases[] = {
      {"the next block cannot be read", notes, true},
      {"the recording is cut in the next block", notes + Hex("3C"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteFile("SONG.REC", UsualHeader() + c.stream);
    FailSystemCall(SystemCall::Write, 1, HostFault::DiskFull, "SONG.MID");
    if (c.readFails) FailSystemCall(SystemCall::Read, 2, HostFault::DeviceFault, "SONG.REC");
    const int status = RunWithKeys({"SONG"});
    ClearSystemCallFaults();
    // 101 belongs to the write. The failed read alone would give 161, so a run that reported the
    // later failure would show here.
    EXPECT_EQ(status, 101);
    EXPECT_EQ(StandardOutput(), RuntimeErrorLine(101, "0003:0010"));
    EXPECT_EQ(StandardError(), "tapemill: disk full writing SONG.MID after 0 bytes\n");
    // The first write took nothing, so the output must be empty: no bytes of a later buffer may
    // follow the gap.
    EXPECT_EQ(ReadFile("SONG.MID").size(), 0u);
  }
}

}  // namespace
