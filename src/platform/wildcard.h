// DOS wildcard matching of names, as the directory search uses it.
#pragma once

#include <string_view>

namespace js {

// Case-insensitive (ASCII): "*" any run, "?" one character (or none at the
// end of the name or extension part), "*.*" matches every name with or
// without extension.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace js
