// The repack scripts: REPACK.BAT line for line, and REPACK.SH run by sh on
// hostile message data, which must be shown, never executed.
#include <gtest/gtest.h>

#include <algorithm>
#include <algorithm>
#include <filesystem>
#include <regex>

#include <string>

#include "filter/repack_scripts.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

// Builds repack entries, turns them into script text and checks that text, or runs it with sh and
// checks output, exit code and files. BundleEntry() gives the common starting point, message 57
// removed from a bundle, with characters special to batch files in its names, subject and address;
// each test changes only the fields it is about. A working shell script is RepackShellHead()
// followed by one RepackShellEntry() per message, written as REPACK.SH before it is run with a
// message number. Archive type 0 stands for a packet without a bundle, and a set inbound_dir sends
// the packet there instead of into the bundle.
RepackEntry BundleEntry() {
  RepackEntry e;
  e.number = 57;
  e.extracted = LocalTime{1997, 3, 5, 14, 5, 9, 0};
  e.area_label = "TEST.AREA";
  e.date_field = "05 Mar 97  14:05:09";
  e.from_name = "John <Doe>";
  e.to_name = "All | Everyone";
  e.subject = "100% & more ^";
  e.address = "2:236/100 -> 2:236/200       ";
  e.spam_name = "00000057.PKT";
  e.spam_path = "/fido/js/SPAMMED/00000057.PKT";
  e.archive_type = 3;
  e.pack_command = "zip -j";
  e.archive_name = "/fido/out/0001f00d.mo0";
  return e;
}

TEST(RepackBatch, HeadAndEntries) {
  // The head ends with the label MSG1, and each entry ends with the label of the number after its
  // own, so entries chain by jumping ahead. The dot before %1 keeps the comparison valid when no
  // argument is given.
  EXPECT_EQ(RepackBatchHead(),
            "@ECHO OFF\r\nCLS\r\nIF .%1==. ECHO Repacking syntax: REPACK msg-number\r\n"
            "\r\n:MSG1\r\n");
  const std::string dashes = "ECHO ---------------------------------------\r\n";
  // Characters that COMMAND.COM would act on in an ECHO line come out as stars: \"100% & more ^\"
  // becomes \"100* * more *\", and the arrow in the address becomes \"-*\". A raw > would redirect
  // the line into a file.
  const std::string data =
      dashes +
      "ECHO - Extracted  :  5-Mar-1997 14:05:09 \r\n"
      "ECHO - Area       : TEST.AREA\r\n"
      "ECHO - Written    : 05 Mar 97  14:05:09\r\n"
      "ECHO - From       : John *Doe*\r\n"
      "ECHO - To         : All * Everyone\r\n"
      "ECHO - Subject    : 100* * more *\r\n"
      "ECHO - Address    : 2:236/100 -* 2:236/200       \r\n" +
      dashes;
  RepackEntry e = BundleEntry();
  EXPECT_EQ(RepackBatchEntry(e),
            "IF NOT .%1==.57 GOTO MSG58\r\n" + data +
                "ECHO Press CTRL-C to abort\r\nPAUSE\r\n"
                "zip -j /fido/out/0001f00d.mo0 /fido/js/SPAMMED/00000057.PKT\r\n"
                "\r\n:MSG58\r\n");
  // Without a bundle there is nothing to pack into, so the entry tells the user what to copy and
  // has neither PAUSE nor a command.
  e.archive_type = 0;
  e.archive_name.clear();
  EXPECT_EQ(RepackBatchEntry(e),
            "IF NOT .%1==.57 GOTO MSG58\r\n" + data +
                "ECHO Copy 00000057.PKT to your inbound and toss mail\r\n"
                "\r\n:MSG58\r\n");
}

TEST(RepackBatch, LineBreaksInDataCannotStartLines) {
  RepackEntry e = BundleEntry();
  // CR and LF turn into one star each, so the two breaks at the end add two stars to the *.*
  // already there and give *.***. A break left in would make DEL a command line of its own.
  e.subject = "x\r\nDEL C:\\*.*\r\n";
  e.date_field = "a&b";
  const std::string text = RepackBatchEntry(e);
  EXPECT_NE(text.find("ECHO - Subject    : x**DEL C:\\*.***\r\n"), std::string::npos);
  EXPECT_NE(text.find("ECHO - Written    : a*b\r\n"), std::string::npos);
}

// Runs sh REPACK.SH with the arguments in dir; returns its output.
testing::RunOutput RunScript(const testing::TempDir& dir, const std::string& args) {
  // The directory is quoted but the arguments are not, so callers can pass none or several words
  // and must quote special characters themselves.
  return testing::RunCommand("cd " + testing::ShellQuote(dir.path()) + " && sh REPACK.SH " + args);
}

