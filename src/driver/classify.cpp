#include "driver/classify.h"

#include <array>
#include <string_view>

#include "bundles/bundle.h"
#include "filter/filter_packet.h"
#include "filter/inbound.h"
#include "run/mail_link.h"
#include "run/node_claim.h"
#include "support/paths.h"
#include "support/upper_case.h"

namespace js {

namespace {

// Outbound flow files are left alone; they are tested first, so a path
// holding both kinds of mark counts as a flow file.
constexpr std::array<std::string_view, 5> kFlowFileMarks = {".CLO", ".HLO", ".FLO", ".DLO",
                                                           ".ILO"};
constexpr std::array<std::string_view, 6> kPacketMarks = {".CUT", ".HUT", ".DUT",
                                                         ".NUT", ".PKT", ".IUT"};

}  // namespace

MailFileKind ClassifyPath(const std::string& path) {
  // Marks are searched in the file name only: a directory such as
  // /mnt/My.Cloud/ or ~/.flows/ decides nothing for the files below it.
  // Names on disk come in either case.
  std::string dir, name;
  SplitPath(path, &dir, &name);
  const std::string upper = UpCaseText(name);
  for (std::string_view mark : kFlowFileMarks)
    if (upper.find(mark) != std::string::npos) return MailFileKind::kFlowFile;
  for (std::string_view mark : kPacketMarks)
    if (upper.find(mark) != std::string::npos) return MailFileKind::kPacket;
  return MailFileKind::kBundleCandidate;
}

void ClassifyMailFile(RunContext& ctx, const std::string& path) {
  switch (ClassifyPath(path)) {
    case MailFileKind::kFlowFile:
      return;
    case MailFileKind::kPacket: {
      std::string packet;  // the file changed: path, or a link's target
      if (!FollowMailLink(ctx, path, &packet)) return;
      NodeClaim claim(ctx, path, packet);
      if (!claim.ok()) return;
      ctx.output.LogLine(false, "* Unpacked netmail: " + path);
      ctx.filed_in_file = FiledSpam{};
      FilterPacket(ctx, packet, kArchiveNone, "");
      if (ctx.config.inbound_mode) HandOverPacket(ctx, packet);  // skipped ones too
      // The node's flag goes only once its packet is final.
      if (ctx.busy_flags.holding()) ctx.pending_packets.Commit(ctx.host);
      ctx.output.LogLine(false, "");
      return;
    }
    case MailFileKind::kBundleCandidate:
      ProcessBundle(ctx, path);
      return;
  }
}

}  // namespace js
