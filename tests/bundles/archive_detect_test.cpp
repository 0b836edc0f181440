/*
 * Checks archive recognition in two layers. ClassifyProbe() gets probes made from byte strings in
 * memory, which pins down offsets, precedence and very short inputs. DetectArchiveType() then gets
 * files in a temporary directory, through RealHost() for ordinary reading and through a FaultHost
 * for refused opens and cut reads. The last test feeds it archives written by installed archivers
 * and by the kit's own writers.
 */
#include "bundles/archive_detect.h"

#include <gtest/gtest.h>

#include <string>

#include "bundles/archive_kit.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::TempDir;

// Bytes of a file: zeros of the given size with signatures placed in it.
std::string Bytes(size_t size, std::initializer_list<std::pair<size_t, std::string>> at = {}) {
  std::string s(size, '\0');
  // Each signature overwrites as many bytes as it has, so the size stays as asked while it fits:
  // "WC" at 298 fills the last two of 300 bytes. An offset beyond the size would throw.
  for (const auto& [offset, sig] : at) s.replace(offset, sig.size(), sig);
  return s;
}

struct Case {
  const char* what;
  std::string bytes;
  ArchiveType want;
};

TEST(ClassifyProbe, SignatureTableInOrder) {
  const std::string kEnd = "WC";
  // Rows with two signatures fix which one wins: NUL at 214 beats PK at 0, yet Jar at 14 beats ACE
  // at 9. Signatures holding a zero byte are built with an explicit length, because a plain
  // literal would end at that byte.
  const Case cases[] = {
      {"zip local header", Bytes(300, {{0, "PK\x03\x04"}}), kArchiveZip},
      {"zip by bytes 48-51", Bytes(300, {{48, "\xA3\x02\xBA\x89"}}), kArchiveZip},
      {"zip by ZIP at 146", Bytes(300, {{146, "ZIP"}}), kArchiveZip},
      {"arj", Bytes(300, {{0, "\x60\xEA"}}), kArchiveArj},
      {"arj sfx RJSX", Bytes(300, {{28, "RJSX"}}), kArchiveArj},
      {"rar", Bytes(300, {{0, "Rar!"}}), kArchiveRar},
      {"rar sfx RSFX", Bytes(300, {{28, "RSFX"}}), kArchiveRar},
      {"jar", Bytes(300, {{14, std::string("\x1A" "Jar\x1B\x00", 6)}}), kArchiveJar},
      {"ace at 9", Bytes(300, {{9, "ACE"}}), kArchiveAce},
      {"ace NUL at 214 beats PK", Bytes(300, {{0, "PK"}, {214, "NUL"}}), kArchiveAce},
      {"ace at 275", Bytes(300, {{275, "ACE"}}), kArchiveAce},
      {"jar beats ace", Bytes(300, {{9, "ACE"}, {14, std::string("\x1A" "Jar\x1B\x00", 6)}}),
       kArchiveJar},
      {"dwc by the end beats PK", Bytes(300, {{0, "PK"}, {298, kEnd}}), kArchiveDwc},
      {"zoo", Bytes(300, {{0, "ZOO"}}), kArchiveZoo},
      {"arc 1A 08", Bytes(10, {{0, "\x1A\x08"}}), kArchiveArc},
      {"arc 1A 01 (stored, arc 5.21)", Bytes(10, {{0, "\x1A\x01"}}), kArchiveArc},
      {"arc 1A 03 (packed)", Bytes(10, {{0, "\x1A\x03"}}), kArchiveArc},
      {"arc 1A 00 is the end mark only", Bytes(10, {{0, std::string("\x1A\x00", 2)}}),
       kArchiveNone},
      {"pak 1A 0A", Bytes(10, {{0, "\x1A\x0A"}}), kArchivePak},
      {"pak rjJ at 32", Bytes(300, {{32, "rjJ"}}), kArchivePak},
      {"1A 0C", Bytes(10, {{0, "\x1A\x0C"}}), kArchiveNone},
      {"lzh -l at 2", Bytes(300, {{2, "-lh5-"}}), kArchiveLzh},
      {"lzh LHa at 36", Bytes(300, {{36, "LHa"}}), kArchiveLzh},
      {"lzh LHa at 6", Bytes(300, {{6, "LHa"}}), kArchiveLzh},
      {"sqz", Bytes(300, {{0, "HLSQZ"}}), kArchiveSqz},
      {"uc2", Bytes(300, {{0, "UC2\x1A"}}), kArchiveUc2},
      {"letters compare with case", Bytes(300, {{0, "pk"}}), kArchiveNone},
      {"zoo in three bytes", "ZOO", kArchiveZoo},
      {"one byte 1A", "\x1A", kArchiveNone},
      {"empty file", "", kArchiveNone},
      {"two bytes WC are the tail", "WC", kArchiveDwc},
      {"a packet is no archive", Bytes(60, {{18, "\x02"}}), kArchiveNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyProbe(ProbeFromBytes(c.bytes)), c.want) << c.what;
}

TEST(DetectArchiveType, ReadsTheProbeFromTheFile) {
  TempDir dir;
  // The 278-byte row ends exactly where its signature does, at 275 + 3, so a read one byte short
  // would miss the last letter.
  const Case cases[] = {
      {"short file, zeros beyond its end", "ZO", kArchiveZoo},
      {"tail of a long file", Bytes(5000, {{0, "PK"}, {4998, "WC"}}), kArchiveDwc},
      {"signature past the block is not seen", Bytes(5000, {{300, "PK"}}), kArchiveNone},
      {"ace at 275 needs the whole block", Bytes(278, {{275, "ACE"}}), kArchiveAce},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new name per row, f0, f1 and so on, so no row reads another's file.
    std::string name = "f" + std::to_string(n++);
    dir.Write(name, c.bytes);
    EXPECT_EQ(DetectArchiveType(RealHost(), dir.Path(name)), c.want) << c.what;
  }
  // The result carries no separate error: a file that isn't there counts as no archive.
  EXPECT_EQ(DetectArchiveType(RealHost(), dir.Path("missing")), kArchiveNone);
}

// The signature is only read (whether the bundle may be changed is the
// bundle step's question).
TEST(DetectArchiveType, ReadsOnlyAndAFileThatCannotBeReadIsNoArchive) {
  TempDir dir;
  dir.Write("0001F00D.MO0", Bytes(100, {{0, "PK\x03\x04"}}));
  testing::FaultHost host;
  // Only read-write opens are refused here, so kArchiveZip shows that detection gets by without
  // one. The second FailOpen() names no mode, and then the reading open fails too.
  host.FailOpen("0001F00D.MO0", kDosAccessDenied, OpenMode::kReadWrite);
  EXPECT_EQ(DetectArchiveType(host, dir.Path("0001F00D.MO0")), kArchiveZip);
  host.FailOpen("0001F00D.MO0", kDosAccessDenied);
  EXPECT_EQ(DetectArchiveType(host, dir.Path("0001F00D.MO0")), kArchiveNone);
}

TEST(DetectArchiveType, ShortReadsLeaveZeros) {
  TempDir dir;
  // In the table test WC at the end outranks PK at 0, so bytes wrongly taken for a tail could
  // change the answer.
  dir.Write("b", Bytes(300, {{0, "PK"}, {146, "ZIP"}, {298, "WC"}}));
  testing::FaultHost host;
  host.TruncateReads("/b", 2);  // the file reads as "PK": no tail, no ZIP at 146
  EXPECT_EQ(DetectArchiveType(host, dir.Path("b")), kArchiveZip);
}

// Archives made by the real archivers (and stored RAR/ACE written by the
// kit) are recognised by the row of their archiver.
TEST(DetectArchiveType, RealArchives) {
  TempDir dir;
  dir.Write("00000001.PKT", std::string(200, 'x'));
  // Counts the installed archivers tried, not the two stored samples. Those are checked either
  // way, so the skip comes last and a skipped run has still tested RAR and ACE.
  int checked = 0;
  for (const auto& kit : testing::DemoArchivers()) {
    if (!testing::KitAvailable(kit)) continue;
    const std::string archive = dir.Path(kit.name + ".su0");
    testing::CreateArchive(kit, dir.path(), archive, {"00000001.PKT"});
    EXPECT_EQ(ArchiveTypeName(DetectArchiveType(RealHost(), archive)), kit.type) << kit.name;
    ++checked;
  }
  dir.Write("r.bundle", testing::StoredRar({{"00000001.PKT", std::string(200, 'x')}}));
  dir.Write("a.bundle", testing::StoredAce({{"00000001.PKT", std::string(200, 'x')}}));
  EXPECT_EQ(DetectArchiveType(RealHost(), dir.Path("r.bundle")), kArchiveRar);
  EXPECT_EQ(DetectArchiveType(RealHost(), dir.Path("a.bundle")), kArchiveAce);
  if (checked == 0) GTEST_SKIP() << "no archiver installed";
}

}  // namespace
}  // namespace js
