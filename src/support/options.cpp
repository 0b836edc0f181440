/*
 * Matches words from the left against the caller's specs, filling given, until one is no option;
 * the words left over become params. The first bad word ends the parse with *error set, and *out
 * then still holds the options read before it.
 */
#include "support/options.h"

namespace js {

namespace {

const OptionSpec* FindSpec(std::span<const OptionSpec> specs, std::string_view name) {
  for (const OptionSpec& spec : specs) {
    if (spec.name == name || (!spec.alias.empty() && spec.alias == name)) return &spec;
  }
  return nullptr;
}

// A word that asks for an option: "-x", "--xyz"; a lone "-" is a parameter.
bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, std::span<const OptionSpec> specs,
                  ParsedOptions* out, std::string* error) {
  *out = ParsedOptions{};
  size_t i = 0;
  for (; i < args.size() && LooksLikeOption(args[i]); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      ++i;
      break;
    }
    const size_t equals = word.find('=');
    // Without "=", equals is npos and the whole word is the name.
    const std::string_view name = std::string_view(word).substr(0, equals);
    const OptionSpec* spec = FindSpec(specs, name);
    if (spec == nullptr) {
      *error = "unknown option " + std::string(name);
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      if (!spec->takes_value) {
        *error = "option " + std::string(spec->name) + " takes no value";
        return false;
      }
      value = word.substr(equals + 1);
    } else if (spec->takes_value) {
      if (i + 1 >= args.size()) {
        *error = "option " + std::string(spec->name) + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like: "--home --x" gives --home the value "--x".
      value = args[++i];
    }
    // Catches "--home=" as well as an empty next word.
    if (spec->takes_value && value.empty()) {
      *error = "option " + std::string(spec->name) + " needs a value";
      return false;
    }
    // Filed under the spec's name even when the alias was typed, so callers look up one spelling.
    out->given[std::string(spec->name)] = value;
  }
  out->params.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return true;
}

}  // namespace js
