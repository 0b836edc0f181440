// Pure path work: makes a path absolute against a base directory and
// resolves "." and ".."; splits a path; names its parts.  Case is kept (host file systems are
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

// The whole name after the last delimiter ("/", ":"): a host file name is
// never cut, since a cut name would name a different file.
std::string FileNamePart(std::string_view path);
// The path without blanks, ending in "/" (or ":").
std::string DirPathWithSlash(std::string_view path);
// The path without its trailing "/"; the root "/" is kept.
std::string StripTrailingSlash(std::string_view path);

}  // namespace js
