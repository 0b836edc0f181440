/*
 * Checks how ClassifyPath sorts mail files into packets, flow files and bundle candidates, with
 * one made-up path per table row.
 */
#include "driver/classify.h"

#include <gtest/gtest.h>

namespace js {
namespace {

// A name without a packet or flow mark falls through to kBundleCandidate, so README.TXT gets that
// kind just as 0001F00D.MO0 does. Some directory rows hide their marks: /mnt/My.Cloud contains
// .clo once case is ignored, and .flows contains .flo, so a search over the whole path would call
// both files flow files.
TEST(ClassifyPath, MarksInTheFileNameInEitherCase) {
  struct Case {
    const char* path;
    MailFileKind kind;
  } cases[] = {
      {"/in/0000FFFF.PKT", MailFileKind::kPacket},
      {"/in/22a33b00.pkt", MailFileKind::kPacket},
      {"/out/00A1002B.IUT", MailFileKind::kPacket},
      {"/out/00a1002b.cut", MailFileKind::kPacket},
      {"/out/00A1002B.HUT", MailFileKind::kPacket},
      {"/out/00A1002B.DUT", MailFileKind::kPacket},
      {"/out/00A1002B.NUT", MailFileKind::kPacket},
      {"/in/X.PKT", MailFileKind::kPacket},
      {"/out/00A1002B.CLO", MailFileKind::kFlowFile},
      {"/out/00a1002b.hlo", MailFileKind::kFlowFile},
      {"/out/00A1002B.FLO", MailFileKind::kFlowFile},
      {"/out/00A1002B.DLO", MailFileKind::kFlowFile},
      {"/out/00A1002B.ILO", MailFileKind::kFlowFile},
      {"/out/0001F00D.MO0", MailFileKind::kBundleCandidate},
      {"/in/README.TXT", MailFileKind::kBundleCandidate},
      {"/out/a.pkt.clo", MailFileKind::kFlowFile},  // flow marks come first
      {"/out/a.PKT.bak", MailFileKind::kPacket},    // a mark anywhere in the name
      // Marks in directory names decide nothing.
      {"/mail.flo/0001F00D.MO0", MailFileKind::kBundleCandidate},
      {"/out.pkt/0001F00D.MO0", MailFileKind::kBundleCandidate},
      {"/x.clo/a.pkt", MailFileKind::kPacket},
      {"/mnt/My.Cloud/in/22a33b00.pkt", MailFileKind::kPacket},
      {"/home/fido/.flows/0001f00d.mo0", MailFileKind::kBundleCandidate},
      {"0001F00D.MO0", MailFileKind::kBundleCandidate},  // a bare name
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPath(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace js
