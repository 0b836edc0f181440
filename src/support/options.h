// Linux-style options in front of a program's parameters: "--name",
// "--name VALUE" or "--name=VALUE" for an option that takes a value, and
// "--" to end the options.  Options stand before the first parameter:
// everything from the first word that does not begin with "-" (or after
// "--") is a parameter.  Pure text work.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace js {

struct OptionSpec {
  std::string_view name;   // with its dashes: "--home"
  bool takes_value = false;
  std::string_view alias;  // another spelling ("-h"), or empty
};

struct ParsedOptions {
  // Each option given, by its OptionSpec name ("--home"); the value, or
  // empty for an option without one.  A repeated option keeps its last value.
  std::map<std::string, std::string, std::less<>> given;
  std::vector<std::string> params;  // the words after the options

  bool Has(std::string_view name) const { return given.find(name) != given.end(); }
  std::string Value(std::string_view name) const {
    auto it = given.find(name);
    return it == given.end() ? std::string() : it->second;
  }
};

// Reads the options of args (argv[1..]) into *out.  False, with *error a
// line for the operator, for an option that is not in specs, one that
// lacks its value, or a value given to an option that takes none.
bool ParseOptions(const std::vector<std::string>& args, std::span<const OptionSpec> specs,
                  ParsedOptions* out, std::string* error);

}  // namespace js
