// How many cells of the screen a character takes, as terminals show it: two
// for East Asian wide and fullwidth characters (CJK, most emoji), none for
// combining marks and format characters, one for everything else, a
// character that is not valid UTF-8 (shown as "?") included.
#pragma once

#include "console/utf8.h"

int DisplayWidth(const Character& character);
