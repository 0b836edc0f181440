#include "driver/classify.h"

#include <gtest/gtest.h>

namespace js {
namespace {

TEST(ClassifyPath, MarksAnywhereInThePathInEitherCase) {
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
      {"/mail.flo/0001F00D.MO0", MailFileKind::kFlowFile},  // mark in a directory
      {"/out.pkt/0001F00D.MO0", MailFileKind::kPacket},
      {"/x.clo/a.pkt", MailFileKind::kFlowFile},  // flow marks come first
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPath(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace js
