// The 80 x 25 screen's rules: wrap after column 80, scroll on the bottom row,
// moves off the screen ignored, erasing back across a wrap, the cells a
// character takes (one, two or none), control characters and invalid bytes
// as "?".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen_model.h"

namespace {

// Passes the size along with the data, so the text is measured by its length and not by a
// terminating zero.
void Write(ScreenModel& screen, const std::string& text) { WriteText(screen, text.data(), text.size()); }

// Builds the character that a test hands to EraseBack, which is told what to erase by its caller.
// The length is in bytes, not cells: "\xC3\xA9" gives 2.
Character Of(const std::string& bytes) {
  // The empty braces zero the whole byte array, so the places after a short character hold zeros.
  Character character = {{}, static_cast<uint8_t>(bytes.size())};
  for (size_t i = 0; i < bytes.size() && i < sizeof character.bytes; ++i) character.bytes[i] = bytes[i];
  return character;
}

TEST(ScreenModel, WrapsAtOnceAfterTheLastColumn) {
  ScreenModel screen;
  ClearScreen(screen, 1, 1);
  // 79 letters from column 1 leave the cursor on column 80, with that cell still free.
  Write(screen, std::string(79, 'a'));
  EXPECT_EQ(screen.column, 80);
  // The wrap happens as column 80 is filled, not when the next character arrives, so the cursor is
  // already on row 2 before "c" is written.
  EXPECT_TRUE(WriteCharacter(screen, "b", 1).lineEndAfter);
  EXPECT_EQ(screen.column, 1);
  EXPECT_EQ(screen.row, 2);
  Write(screen, "c");
  EXPECT_EQ(RowText(screen, 1), std::string(79, 'a') + "b");
  EXPECT_EQ(RowText(screen, 2), "c");
}

TEST(ScreenModel, ScrollsOnALineFeedOnTheBottomRow) {
  ScreenModel screen;
  // Starting on row 24 puts "top" there and "bottom" on row 25. The second line feed then has no
  // row to go to, so everything moves up one and row 25 is left empty.
  ClearScreen(screen, 1, 24);
  Write(screen, "top\r\nbottom\r\n");
  EXPECT_EQ(RowText(screen, 23), "top");
  EXPECT_EQ(RowText(screen, 24), "bottom");
  EXPECT_EQ(RowText(screen, 25), "");
  EXPECT_EQ(screen.row, 25);
  EXPECT_EQ(screen.column, 1);
}

TEST(ScreenModel, WrapInTheBottomRightCornerScrolls) {
  ScreenModel screen;
  // One character in the last cell needs both a wrap and a scroll: the "x" ends up on row 24 and
  // the cursor at the start of an empty row 25.
  ClearScreen(screen, 80, 25);
  Write(screen, "x");
  EXPECT_EQ(RowText(screen, 24), std::string(79, ' ') + "x");
  EXPECT_EQ(screen.row, 25);
  EXPECT_EQ(screen.column, 1);
}

TEST(ScreenModel, IgnoresMovesOffTheScreen) {
  ScreenModel screen;
  ClearScreen(screen, 5, 6);
  // Pairs are column, then row. Each has just one coordinate out of range, so a move must be
  // refused whole, without applying the valid half.
  const int offScreen[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-40, 25}};
  for (const auto& position : offScreen) {
    EXPECT_FALSE(MoveCursor(screen, position[0], position[1]));
    EXPECT_EQ(screen.column, 5);
    EXPECT_EQ(screen.row, 6);
  }
  EXPECT_TRUE(MoveCursor(screen, 40, 25));
  EXPECT_EQ(screen.column, 40);
}

