/*
 * Runs the built pack and unpack command lines in a shell with printf in the archiver's place, so
 * that the output shows the arguments it was handed. Fixed strings then pin the exact quoting, and
 * a last table pins which archive types swap at once when packing and unpacking.
 */
#include "bundles/archiver_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::RunCommand;

const std::vector<std::string> kHostileNames = {
    "plain.pkt",
    "with blank.pkt",
    "it's.pkt",
    "semi;touch PWNED;.pkt",
    "$(touch PWNED).pkt",
    "`touch PWNED`.pkt",
    "\"double\".pkt",
    "back\\slash.pkt",
    "new\nline.pkt",
    "*.pkt",
    "-rf.pkt",
};

// The command line run by sh hands every name over as one argument, exactly,
// and nothing in a name runs.
TEST(ArchiverCommand, NamesFromOutsideReachTheArchiverUnchanged) {
  testing::TempDir dir;
  const std::string bundle = dir.Path("in $(touch PWNED) 'x';`touch PWNED`/0001F00D.MO0");
  const std::string line =
      BuildPackCommand("printf '%s\\n'", bundle, kHostileNames);
  // The cd matters: a touch smuggled in by a name would leave PWNED in this directory, where the
  // last check looks.
  testing::RunOutput pack = RunCommand("cd " + testing::ShellQuote(dir.path()) + " && " + line);
  std::string want = bundle + "\n";
  // A name with a leading dash must arrive as a path, -rf.pkt as ./-rf.pkt, or an archiver could
  // take it for an option.
  for (const auto& name : kHostileNames) want += (name[0] == '-' ? "./" : "") + name + "\n";
  EXPECT_EQ(pack.out, want);

  testing::RunOutput unpack =
      RunCommand("cd " + testing::ShellQuote(dir.path()) + " && " +
                 BuildUnpackCommand("printf '%s\\n'", bundle));
  EXPECT_EQ(unpack.out, bundle + "\n*.PKT\n");  // the pattern is not expanded
  EXPECT_FALSE(dir.Exists("PWNED"));
}

TEST(ArchiverCommand, ConfiguredTextGoesFirstAsWritten) {
  EXPECT_EQ(BuildUnpackCommand("unzip -oCj", "/in/0001F00D.MO0"),
            "unzip -oCj '/in/0001F00D.MO0' '*.PKT'");
  // A quote inside a name closes the quoted string, adds an escaped quote and opens it again.
  EXPECT_EQ(BuildPackCommand("sh -c 'arc a \"$@\"' sh", "/in/b.mo0", {"a.pkt", "it's.PKT"}),
            "sh -c 'arc a \"$@\"' sh '/in/b.mo0' 'a.pkt' 'it'\\''s.PKT'");
  // No cut at 180 characters: a cut path would name another file.
  const std::string long_path = "/" + std::string(300, 'd') + "/0001F00D.MO0";
  EXPECT_NE(BuildUnpackCommand("unzip -oCj", long_path).find(long_path), std::string::npos);
}

TEST(SwapsAtOnce, PolicyTable) {
  // The upper bound is inclusive, so kArchiveTypeCount itself is asked as well as 0.
  for (int type = 0; type <= kArchiveTypeCount; ++type) {
    const bool pack_swaps = type == kArchiveDwc || type == kArchiveArj || type == kArchiveSqz ||
                            type == kArchiveRar || type == kArchiveUc2 || type == kArchiveJar;
    EXPECT_EQ(SwapsAtOnce(type, false), pack_swaps) << "packing " << type;
    EXPECT_EQ(SwapsAtOnce(type, true), type == kArchiveJar) << "unpacking " << type;
  }
}

}  // namespace
}  // namespace js