TEST(RepackShell, HostileDataIsShownNeverRun) {
  testing::TempDir dir;
  const std::string marker = dir.Path("pwned");
  // Each text would create the marker file if the shell ran it: by command substitution, by
  // closing a single or double quote, by starting a new line, or by a semicolon.
  const std::string hostile[] = {
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "'; touch " + marker + "; echo '",
      "\"; touch " + marker + "; \"",
      "x\ntouch " + marker + "\n",
      "a;touch " + marker,
  };
  std::string script = RepackShellHead();
  std::vector<RepackEntry> entries;
  for (size_t i = 0; i < std::size(hostile); ++i) {
    RepackEntry e = BundleEntry();
    e.number = static_cast<int32_t>(i + 1);
    // Every displayed field carries the text, so one run covers all the lines the entry prints.
    e.from_name = e.to_name = e.subject = e.area_label = e.date_field = hostile[i];
    // The pack command shows the arguments it receives, one per line.
    e.pack_command = "printf 'ARG[%s]\\n'";
    // The bundle must be there to be repacked: its name is the hostile
    // text without its slashes.
    std::string bundle = hostile[i];
    // A slash would split the file name into directories. The other characters stay, so the bundle
    // path still needs correct quoting.
    std::replace(bundle.begin(), bundle.end(), '/', '_');
    e.archive_name = dir.path() + "/" + bundle + ".mo0";
    dir.Write(bundle + ".mo0", "bundle");
    e.spam_path = dir.Path(e.spam_name);
    dir.Write(e.spam_name, "spam packet");
    entries.push_back(e);
    script += RepackShellEntry(e);
  }
  dir.Write("REPACK.SH", script);

  for (const RepackEntry& e : entries) {
    // All entries are in the one script, so each run also passes over the others.
    const testing::RunOutput run = RunScript(dir, std::to_string(e.number));
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("- From       : " + e.from_name + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("- Written    : " + e.date_field + "\n"), std::string::npos);
    // The spam packet goes in under a fresh name from a scratch directory.
    EXPECT_NE(run.out.find("ARG[" + e.archive_name + "]\nARG["), std::string::npos) << run.out;
    // The second argument is a bare name of eight hex digits, not the 00000057.PKT of the entry,
    // and only its pattern can be known beforehand.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\nARG\\[[0-9a-f]{8}\\.pkt\\]\\n")))
        << run.out;
    // Only the chosen entry runs.
    EXPECT_EQ(run.out.find("Press Enter"), run.out.rfind("Press Enter"));
  }
  // Checked after all runs, since a single executed field would have left the marker.
  EXPECT_FALSE(dir.Exists("pwned"));
}

size_t LineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// A bundle or spam packet name with control characters adds no line to
// either script, and REPACK.SH still hands the command the real names.
TEST(RepackScripts, NamesWithControlCharactersStayOnTheirLine) {
  testing::TempDir dir;
  RepackEntry plain = BundleEntry();
  plain.pack_command = "printf 'ARG[%s]\\n'";
  RepackEntry odd = plain;
  // The literal is split after \x01 because the d behind it would otherwise be read as another hex
  // digit.
  const std::string odd_name = "a\nb\rc\x01" "d\te%f\\g'h\x1b\n";
  odd.archive_name = dir.path() + "/" + odd_name + ".mo0";
  odd.spam_path = dir.path() + "/" + odd_name + ".PKT";
  dir.Write(odd_name + ".PKT", "spam packet");
  dir.Write(odd_name + ".mo0", "bundle");

  EXPECT_EQ(LineCount(RepackShellEntry(odd)), LineCount(RepackShellEntry(plain)));
  const std::string bat = RepackBatchEntry(odd);
  // Batch lines end in CR LF, so both counts must agree. The odd name holds two LF and one CR, so
  // copying it unchanged would upset the balance.
  EXPECT_EQ(std::count(bat.begin(), bat.end(), '\n'), std::count(bat.begin(), bat.end(), '\r'));
  EXPECT_EQ(LineCount(bat), LineCount(RepackBatchEntry(plain)));

  dir.Write("REPACK.SH", RepackShellHead() + RepackShellEntry(odd));
  const testing::RunOutput run = RunScript(dir, "57");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  // The command must receive the true path, line breaks included, as one argument, although the
  // script text keeps it on one line.
  EXPECT_NE(run.out.find("ARG[" + odd.archive_name + "]\nARG["), std::string::npos) << run.out;
  // The spam packet was found under its real name and copied.
  EXPECT_NE(run.out.find("Press Enter"), std::string::npos) << run.out;

  // A bare packet's path is only shown to the user, so control characters appear as question marks
  // while % and the backslash stay readable.
  odd.archive_type = 0;
  const std::string bare = RepackShellEntry(odd);
  EXPECT_EQ(bare.find(odd_name), std::string::npos);
  EXPECT_NE(bare.find("a?b?c?d?e%f\\g"), std::string::npos) << bare;
}

