// Pure path expansion: makes a path absolute against a base directory and
// resolves "." and "..".  Case is kept (host file systems are
// case-sensitive).  Pure string work, no file access.
#pragma once

#include <string>
#include <string_view>

namespace js {

// base: an absolute directory, with or without trailing "/".
// A path starting with "/" is taken as it is.  The result never ends in
// "/" unless it is the root.
std::string ExpandPath(std::string_view base, std::string_view path);

// Splits a path into its directory part (with trailing "/") and file part.
void SplitPath(std::string_view path, std::string* dir, std::string* file);

// The directory part of SplitPath alone.
std::string DirectoryPart(std::string_view path);

}  // namespace js
