/*
 * Builds the batch and sh texts that show a removed message's data and put its packet back, picked
 * by the number given as first argument. A script is one head followed by its entries. Batch
 * entries form a chain of jumps from label to label, while sh entries are separate if blocks that
 * rely on the argument checks and the junksift_put function of the head. Message fields go through
 * BatchSafe or ShellWord, but the operator's pack command is inserted as it stands.
 */
#include "filter/repack_scripts.h"

#include "support/byte_sets.h"
#include "support/clock.h"
#include "support/control_chars.h"
#include "support/number_text.h"
#include "support/words.h"

namespace js {

namespace {

const std::string kDashes = "---------------------------------------";  // 39

std::string BatchLine(std::string_view text) { return std::string(text) + "\r\n"; }

// printf '%s\n' '<text>': shows text exactly, whatever it holds.
std::string ShellShow(std::string_view text) {
  // printf with %s is used because echo in some shells expands backslashes in its argument.
  return "  printf '%s\\n' " + ShellWord(text) + "\n";
}

// "  var=<name>": the file's real name, on one line of the script.  A name
// holding control characters is made by printf from octal escapes; the "_"
// behind it keeps the command substitution from eating trailing newlines.
std::string ShellSetName(std::string_view var, std::string_view name) {
  const std::string v(var);
  if (!HasControlChar(name)) return "  " + v + "=" + ShellWord(name) + "\n";
  std::string format;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      // The name serves as printf's format, so a backslash or percent sign of its own must be
      // doubled to come out once.
      format += "\\\\";
    } else if (c == '%') {
      format += "%%";
    } else if (HasControlChar({&c, 1})) {
      // Three octal digits, top bits first: a newline, 10, gives 0, 1 and 2, written as \012. A
      // fixed width keeps a digit that follows in the name from joining the escape.
      format += {'\\', static_cast<char>('0' + (u >> 6)), static_cast<char>('0' + ((u >> 3) & 7)),
                 static_cast<char>('0' + (u & 7))};
    } else {
      format += c;
    }
  }
  // For a newline between a and b the format is 'a\012b_', and the second assignment strips the
  // "_". The "--" keeps a name that starts with "-" from being read as an option.
  return "  " + v + "=$(printf -- " + ShellWord(format + "_") + "); " + v + "=${" + v + "%_}\n";
}

}  // namespace

std::string BatchSafe(std::string_view text) {
  // One character replaces one, so "A&B 50%" becomes "A*B 50*".
  static const CharSet unsafe = MakeCharSet("<>|&^%\r\n");
  return ReplaceChars(text, unsafe, '*');
}

std::string ShellWord(std::string_view text) {
  std::string word = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote added
    // and the word opened again: it's becomes 'it'\''s'. Empty text still gives a word, ''.
    if (c == '\'') word += "'\\''";
    else word += c;
  }
  return word + "'";
}

std::string RepackBatchHead() {
  // The dot keeps both sides of the comparison filled when no argument is given. In that case the
  // syntax line is shown and control runs on through the entries, none of which matches.
  return BatchLine("@ECHO OFF") + BatchLine("CLS") +
         BatchLine("IF .%1==. ECHO Repacking syntax: REPACK msg-number") + BatchLine("") +
         BatchLine(":MSG1");
}

