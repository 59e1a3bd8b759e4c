// The trace echo and the stops with a message (see run_control.h).
#include "run/run_control.h"

#include "platform/console.h"
#include "platform/failure.h"

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}  // namespace

void ShowHexByte(uint8_t byte) {
  const char digits[2] = {kDigits[byte / 16], kDigits[byte % 16]};
  ConsoleWrite(digits, sizeof digits);
}

void StopWithMessage(const char* message) {
  ConsoleWriteText(message);
  ConsoleWriteLineEnd();
  EndRun(kStoppedStatus);
}
