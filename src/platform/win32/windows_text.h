// UTF-8 inside the program, UTF-16 at the Windows boundary.
#pragma once

#include <cstdint>
#include <string>

std::wstring WideFromUtf8(const char* text, size_t length);
std::string Utf8FromWide(const wchar_t* text, size_t length);

// Takes one UTF-16 unit typed on the keyboard, `pendingHigh` holding the
// first half of a pair still waiting for its second. Returns the character
// it completes, or 0 for none yet: a lone half of a pair is dropped, so a
// first half never pairs with a second half that comes after another key.
uint32_t TakeTypedUnit(wchar_t& pendingHigh, wchar_t unit);
