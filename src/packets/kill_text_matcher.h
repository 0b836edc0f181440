// Finds, in one pass over a message text, which KILLTEXT rules occur in it
// (case folded through the program's upper-case table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/config.h"

namespace js {

class KillTextMatcher {
 public:
  // Builds the automaton from the rule table (texts upper case).
  void Build(const std::vector<TextRule>& rules);

  // Searches text for every rule admitted for the message kind (netmail:
  // netmail and both; echomail: echomail and both).  Returns the index in
  // the rule table of the last admitted rule, in table order, that occurs
  // in the text, or -1 when none does.
  int LastMatch(const uint8_t* text, size_t length, bool is_netmail) const;

 private:
  struct Impl;
  std::vector<int32_t> placeholder_;  // replaced by the real tables
};

}  // namespace js
