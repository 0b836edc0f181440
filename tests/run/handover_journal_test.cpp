#include "run/handover_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

TEST(JournalName, HostileNamesGoThroughWhole) {
  for (const std::string& name :
       std::vector<std::string>{"A.PKT", "a b\nc.pkt", "100%.pkt", std::string("x\0y\x7f", 4)}) {
    const std::string text = EscapeJournalName(name);
    EXPECT_EQ(text.find_first_of(" \n\r\t"), std::string::npos) << text;
    std::string back;
    ASSERT_TRUE(UnescapeJournalName(text, &back));
    EXPECT_EQ(back, name);
  }
  std::string out;
  EXPECT_FALSE(UnescapeJournalName("A%4", &out));
  EXPECT_FALSE(UnescapeJournalName("A B", &out));
}

// A rerun settles the records: a packet gone from the work directory was
// delivered, one still there was not; a record cut short by the crash
// counts for nothing; the settled journal outlives an emptied work
// directory.
TEST(HandoverJournal, SettlesByWhatTheWorkDirectoryHolds) {
  TempDir dir;
  FaultHost host;
  dir.MakeDir("TMP");
  dir.Write("mail/B.MO0", "bundle");
  FileInfo id;
  ASSERT_TRUE(host.GetFileInfo(dir.Path("mail/B.MO0"), &id).ok());
  {
    HandoverJournal journal;
    journal.SetDir(dir.path() + "/");
    ASSERT_TRUE(journal.Begin(host, dir.Path("mail/B.MO0"), id, {"A.PKT", "B.PKT"}).ok());
  }
  dir.Write("TMP/B.PKT", "not moved");
  // An append the crash cut short: no line end.
  const std::string torn = dir.Read("HANDOVER.JNL") + "M C.PKT";
  dir.Write("HANDOVER.JNL", torn);

  HandoverJournal journal;
  journal.SetDir(dir.path() + "/");
  ASSERT_TRUE(journal.Settle(host, dir.Path("TMP/")).ok());
  EXPECT_EQ(journal.Delivered(dir.Path("mail/B.MO0"), id), std::vector<std::string>{"A.PKT"});
  EXPECT_TRUE(journal.Delivered(dir.Path("mail/OTHER.MO0"), id).empty());

  std::filesystem::remove_all(dir.Path("TMP"));
  HandoverJournal next_run;
  next_run.SetDir(dir.path() + "/");
  ASSERT_TRUE(next_run.Settle(host, dir.Path("TMP/")).ok());
  EXPECT_EQ(next_run.Delivered(dir.Path("mail/B.MO0"), id), std::vector<std::string>{"A.PKT"});

  // A bundle that changed is another bundle: its entry goes, and with it
  // the journal.
  dir.Write("mail/B.MO0", "a new bundle of the same name");
  HandoverJournal later;
  later.SetDir(dir.path() + "/");
  ASSERT_TRUE(later.Settle(host, dir.Path("TMP/")).ok());
  FileInfo now;
  ASSERT_TRUE(host.GetFileInfo(dir.Path("mail/B.MO0"), &now).ok());
  EXPECT_TRUE(later.Delivered(dir.Path("mail/B.MO0"), now).empty());
  EXPECT_FALSE(dir.Exists("HANDOVER.JNL"));
}

}  // namespace
}  // namespace js
