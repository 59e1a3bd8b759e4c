// The run: arguments, names, dialogue and conversion, in their fixed order.
#pragma once

// The whole run. Ends the process.
[[noreturn]] void RunConversion(int argc, char** argv);