std::string RepackBatchEntry(const RepackEntry& e) {
  const std::string n = NumberText(e.number);
  const std::string next = NumberText(e.number + 1);
  std::string s;
  // Entry 57 sends any other argument to MSG58, the label this same entry writes at its end, so
  // the jump has a target even when no entry follows. The comparison is textual: "057" does not
  // match here.
  s += BatchLine("IF NOT .%1==." + n + " GOTO MSG" + next);
  s += BatchLine("ECHO " + kDashes);
  s += BatchLine("ECHO - Extracted  : " + DateText(e.extracted) + " " + TimeText(e.extracted));
  s += BatchLine("ECHO - Area       : " + BatchSafe(e.area_label));
  s += BatchLine("ECHO - Written    : " + BatchSafe(e.date_field));
  s += BatchLine("ECHO - From       : " + BatchSafe(e.from_name));
  s += BatchLine("ECHO - To         : " + BatchSafe(e.to_name));
  s += BatchLine("ECHO - Subject    : " + BatchSafe(e.subject));
  s += BatchLine("ECHO - Address    : " + BatchSafe(e.address));
  s += BatchLine("ECHO " + kDashes);
  if (e.archive_type != 0) {
    s += BatchLine("ECHO Press CTRL-C to abort");
    s += BatchLine("PAUSE");
    // The bundle's name comes from the mail directory: the same
    // replacement keeps it from adding a command to the line.
    s += BatchLine(e.pack_command + " " + BatchSafe(OneLineText(e.archive_name)) + " " +
                   OneLineText(e.spam_path));
  } else {
    s += BatchLine("ECHO Copy " + e.spam_name + " to your inbound and toss mail");
  }
  s += BatchLine("");
  s += BatchLine(":MSG" + next);
  return s;
}

// The head turns "0057" into 57 with expr, then greps the script itself for the opening line of
// that entry. RepackShellEntry must therefore keep the exact spelling of its first line, or every
// number is reported as unknown.
std::string RepackShellHead() {
  // junksift_put makes its hidden copy inside the target directory because a hard link cannot
  // cross file systems. ln fails when the name is taken, so the loop draws another random name and
  // gives up after 100 failures. chmod is needed since mktemp creates the file for its owner
  // alone.
  return "#!/bin/sh\n"
         "# Puts a message that JUNKSIFT removed back into the mail flow:\n"
         "#   sh REPACK.SH msg-number [directory]\n"
         "# Every entry below shows the message's data and puts it back.\n"
         "if [ -z \"$1\" ]; then\n"
         "  echo 'Repacking syntax: REPACK.SH msg-number [directory]'\n"
         "  exit 0\n"
         "fi\n"
         "case $1 in\n"
         "  *[!0-9]*) echo \"REPACK.SH: $1 is no message number\" >&2; exit 1 ;;\n"
         "esac\n"
         "set -- \"$(expr \"$1\" + 0)\" \"$2\"\n"
         "if ! grep -q '^if \\[ \"\\$1\" = '\"$1\"' \\]; then$' \"$0\"; then\n"
         "  echo \"REPACK.SH: no message $1 in $0\" >&2\n"
         "  exit 1\n"
         "fi\n"
         "# junksift_put PACKET DIR: copies PACKET into DIR under a fresh name\n"
         "# that replaces no file; it appears there whole (a hidden copy is\n"
         "# linked to its name).\n"
         "junksift_put() {\n"
         "  if [ ! -d \"$2\" ]; then echo \"REPACK.SH: no directory $2\" >&2; return 1; fi\n"
         "  junksift_tmp=$(mktemp \"$2/.junksift.XXXXXX\") || return 1\n"
         "  if ! cp \"$1\" \"$junksift_tmp\" || ! chmod 644 \"$junksift_tmp\"; then\n"
         "    rm -f \"$junksift_tmp\"; return 1\n"
         "  fi\n"
         "  junksift_tries=0\n"
         "  until junksift_name=$(od -An -N4 -tx4 /dev/urandom | tr -d ' \\n').pkt &&\n"
         "        ln \"$junksift_tmp\" \"${2%/}/$junksift_name\" 2>/dev/null; do\n"
         "    junksift_tries=$((junksift_tries + 1))\n"
         "    if [ $junksift_tries -ge 100 ]; then\n"
         "      rm -f \"$junksift_tmp\"; echo \"REPACK.SH: cannot add a packet to $2\" >&2; return 1\n"
         "    fi\n"
         "  done\n"
         "  rm -f \"$junksift_tmp\"\n"
         "  echo \"Put back as ${2%/}/$junksift_name\"\n"
         "}\n"
         "\n";
}

