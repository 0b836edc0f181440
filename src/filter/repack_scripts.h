// The texts of the two repack scripts in the spam archive: REPACK.BAT (a
// DOS batch file, CR LF line ends) and REPACK.SH (a POSIX sh script, LF
// line ends).  Started with a spam number, each shows that message's data
// and puts the message back: for a message from a bundle it runs the
// operator's pack command, for a bare packet it tells where to copy the
// spam packet.  Pure text building; the spam archive appends the results.
//
// Safety: message data comes from other systems.  In REPACK.BAT every
// character that a DOS or Windows command interpreter treats specially in
// an ECHO line ("<", ">", "|", "&", "^", "%") and every line break is
// replaced by "*".  In REPACK.SH every piece of data is one single-quoted
// word for printf, so nothing in it ever runs as a command.
//
// File names never break a line of either script: where a name is only
// shown, a control character shows as "?"; where the script passes a name
// to a command, REPACK.SH builds the real name with printf, so the command
// still finds the file.  Message fields arrive already made fit for one
// line (MailFieldText).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace js {

struct RepackEntry {
  int32_t number = 0;       // the spam number N
  LocalTime extracted;      // when it was filed
  std::string area_label;   // area as written, or "Netmail"
  std::string date_field;   // the message's date field up to its first zero
  std::string from_name, to_name, subject;
  std::string address;      // PacketAddressText of the packet
  std::string spam_name;    // "00000057.PKT"
  std::string spam_path;    // the spam packet's full path
  int archive_type = 0;     // 0: bare packet
  std::string pack_command; // the operator's pack command for the type
  std::string archive_name; // the bundle's path as the filter received it
  // The tosser's inbound directory (ends in "/") when the message was
  // removed in inbound mode: it goes back there as a packet, since the
  // mailer's inbound would be filtered again.  Empty otherwise.
  std::string inbound_dir;
};

// Replaces the batch-unsafe characters and line breaks by "*".
std::string BatchSafe(std::string_view text);

// Head lines written when REPACK.BAT is created, and one entry.
std::string RepackBatchHead();
std::string RepackBatchEntry(const RepackEntry& entry);

// The same for REPACK.SH, started as "sh REPACK.SH N [DIR]".  N must be the
// number of an entry (else a line on standard error and status 1).  The
// message goes back:
// - with DIR: as a packet into DIR;
// - removed in inbound mode: as a packet into the tosser's inbound;
// - from a bundle: into the bundle by the pack command, when the bundle is
//   still there (else a line asking for DIR, status 1);
// - from a bare packet: a line says where to copy the spam packet.
// A packet put into a directory gets a fresh name "xxxxxxxx.pkt" that
// replaces no file, and appears there whole; a line names it.
std::string RepackShellHead();
std::string RepackShellEntry(const RepackEntry& entry);

// One single-quoted sh word holding text exactly.
std::string ShellWord(std::string_view text);

}  // namespace js
