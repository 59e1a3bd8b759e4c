// The text screen every console shows: 80 columns by 25 rows, positions
// 1-based (column, row).
#pragma once

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

inline bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}
