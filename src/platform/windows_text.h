// UTF-8 inside the program, UTF-16 at the Windows boundary.
#pragma once

#include <string>

std::wstring WideFromUtf8(const char* text, size_t length);
std::string Utf8FromWide(const wchar_t* text, size_t length);