std::string RepackShellEntry(const RepackEntry& e) {
  std::string s = "if [ \"$1\" = " + NumberText(e.number) + " ]; then\n";
  s += ShellShow(kDashes);
  s += ShellShow("- Extracted  : " + DateText(e.extracted) + " " + TimeText(e.extracted));
  s += ShellShow("- Area       : " + e.area_label);
  s += ShellShow("- Written    : " + e.date_field);
  s += ShellShow("- From       : " + e.from_name);
  s += ShellShow("- To         : " + e.to_name);
  s += ShellShow("- Subject    : " + e.subject);
  s += ShellShow("- Address    : " + e.address);
  s += ShellShow(kDashes);
  // Set ahead of the branches because the DIR, inbound and bundle cases all use it.
  s += ShellSetName("junksift_spam", e.spam_path);
  // A directory given on the command line takes the packet in every case.
  s += "  if [ -n \"$2\" ]; then junksift_put \"$junksift_spam\" \"$2\"; exit $?; fi\n";
  // This choice is made while the script is written, and the inbound case is tested first: a
  // message from a bundle that has an inbound directory goes there and not into the bundle.
  if (!e.inbound_dir.empty()) {
    s += ShellSetName("junksift_inbound", e.inbound_dir);
    s += "  junksift_put \"$junksift_spam\" \"$junksift_inbound\"\n";
    s += "  exit $?\n";
  } else if (e.archive_type != 0 && TrimLeft(TrimRight(e.pack_command)).empty()) {
    // Without a command the archive's own name would stand first on the
    // line and be run.
    s += ShellShow("No pack command is configured for this archive type: add " +
                   OneLineText(e.spam_path) + " to " + OneLineText(e.archive_name) + " by hand,");
    s += ShellShow("or put it into a directory: sh REPACK.SH " + NumberText(e.number) + " DIR");
    // Status 1 tells a caller that nothing was put back.
    s += "  exit 1\n";
  } else if (e.archive_type != 0) {
    s += ShellSetName("junksift_archive", e.archive_name);
    // A bundle already sent: a new one would be listed in no flow file.
    s += "  if [ ! -f \"$junksift_archive\" ]; then\n";
    s += "  " + ShellShow("The bundle " + OneLineText(e.archive_name) +
                          " is gone (sent?): give a directory for the packet,");
    s += "  " + ShellShow("for example your tosser's inbound: sh REPACK.SH " +
                          NumberText(e.number) + " DIR");
    s += "    exit 1\n";
    s += "  fi\n";
    s += ShellShow("Press Enter to repack, Ctrl-C to abort");
    // The wait comes before the scratch directory is made, so Ctrl-C here leaves nothing behind.
    s += "  read junksift_answer\n";
    // The packet goes in from a scratch directory under a fresh random
    // name: packers store the path they are given, and a bundle may
    // already hold a member named like the spam packet, which the packer
    // would replace.
    s += "  junksift_dir=$(mktemp -d) || exit 1\n";
    // Four random bytes print as eight hex digits, which gives a name such as 1a2b3c4d.pkt.
    s += "  junksift_name=$(od -An -N4 -tx4 /dev/urandom | tr -d ' ').pkt\n";
    s += "  cp \"$junksift_spam\" \"$junksift_dir/$junksift_name\" || exit 1\n";
    // The parentheses confine the cd to a subshell, and && keeps the packer from running in the
    // wrong directory. The command is not quoted, so its options stay separate words.
    s += "  (cd \"$junksift_dir\" && " + e.pack_command +
         " \"$junksift_archive\" \"$junksift_name\")\n";
    // Saved at once, because the rm below would overwrite $? and hide a packer failure.
    s += "  junksift_status=$?\n";
    s += "  rm -rf \"$junksift_dir\"\n";
    s += "  exit $junksift_status\n";
  } else {
    s += ShellShow("Copy " + e.spam_name + " to your inbound and toss mail:");
    // Quoted twice: ShellWord makes the path one word of the cp command shown, and ShellShow
    // quotes that whole line for printf.
    s += ShellShow("cp " + ShellWord(OneLineText(e.spam_path)) + " <your inbound>");
    s += ShellShow("or let this script do it: sh REPACK.SH " + NumberText(e.number) + " DIR");
    s += "  exit 0\n";
  }
  // Each branch above ends in an exit, so once an entry matches, nothing after it in the script
  // runs.
  s += "fi\n\n";
  return s;
}

}  // namespace js
