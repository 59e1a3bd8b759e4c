// tapemill: converts a MIDI recorder's recording into a Standard MIDI File.
#include "run/run_conversion.h"

int main(int argc, char** argv) { RunConversion(argc, argv); }
