// Bundles made by the real archivers go through the real binary with the
// archiver lines of the sample configuration: the repacked bundle opens in
// the same archiver and holds the kept messages only; bundles of the
// extract-only archivers are unpacked and handed to the inbound directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "bundles/bundle_mail.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

const std::vector<std::string> kKept = {"Hello A", "Hello B", "Hello C"};

// Two packets (names in both cases) with junk in each, and a member that is
// no packet.
void WriteSourceFiles(const TempDir& dir) {
  dir.Write("src/0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject, "Hello B"}));
  dir.Write("src/0000bbbb.pkt", PacketOf({kJunkSubject, "Hello C"}));
  dir.Write("src/README.TXT", "not mail\r\n");
}
const std::vector<std::string> kSourceFiles = {"0000AAAA.PKT", "0000bbbb.pkt", "README.TXT"};

// A program directory configured for the kit, and a bundle made by the
// kit's archiver from the source packets.
void LayOutBundle(const ArchiverKit& kit, ProgramDir& prog, const std::string& bundle) {
  prog.WriteConfig(BundleConfig(ArchiverLines(kit.type, kit.unpack, kit.pack)));
  WriteSourceFiles(prog.root());
  prog.root().MakeDir("mail");
  ASSERT_EQ(CreateArchive(kit, prog.Path("src"), bundle, kSourceFiles).exit_code, 0);
}

class ArchiverRoundTrip : public ::testing::TestWithParam<ArchiverKit> {};

TEST_P(ArchiverRoundTrip, RepackedBundleHoldsTheKeptMessagesOnly) {
  const ArchiverKit& kit = GetParam();
  if (!KitAvailable(kit)) GTEST_SKIP() << kit.needs << " not installed";
  ProgramDir prog;
  const std::string bundle = prog.Path("mail/0001F00D.MO0");
  ASSERT_NO_FATAL_FAILURE(LayOutBundle(kit, prog, bundle));

  RunOutput r = prog.Run({prog.Path("mail/*.*")});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "* Unpacking [" + kit.type + "] : " + bundle)) << r.out;
  EXPECT_TRUE(Contains(r.out, "  Repacking [" + kit.type + "] : " + bundle)) << r.out;
  EXPECT_FALSE(Contains(r.out, "! ")) << r.out;

  const std::vector<Member> members = ExtractArchive(kit, bundle);
  EXPECT_EQ(SubjectsOf(members), kKept);
  // Each packet once (no second copy beside the original), the other
  // member kept.
  std::vector<std::string> names;
  for (const auto& m : members) names.push_back(m.first);
  EXPECT_EQ(names, kSourceFiles);
  EXPECT_EQ(SubjectsOf(PacketsIn(prog.prog("SPAMMED"))),
            (std::vector<std::string>{kJunkSubject, kJunkSubject}));
  EXPECT_TRUE(PacketsIn(prog.prog("TMP")).empty());  // emptied at the end of the run
}

// SPAMMED/REPACK.SH puts a removed message back into its bundle with the
// configured pack command; the bundle then unpacks (with the configured
// unpack command) to the kept messages and the one put back.
TEST_P(ArchiverRoundTrip, RepackScriptPutsTheMessageBack) {
  const ArchiverKit& kit = GetParam();
  if (!KitAvailable(kit)) GTEST_SKIP() << kit.needs << " not installed";
  ProgramDir prog;
  const std::string bundle = prog.Path("mail/0001F00D.MO0");
  ASSERT_NO_FATAL_FAILURE(LayOutBundle(kit, prog, bundle));
  ASSERT_EQ(prog.Run({prog.Path("mail/*.*")}).exit_code, 0);

  RunOutput repack =
      RunCommand("cd " + ShellQuote(prog.prog("SPAMMED")) + " && sh REPACK.SH 1 </dev/null");
  EXPECT_EQ(repack.exit_code, 0) << repack.out;

  TempDir out;
  RunCommand("cd " + ShellQuote(out.path()) + " && " + kit.unpack + " " + ShellQuote(bundle) +
             " '*.PKT'");
  std::vector<std::string> want = kKept;
  want.push_back(kJunkSubject);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(SubjectsOf(PacketsIn(out.path())), want);
}

// How a kit's archiver stores and restores directory paths ("$ARC" is the
// archive); empty for one that stores none (arc).
struct PathCommands {
  std::string create, extract;
};
PathCommands PathCommandsOf(const ArchiverKit& kit) {
  if (kit.name == "zip") return {"zip -q \"$ARC\"", "unzip -oq \"$ARC\""};
  if (kit.name == "sevenzip") return {kit.create, "7z x -y \"$ARC\" >/dev/null"};
  if (kit.name == "arj") return {kit.create, "arj x -y \"$ARC\" >/dev/null"};
  if (kit.name == "lzh" || kit.name == "jlha") return {kit.create, "jlha xf \"$ARC\" >/dev/null"};
  return {};
}

