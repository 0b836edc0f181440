// Archiver command lines and the swap policy.  Pure; no file access.
//
// A command line is the operator's configured command text, which is
// trusted and goes to the shell as written, followed by pieces that come
// from the outside world (the bundle path, packet names taken from
// received archives).  Every such piece is quoted for a POSIX shell, so no
// name can change what the command does, and a name that begins with "-"
// is written as "./name" so an archiver cannot take it for an option.
//
// The host's command processor gives the program the whole command line;
// nothing is cut (the DOS limit of 180 characters would make a cut path
// name a different file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace js {

// The member pattern appended to every unpack command.  It reaches the
// archiver unexpanded: the archiver matches archive members with it itself
// (e.g. "unzip -C" matches it without regard to case).
constexpr std::string_view kPacketMemberPattern = "*.PKT";

// The text in single quotes for /bin/sh; a quote inside becomes '\''.
std::string ShellQuote(std::string_view text);

// The member pattern that asks for every member (to rebuild a bundle).
constexpr std::string_view kEveryMemberPattern = "*";

// command + " " + quoted bundle path + " " + quoted pattern ("*.PKT").
std::string BuildUnpackCommand(std::string_view command, std::string_view bundle_path,
                               std::string_view pattern = kPacketMemberPattern);

// command + " " + quoted bundle path + " " + each packet name quoted, in
// the order given.  packet_names are names in the current directory.
std::string BuildPackCommand(std::string_view command, std::string_view bundle_path,
                             const std::vector<std::string>& packet_names);

// True when this direction and archive type starts the archiver through
// the swap-exec engine at once: packing DWC, ARJ, SQZ, RAR, UC2 and JAR,
// unpacking JAR.  Every other combination starts it plainly first.
bool SwapsAtOnce(int archive_type, bool unpacking);

}  // namespace js
