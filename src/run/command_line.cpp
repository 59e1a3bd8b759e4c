// Options as getopt_long takes them: "-t", "-c TEXT", "-cTEXT", short options
// together ("-tc TEXT"), "--copyright TEXT", "--copyright=TEXT", a long name
// cut short while it stays unique ("--copy"), and "--" to end the options.
// A lone "-" is an operand.
#include "run/command_line.h"

#include <cstring>

#include "console/utf8.h"

namespace {

struct Option {
  char letter;
  const char* name;
  bool takesText;
};

constexpr Option kOptions[] = {
    {'c', "copyright", true},
    {'t', "trace", false},
    {'h', "help", false},
    {'V', "version", false},
};

// Applies an option; false when it ends the reading (help or version).
bool Apply(CommandLine& line, const Option& option, const char* text) {
  switch (option.letter) {
    case 'c':
      line.copyright = text;
      return true;
    case 't':
      line.trace = true;
      return true;
    case 'h':
      line.action = CommandAction::ShowHelp;
      return false;
    default:
      line.action = CommandAction::ShowVersion;
      return false;
  }
}

void Refuse(CommandLine& line, const std::string& what) {
  line.action = CommandAction::Refuse;
  line.refusal = ShownText(what);
}

const Option* LongOption(const char* name, size_t length) {
  if (length == 0) return nullptr;
  for (const Option& option : kOptions) {
    if (std::strncmp(option.name, name, length) == 0) return &option;
  }
  return nullptr;
}

const Option* ShortOption(char letter) {
  for (const Option& option : kOptions) {
    if (option.letter == letter) return &option;
  }
  return nullptr;
}

// "--name", "--name=TEXT" or "--name TEXT" at argv[i]; moves i past the text.
// False when the reading ends here.
bool ReadLong(CommandLine& line, int argc, char** argv, int& i) {
  const char* word = argv[i] + 2;
  const char* equals = std::strchr(word, '=');
  const size_t nameLength = equals == nullptr ? std::strlen(word) : static_cast<size_t>(equals - word);
  const Option* option = LongOption(word, nameLength);
  if (option == nullptr) {
    Refuse(line, std::string("unknown option '") + argv[i] + "'");
    return false;
  }
  const std::string shown = std::string("--") + option->name;
  if (!option->takesText) {
    if (equals == nullptr) return Apply(line, *option, nullptr);
    Refuse(line, "option '" + shown + "' doesn't allow an argument");
    return false;
  }
  if (equals != nullptr) return Apply(line, *option, equals + 1);
  if (i + 1 == argc) {
    Refuse(line, "option '" + shown + "' requires an argument");
    return false;
  }
  return Apply(line, *option, argv[++i]);
}

// "-x", "-xy", "-cTEXT" or "-c TEXT" at argv[i]; moves i past the text.
bool ReadShort(CommandLine& line, int argc, char** argv, int& i) {
  for (const char* letter = argv[i] + 1; *letter != '\0'; ++letter) {
    const Option* option = ShortOption(*letter);
    if (option == nullptr) {
      // The whole character, when it is more than one byte.
      Refuse(line, "unknown option '-" + std::string(letter, CharacterLength(letter, std::strlen(letter))) + "'");
      return false;
    }
    if (!option->takesText) {
      if (!Apply(line, *option, nullptr)) return false;
      continue;
    }
    if (letter[1] != '\0') return Apply(line, *option, letter + 1);
    if (i + 1 == argc) {
      Refuse(line, std::string("option '-") + option->letter + "' requires an argument");
      return false;
    }
    return Apply(line, *option, argv[++i]);
  }
  return true;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line = {CommandAction::Convert, {}, nullptr, false, {}};
  if (argc == 2 && std::strcmp(argv[1], "/?") == 0) {
    line.action = CommandAction::ShowHelp;
    return line;
  }
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (!options || word[0] != '-' || word[1] == '\0') {
      line.operands.push_back(word);
    } else if (std::strcmp(word, "--") == 0) {
      options = false;
    } else if (!(word[1] == '-' ? ReadLong(line, argc, argv, i) : ReadShort(line, argc, argv, i))) {
      return line;
    }
  }
  return line;
}
