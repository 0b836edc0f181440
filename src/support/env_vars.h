// %NAME% references in a text, replaced by the values of environment
// variables.  Pure: the values come from the caller's lookup.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace js {

// Replaces every %NAME% by the value that lookup gives (empty when unset).
// lookup receives the upper-cased name and returns false when it is unset.
// A "%" followed by a blank before the next "%" starts no reference; a "%"
// without a closing one leaves the rest of the text as it is.  Inserted
// values are not scanned again.  The result is not cut (it names a path).
using EnvLookup = std::function<bool(const std::string& name, std::string* value)>;
std::string ExpandEnvVars(std::string_view text, const EnvLookup& lookup);

}  // namespace js
