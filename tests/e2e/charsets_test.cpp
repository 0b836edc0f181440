// A Russian node's run: rules in a UTF-8 file (saved with a byte order
// mark), mail in CP866 and in whatever set its CHRS kludge names.  The run
// removes what the rules say in every set, keeps the rest, and never
// changes a byte of the mail: kept messages, spam packets and the log
// carry the messages' own bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/charset_text.h"
#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

PktMessage Message(Charset set, const std::string& subject, const std::string& chrs,
                   const char* from, const char* text) {
  PktMessage m;
  m.subject = subject;
  m.from = *InCharset(set, from);
  m.text = chrs.empty() ? "" : "\x01" "CHRS: " + chrs + "\r";
  m.text += *InCharset(set, text);
  return m;
}

TEST(Charsets, RulesInUtf8RemoveMailInEverySetAndKeepItsBytes) {
  ProgramDir prog;
  prog.WriteConfig(
      "\xEF\xBB\xBF% A Russian node: rules in UTF-8, mail in CP866\r\n"
      "CONFIGCHARSET UTF-8\r\n"
      "CHARSET CP866\r\n"
      "KILLTEXT B купите диплом\r\n"
      "KILLTEXT B КОТ\r\n"
      "KILLFROM B Jürgen Müller\r\n");
  const std::vector<PktMessage> spam = {
      Message(Charset::kCp866, "cp866", "", "Вася", "Купите диплом!\r"),
      Message(Charset::kKoi8R, "koi8-r", "KOI8-R 2", "Вася", "КУПИТЕ ДИПЛОМ\r"),
      Message(Charset::kCp1251, "cp1251", "CP1251 2", "Вася", "купите Диплом\r"),
      Message(Charset::kUtf8, "utf-8", "UTF-8 4", "Вася", "котёнок\r"),
      Message(Charset::kLatin1, "latin-1", "LATIN-1 2", "JÜRGEN MÜLLER", "Hallo\r"),
  };
  const std::vector<PktMessage> ham = {
      Message(Charset::kCp866, "ham cp866", "", "Петя", "Вот и всё\r"),
      Message(Charset::kUtf8, "ham utf-8", "UTF-8 4", "Петя", "Вот и всё, Jürgen\r"),
  };
  std::vector<PktMessage> all = {spam[0], ham[0], spam[1], spam[2], ham[1], spam[3], spam[4]};
  prog.root().Write("mail/0000abcd.pkt", MakePacket(all));

  RunOutput r = prog.Run({prog.Path("mail/*.pkt")});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  EXPECT_EQ(prog.root().Read("mail/0000abcd.pkt"), MakePacket(ham));
  std::string archive;
  for (const auto& e : fs::directory_iterator(prog.prog("SPAMMED"))) {
    archive += TempDir::ReadFile(e.path().string());
  }
  for (const PktMessage& m : spam) EXPECT_TRUE(Contains(archive, PackedMessageBytes(m))) << m.subject;

  const std::string log = prog.root().Read("prog/JUNKSIFT.LOG");
  EXPECT_TRUE(Contains(log, "! Configuration line 6: KILLFROM text cannot be written in CP866: "
                            "left out for CP866 mail"));
  EXPECT_FALSE(Contains(log, "not taken"));  // every line was taken as written
  // Each matched rule shows in its message's set, beside the message's
  // own bytes.
  EXPECT_TRUE(Contains(log, "KILLTEXT \"" + *InCharset(Charset::kCp866, "КУПИТЕ ДИПЛОМ") + "\""));
  EXPECT_TRUE(Contains(log, "KILLTEXT \"" + *InCharset(Charset::kKoi8R, "КУПИТЕ ДИПЛОМ") + "\""));
  EXPECT_TRUE(Contains(log, "KILLTEXT \"" + *InCharset(Charset::kCp1251, "КУПИТЕ ДИПЛОМ") + "\""));
  EXPECT_TRUE(Contains(log, "KILLTEXT \"КОТ\""));
  EXPECT_TRUE(Contains(log, "From         : " + *InCharset(Charset::kKoi8R, "Вася")));
  EXPECT_TRUE(Contains(log, "From         : " + *InCharset(Charset::kLatin1, "JÜRGEN MÜLLER")));
  size_t removed = 0;
  for (size_t at = log.find("Deleted message"); at != std::string::npos;
       at = log.find("Deleted message", at + 1)) {
    ++removed;
  }
  EXPECT_EQ(removed, spam.size());

  // --check lists the same rule with its line.
  const RunOutput check = prog.Run({"--check"});
  EXPECT_EQ(check.exit_code, 2);
  EXPECT_TRUE(Contains(check.out, "JUNKSIFT.CFG:6: KILLFROM text cannot be written in CP866: left "
                                  "out for CP866 mail"))
      << check.out;
}

}  // namespace
}  // namespace js::testing
