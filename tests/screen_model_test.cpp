// The 80 x 25 screen's rules: wrap after column 80, scroll on the bottom row,
// moves off the screen ignored, erasing back across a wrap.
#include <gtest/gtest.h>

#include "platform/screen_model.h"

namespace {

void Write(ScreenModel& screen, const std::string& text) {
  for (char c : text) {
    if (c == '\r') {
      CarriageReturn(screen);
    } else if (c == '\n') {
      LineFeed(screen);
    } else {
      PutCharacter(screen, static_cast<uint8_t>(c));
    }
  }
}

TEST(ScreenModel, WrapsAtOnceAfterTheLastColumn) {
  ScreenModel screen;
  ClearScreen(screen, 1, 1);
  Write(screen, std::string(79, 'a'));
  EXPECT_EQ(screen.column, 80);
  EXPECT_TRUE(PutCharacter(screen, 'b'));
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

TEST(ScreenModel, ShowsControlBytesAsQuestionMarks) {
  ScreenModel screen;
  ClearScreen(screen, 1, 1);
  Write(screen, "a\x1b[2Jb\x7f");
  EXPECT_EQ(RowText(screen, 1), "a?[2Jb?");
}

}  // namespace