// Every file below dir, by its path relative to dir, with its bytes.
std::vector<Member> FilesBelow(const std::string& dir) {
  std::vector<Member> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files.emplace_back(fs::relative(e.path(), dir).string(), TempDir::ReadFile(e.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

// A packet stored with a directory path is unpacked flat; the repacked
// bundle holds its filtered copy only, with no old member beside it.
TEST_P(ArchiverRoundTrip, MembersStoredWithPathsLeaveNoOldCopy) {
  const ArchiverKit& kit = GetParam();
  if (!KitAvailable(kit)) GTEST_SKIP() << kit.needs << " not installed";
  const PathCommands paths = PathCommandsOf(kit);
  if (paths.create.empty()) GTEST_SKIP() << kit.name << " stores no directory paths";
  ProgramDir prog;
  const std::string bundle = prog.Path("mail/0001F00D.MO0");
  prog.WriteConfig(BundleConfig(ArchiverLines(kit.type, kit.unpack, kit.pack)));
  WriteSourceFiles(prog.root());
  fs::create_directories(prog.Path("src/sub/dir"));
  fs::rename(prog.Path("src/0000AAAA.PKT"), prog.Path("src/sub/dir/0000AAAA.PKT"));
  prog.root().MakeDir("mail");
  ArchiverKit with_paths = kit;
  with_paths.create = paths.create;
  ASSERT_EQ(CreateArchive(with_paths, prog.Path("src"), bundle,
                          {"sub/dir/0000AAAA.PKT", "0000bbbb.pkt", "README.TXT"})
                .exit_code,
            0);

  RunOutput r = prog.Run({prog.Path("mail/*.*")});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  TempDir out;
  RunCommand("cd " + ShellQuote(out.path()) + " && ARC=" + ShellQuote(bundle) + " && " +
             paths.extract);
  const std::vector<Member> files = FilesBelow(out.path());
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  EXPECT_EQ(names, kSourceFiles);
  EXPECT_EQ(SubjectsOf(files), kKept);
  // Nothing beside it: no new archive left over, no packer's backup.
  std::vector<std::string> in_mail;
  for (const auto& e : fs::directory_iterator(prog.Path("mail")))
    in_mail.push_back(e.path().filename().string());
  EXPECT_EQ(in_mail, std::vector<std::string>{"0001F00D.MO0"});
}

INSTANTIATE_TEST_SUITE_P(DemoArchivers, ArchiverRoundTrip,
                         ::testing::ValuesIn(DemoArchivers()),
                         [](const auto& param_info) { return param_info.param.name; });

class ExtractOnly : public ::testing::TestWithParam<ExtractOnlyKit> {};

// RAR, ACE and LZH by lhasa in an inbound run: the kept messages reach
// the inbound directory and the bundle is gone.
TEST_P(ExtractOnly, InboundRunHandsTheKeptMessagesOver) {
  const ExtractOnlyKit& kit = GetParam();
  std::istringstream needs(kit.needs);
  for (std::string program; needs >> program;)
    if (!HaveProgram(program)) GTEST_SKIP() << program << " not installed";
  ProgramDir prog;
  prog.WriteConfig(BundleConfig(ArchiverLines(kit.type, kit.unpack, "") + "INBOUND " +
                                prog.Path("in") + "\r\n"));
  WriteSourceFiles(prog.root());
  prog.root().MakeDir("in");
  const std::string bundle = prog.Path("mail/0001F00D.TU1");
  std::vector<Member> members;
  for (const auto& name : kSourceFiles)
    members.emplace_back(name, prog.root().Read("src/" + name));
  if (kit.type == "RAR") {
    prog.root().Write("mail/0001F00D.TU1", StoredRar(members));
  } else if (kit.type == "ACE") {
    prog.root().Write("mail/0001F00D.TU1", StoredAce(members));
  } else {
    prog.root().MakeDir("mail");
    ArchiverKit jlha{"jlha", "LZH", "jlha", "", "", "jlha a \"$ARC\" >/dev/null", ""};
    ASSERT_EQ(CreateArchive(jlha, prog.Path("src"), bundle, kSourceFiles).exit_code, 0);
  }

  RunOutput r = prog.Run({prog.Path("mail/*.*"), "/INBOUND"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "* Unpacking [" + kit.type + "] : " + bundle)) << r.out;
  EXPECT_FALSE(Contains(r.out, "! ")) << r.out;
  EXPECT_EQ(SubjectsOf(PacketsIn(prog.Path("in"))), kKept);
  EXPECT_FALSE(fs::exists(bundle));
}

INSTANTIATE_TEST_SUITE_P(DemoArchivers, ExtractOnly, ::testing::ValuesIn(DemoExtractOnly()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace js::testing
