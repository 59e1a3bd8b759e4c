// The in-memory console the tests and the fuzzer run against: the 80 x 25
// screen model and a queue of keys to type. When the queue is empty a line
// read ends as if Enter had been pressed.
#pragma once

#include <string>
#include <utility>
#include <vector>

void MemoryConsoleReset(int column = 1, int row = 1);
void MemoryConsoleType(const std::string& keys);
// The 25 rows, each without trailing blanks, each followed by "\n".
std::string MemoryScreen();
// Row `row` (1-based) without trailing blanks.
std::string MemoryScreenRow(int row);
int MemoryCursorColumn();
int MemoryCursorRow();
// How many console writes the run made.
int MemoryConsoleWrites();
// The cursor (column, row) at the start of every line read so far.
const std::vector<std::pair<int, int>>& MemoryCursorAtReads();