TEST(RepackShell, SyntaxLineBarePacketAndUnknownNumber) {
  testing::TempDir dir;
  RepackEntry e = BundleEntry();
  e.archive_type = 0;
  // The quote in the path must be printed as '\\'' so that the cp line shown still works when
  // pasted into a shell.
  e.spam_path = "/fido/it's here/SPAMMED/00000057.PKT";
  dir.Write("REPACK.SH", RepackShellHead() + RepackShellEntry(e));

  // A call without a number prints only the syntax line and counts as success, unlike an unknown
  // number below.
  testing::RunOutput run = RunScript(dir, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Repacking syntax: REPACK.SH msg-number [directory]\n");

  run = RunScript(dir, "57");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("Copy 00000057.PKT to your inbound and toss mail:\n"
                         "cp '/fido/it'\\''s here/SPAMMED/00000057.PKT' <your inbound>\n"),
            std::string::npos)
      << run.out;

  // Numbers without an entry, and words that are no number.
  for (const char* n : {"58", "5", "x57", "-1"}) {
    // 5 is the beginning of 57 and x57 ends with it, so a match on part of the number would
    // wrongly show the entry.
    run = RunScript(dir, n);
    EXPECT_EQ(run.exit_code, 1) << n;
    EXPECT_NE(run.out.find("REPACK.SH: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Extracted"), std::string::npos) << run.out;
  }
  EXPECT_NE(RunScript(dir, "58").out.find("REPACK.SH: no message 58 in REPACK.SH"), std::string::npos);
  EXPECT_EQ(RunScript(dir, "057").exit_code, 0);  // leading zeros are the same number
}

// Where a message goes back so that it is delivered and not filtered again.
TEST(RepackShell, PutsThePacketWhereItSticks) {
  testing::TempDir dir;
  dir.Write("SPAMMED/00000001.PKT", "inbound spam");
  dir.Write("SPAMMED/00000002.PKT", "bundle spam");
  dir.MakeDir("toss");
  dir.MakeDir("other");
  RepackEntry inbound = BundleEntry();
  inbound.number = 1;
  inbound.spam_path = dir.Path("SPAMMED/00000001.PKT");
  // The entry still has its bundle name and pack command, so this also shows that the inbound
  // directory takes precedence.
  inbound.inbound_dir = dir.Path("toss/");
  RepackEntry gone = BundleEntry();
  gone.number = 2;
  gone.spam_path = dir.Path("SPAMMED/00000002.PKT");
  gone.archive_name = dir.Path("out/0001f00d.mo0");  // sent and truncated away
  // Running this command would leave a file named ran in the current directory, which the script
  // line below sets to the top of the temporary directory.
  gone.pack_command = "touch ran; zip -j";
  dir.Write("SPAMMED/REPACK.SH",
            RepackShellHead() + RepackShellEntry(inbound) + RepackShellEntry(gone));
  const std::string script = "cd " + testing::ShellQuote(dir.path()) + " && sh SPAMMED/REPACK.SH ";
  // Directory order is not fixed, so the callers compare counts and contents and do not rely on
  // the order of names.
  auto packets_in = [&](const std::string& sub) {
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir.Path(sub)))
      names.push_back(f.path().filename().string());
    return names;
  };

  // Removed in inbound mode: into the tosser's inbound, under a fresh name
  // each time, whole.
  for (int round = 1; round <= 2; ++round) {
    // The second round puts the same packet back again; it must get another name and not replace
    // the first copy.
    const testing::RunOutput run = testing::RunCommand(script + "1");
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("Put back as " + dir.Path("toss") +
                                                      "/[0-9a-f]{8}\\.pkt\n")))
        << run.out;
  }
  const std::vector<std::string> tossed = packets_in("toss");
  ASSERT_EQ(tossed.size(), 2u);
  for (const std::string& name : tossed) EXPECT_EQ(dir.Read("toss/" + name), "inbound spam");

  // A bundle that is gone: the pack command does not run; with a
  // directory the packet goes there.
  testing::RunOutput run = testing::RunCommand(script + "2");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("is gone (sent?): give a directory"), std::string::npos) << run.out;
  EXPECT_FALSE(dir.Exists("ran"));
  // The directory given as second argument replaces the missing bundle as the target, so the same
  // entry now succeeds.
  run = testing::RunCommand(script + "2 " + testing::ShellQuote(dir.Path("other")));
  ASSERT_EQ(run.exit_code, 0) << run.out;
  ASSERT_EQ(packets_in("other").size(), 1u);
  EXPECT_EQ(dir.Read("other/" + packets_in("other")[0]), "bundle spam");
  // A directory that does not exist is refused with exit status 1.
  run = testing::RunCommand(script + "2 " + testing::ShellQuote(dir.Path("missing")));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("REPACK.SH: no directory"), std::string::npos) << run.out;
}

TEST(RepackShell, MissingPackCommandRunsNothing) {
  testing::TempDir dir;
  RepackEntry e = BundleEntry();
  // With an empty command the bundle path would become the first word of the line, and the shell
  // would run the bundle itself.
  e.pack_command = "";
  e.archive_name = dir.Path("evil.mo0");
  dir.Write("evil.mo0", "#!/bin/sh\ntouch " + dir.Path("ran") + "\n");
  dir.Write("REPACK.SH", RepackShellHead() + RepackShellEntry(e));
  // The bundle is made an executable script so that such a run would really succeed and leave the
  // file ran.
  testing::RunCommand("chmod +x " + testing::ShellQuote(e.archive_name));
  const testing::RunOutput run = RunScript(dir, "57");
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.out.find("No pack command"), std::string::npos);
  EXPECT_FALSE(dir.Exists("ran"));
}

}  // namespace
}  // namespace js
