// What a terminal that takes ANSI escape sequences is sent to show the
// screen model's changes: the POSIX terminal and the page's terminal.
#pragma once

#include "console/screen_model.h"

// Erases on the terminal what `erasure` erased before the cursor, which
// stood at `column` of `row`: back over the cells, spaces, back again; up
// to the row above when the erased character was there; or, for a
// combining mark, the character it joined shown again without it.
void EmitErasure(const ScreenModel& screen, const Erasure& erasure, int column, int row);