TEST(ScreenModel, ErasesBackAcrossAWrap) {
  ScreenModel screen;
  ClearScreen(screen, 79, 3);
  // "a" takes column 79 and "b" column 80, which wraps the cursor to column 1 of row 4.
  Write(screen, "ab");
  ASSERT_EQ(screen.row, 4);
  const Erasure erasure = EraseBack(screen, Of("b"));
  EXPECT_EQ(erasure.cells, 1);
  EXPECT_TRUE(erasure.rowAbove);
  EXPECT_EQ(screen.column, 80);
  EXPECT_EQ(screen.row, 3);
  EXPECT_EQ(RowText(screen, 3), std::string(78, ' ') + "a");
  // In the top left corner there is nothing before the cursor, so erasing reports no cells and
  // stays put.
  ClearScreen(screen, 1, 1);
  EXPECT_EQ(EraseBack(screen, Of("x")).cells, 0);
  EXPECT_EQ(screen.column, 1);
}

TEST(ScreenModel, ShowsWhatCannotBeShownAsAQuestionMark) {
  // Every byte of a malformed sequence gets its own "?", so the eight overlong and surrogate bytes
  // show eight. A well-formed C1 control is one character and shows one "?" for its two bytes.
  // After a replaced escape byte, "[2J" is plain text.
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"control bytes and DEL", "a\x1b[2Jb\x7f", "a?[2Jb?"},
      {"two-, three- and four-byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9!", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9!"},
      {"C1 controls (U+0085, U+009B)", "\xC2\x85\xC2\x9B[2J\xC2\xA0", "??[2J\xC2\xA0"},
      {"a lead byte without its continuation", "\xC3(\xE2\x82", "?(??"},
      {"a continuation byte alone", "\x80\xBF", "??"},
      {"overlong forms and surrogates", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80", "????????"},
      {"beyond U+10FFFF, and bytes that never start one", "\xF4\x90\x80\x80\xF5\xFF", "??????"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenModel screen;
    ClearScreen(screen, 1, 1);
    Write(screen, c.text);
    EXPECT_EQ(RowText(screen, 1), c.shown);
  }
}

TEST(ScreenModel, CountsANarrowMultiByteCharacterAsOneColumn) {
  ScreenModel screen;
  ClearScreen(screen, 1, 1);
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA9";  // 80 characters, 160 bytes
  Write(screen, eighty + "x");
  EXPECT_EQ(RowText(screen, 1), eighty);
  EXPECT_EQ(RowText(screen, 2), "x");
  EXPECT_EQ(screen.column, 2);
  // This erases "x" on row 2; the next erase crosses the wrap and blanks column 80 of row 1. That
  // leaves 79 characters of two bytes, hence 158.
  EXPECT_EQ(EraseBack(screen, Of("x")).cells, 1);
  EXPECT_EQ(EraseBack(screen, Of("\xC3\xA9")).cells, 1);
  EXPECT_EQ(RowText(screen, 1), eighty.substr(0, 158));
}

TEST(ScreenModel, FollowsTheCursorOnAStreamWithSpacesNeverBreakingALine) {
  ScreenModel screen;
  ClearScreen(screen, 1, 25);
  StreamCursor stream = {1};
  const std::string announcement(100, 'n');  // longer than a row: the screen wraps, the stream does not
  // The loop advances by the length WriteCharacter reports as consumed.
  for (size_t i = 0; i < announcement.size();) i += WriteCharacter(screen, &announcement[i], 1).length;
  const WrittenCharacter one = {Written::Character, 1, {{'n'}, 1}, 1, false, false};
  for (int i = 0; i < 100; ++i) AdvanceStream(stream, one);
  MoveCursor(screen, 40, 25);
  // Spaces can only go forward. From column 101 to column 40 the stream needs a line end first,
  // then 39 spaces from column 1.
  StreamMove move = MoveStream(stream, screen);
  EXPECT_TRUE(move.lineEnd);  // back from column 101
  EXPECT_EQ(move.spaces, 39);
  AdvanceStream(stream, one);
  MoveCursor(screen, 45, 25);
  // MoveStream left the stream at column 40 and one character took it to 41, so 4 spaces reach
  // column 45.
  move = MoveStream(stream, screen);
  EXPECT_FALSE(move.lineEnd);
  EXPECT_EQ(move.spaces, 4);
}

TEST(ScreenModel, GivesEachCharacterTheCellsATerminalGivesIt) {
  const std::string kan = "\xE6\xBC\xA2";       // U+6F22, double width
  const std::string piano = "\xF0\x9F\x8E\xB9";  // U+1F3B9, an emoji: double width
  const std::string acute = "\xCC\x81";          // U+0301, a combining mark: no cell
  // Columns count cells, not characters or bytes: the first case takes 2 + 1 + 2 cells, so the
  // cursor ends on column 6. Where a wide character does not fit in column 80, that cell stays
  // blank and row 1 reads as empty, since RowText drops trailing blanks.
  const struct {
    const char* what;
    int startColumn;
    std::string text;
    std::vector<std::string> rows;  // rows 1 and 2
    int column;                     // the cursor afterwards, on the row given
    int row;
  } cases[] = {
      {"double width", 1, kan + "x" + piano, {kan + "x" + piano, ""}, 6, 1},
      {"a code point not yet assigned takes one cell", 1, "\xCD\xB8x", {"\xCD\xB8x", ""}, 3, 1},  // U+0378
      {"a mark joins the character before it", 1, "e" + acute + "x", {"e" + acute + "x", ""}, 3, 1},
      {"a double-width character ending in the last column wraps after it", 79, kan, {std::string(78, ' ') + kan, ""},
       1, 2},
      {"one that does not fit in the last column goes to the next row first", 80, kan + "y",
       {"", kan + "y"}, 4, 2},
      {"a mark after a wrap joins the last character of the row above", 80, "e" + acute,
       {std::string(79, ' ') + "e" + acute, ""}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenModel screen;
    ClearScreen(screen, c.startColumn, 1);
    Write(screen, c.text);
    EXPECT_EQ((std::vector<std::string>{RowText(screen, 1), RowText(screen, 2)}), c.rows);
    EXPECT_EQ(screen.column, c.column);
    EXPECT_EQ(screen.row, c.row);
  }
}

TEST(ScreenModel, ErasesTheCellsACharacterTook) {
  const std::string kan = "\xE6\xBC\xA2";
  const std::string acute = "\xCC\x81";
  ScreenModel screen;
  ClearScreen(screen, 1, 1);
  // The three wide characters fill columns 1 to 6. Erasing one returns the cursor to column 5,
  // where "x" then goes.
  Write(screen, kan + kan + kan);
  Erasure erasure = EraseBack(screen, Of(kan));
  EXPECT_EQ(erasure.cells, 2);
  EXPECT_FALSE(erasure.rowAbove);
  Write(screen, "x");
  EXPECT_EQ(RowText(screen, 1), kan + kan + "x");

  // A mark erased leaves its character, which is shown again.
  Write(screen, acute);
  // The mark took no cell, so the cursor stays on column 6 and the erasure names column 5, where
  // "x" has to be drawn again without it.
  erasure = EraseBack(screen, Of(acute));
  EXPECT_TRUE(erasure.rewrite);
  EXPECT_EQ(erasure.column, 5);
  EXPECT_EQ(screen.column, 6);
  EXPECT_EQ(RowText(screen, 1), kan + kan + "x");

  // Back across a wrap that left the last column blank: the blank is passed over.
  ClearScreen(screen, 79, 1);
  // "a" takes column 79; the wide character cannot fit in column 80 and goes to columns 1 and 2 of
  // row 2.
  Write(screen, "a" + kan);
  ASSERT_EQ(screen.row, 2);
  EXPECT_EQ(EraseBack(screen, Of(kan)).cells, 2);
  EXPECT_EQ(screen.column, 1);
  // The cursor lands on column 79, the cell "a" held, and not on the blank column 80.
  erasure = EraseBack(screen, Of("a"));
  EXPECT_TRUE(erasure.rowAbove);
  EXPECT_EQ(screen.column, 79);
  EXPECT_EQ(screen.row, 1);
  EXPECT_EQ(RowText(screen, 1), "");
}

}  // namespace
