// The 80 x 25 screen's rules: wrap after column 80, scroll on the bottom row,
// moves off the screen ignored, erasing back across a wrap, a UTF-8
// character in one cell, control characters and invalid bytes as "?".
#include <gtest/gtest.h>

#include "platform/screen_model.h"

namespace {

void Write(ScreenModel& screen, const std::string& text) { WriteText(screen, text.data(), text.size()); }

TEST(ScreenModel, WrapsAtOnceAfterTheLastColumn) {
  ScreenModel screen;
  ClearScreen(screen, 1, 1);
  Write(screen, std::string(79, 'a'));
  EXPECT_EQ(screen.column, 80);
  EXPECT_EQ(WriteCharacter(screen, "b", 1).kind, Written::WrappedCharacter);
  EXPECT_EQ(screen.column, 1);
  EXPECT_EQ(screen.row, 2);
  Write(screen, "c");
  EXPECT_EQ(RowText(screen, 1), std::string(79, 'a') + "b");
  EXPECT_EQ(RowText(screen, 2), "c");
}

TEST(ScreenModel, ScrollsOnALineFeedOnTheBottomRow) {
  ScreenModel screen;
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
  ClearScreen(screen, 80, 25);
  Write(screen, "x");
  EXPECT_EQ(RowText(screen, 24), std::string(79, ' ') + "x");
  EXPECT_EQ(screen.row, 25);
  EXPECT_EQ(screen.column, 1);
}

TEST(ScreenModel, IgnoresMovesOffTheScreen) {
  ScreenModel screen;
  ClearScreen(screen, 5, 6);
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
  Write(screen, "ab");
  ASSERT_EQ(screen.row, 4);
  EXPECT_TRUE(EraseBack(screen));
  EXPECT_EQ(screen.column, 80);
  EXPECT_EQ(screen.row, 3);
  EXPECT_EQ(RowText(screen, 3), std::string(78, ' ') + "a");
  ClearScreen(screen, 1, 1);
  EXPECT_FALSE(EraseBack(screen));
}

TEST(ScreenModel, ShowsEachCharacterInOneCellAndWhatCannotBeShownAsAQuestionMark) {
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

TEST(ScreenModel, CountsAMultiByteCharacterAsOneColumn) {
  ScreenModel screen;
  ClearScreen(screen, 1, 1);
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA9";  // 80 characters, 160 bytes
  Write(screen, eighty + "x");
  EXPECT_EQ(RowText(screen, 1), eighty);
  EXPECT_EQ(RowText(screen, 2), "x");
  EXPECT_EQ(screen.column, 2);
  EXPECT_TRUE(EraseBack(screen));
  EXPECT_TRUE(EraseBack(screen));
  EXPECT_EQ(RowText(screen, 1), eighty.substr(0, 158));
}

TEST(ScreenModel, FollowsTheCursorOnAStreamWithSpacesNeverBreakingALine) {
  ScreenModel screen;
  ClearScreen(screen, 1, 25);
  StreamCursor stream = {1};
  const std::string announcement(100, 'n');  // longer than a row: the screen wraps, the stream does not
  for (size_t i = 0; i < announcement.size();) i += WriteCharacter(screen, &announcement[i], 1).length;
  for (int i = 0; i < 100; ++i) AdvanceStream(stream, Written::Character);
  MoveCursor(screen, 40, 25);
  StreamMove move = MoveStream(stream, screen);
  EXPECT_TRUE(move.lineEnd);  // back from column 101
  EXPECT_EQ(move.spaces, 39);
  AdvanceStream(stream, Written::Character);
  MoveCursor(screen, 45, 25);
  move = MoveStream(stream, screen);
  EXPECT_FALSE(move.lineEnd);
  EXPECT_EQ(move.spaces, 4);
}

}  // namespace
