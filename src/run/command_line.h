// The command line: options in the GNU form beside the classic arguments.
// What is not an option (and everything after "--") is an operand, read by
// the classic rules: the input, the output, a last "/t".
#pragma once

#include <string>
#include <vector>

enum class CommandAction : unsigned char { Convert, ShowHelp, ShowVersion, Refuse };

struct CommandLine {
  CommandAction action;
  std::vector<const char*> operands;  // the classic arguments, in their order
  const char* copyright;              // -c TEXT, or null: ask for the line
  bool trace;                         // -t
  std::string refusal;                // for Refuse: what is wrong, without the program's name
};

// Reads the arguments after the program's name. Options act in their order:
// --help and --version at once, as does the first option that is wrong.
// "/?" as the only argument asks for the help.
CommandLine ReadCommandLine(int argc, char** argv);
