// tapemill: converts a MIDI recorder's recording into a Standard MIDI File.
#include "platform/process.h"
#include "run/run_conversion.h"

int main(int argc, char** argv) {
  TakeSystemArguments(argc, argv);
  RunConversion(argc, argv);
}
