// Conversions between the program's UTF-8 and Windows' UTF-16.
#include "platform/win32/windows_text.h"

#include <windows.h>

// The two converters ask Windows for the size first, then fill a string of exactly that size;
// TakeTypedUnit instead joins UTF-16 units arriving one by one, its state kept by the caller.
std::wstring WideFromUtf8(const char* text, size_t length) {
  // Windows rejects a zero length, so empty text returns early.
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text, size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, size, &wide[0], static_cast<int>(wide.size()));
  return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  std::string narrow(
      static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, size, &narrow[0], static_cast<int>(narrow.size()), nullptr, nullptr);
  return narrow;
}

uint32_t TakeTypedUnit(wchar_t& pendingHigh, wchar_t unit) {
  const wchar_t high = pendingHigh;
  // Cleared before the tests, so a waiting half lasts for one further unit only.
  pendingHigh = 0;
  if (unit >= 0xD800 && unit < 0xDC00) {
    pendingHigh = unit;
    return 0;
  }
  if (unit >= 0xDC00 && unit < 0xE000) {
    if (high == 0) return 0;
    // D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<uint32_t>(high) - 0xD800u) << 10) + (static_cast<uint32_t>(unit) - 0xDC00u);
  }
  return unit;
}
