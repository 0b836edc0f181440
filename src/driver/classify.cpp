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

FatalStop ClassifyMailFile(MailParts& parts, const std::string& path) {
  Host& host = parts.host;
  const RunSettings& settings = parts.settings;
  RunRecord& record = parts.record;
  switch (ClassifyPath(path)) {
    case MailFileKind::kFlowFile:
      return {};
    case MailFileKind::kPacket: {
      std::string packet;  // the file changed: path, or a link's target
      if (!FollowMailLink(host, parts.mail_files, record, settings.mask_dir, path, &packet)) {
        return {};
      }
      NodeClaim claim(host, parts.busy_flags, record, settings.config.busy_timeout_hours, path,
                      packet);
      if (!claim.ok()) return {};
      record.output.LogLine(false, "* Unpacked netmail: " + path);
      parts.spam.filed_in_file = FiledSpam{};
      FatalStop stop = FilterPacket(host, settings, parts.inbound, record, parts.spam,
                                    parts.pending, parts.read_ahead, packet, kArchiveNone, "")
                           .stop;
      if (stop.ok() && parts.inbound.on()) {  // skipped ones too
        bool moved = false;
        stop = parts.inbound.HandOverPacket(host, record, parts.pending, packet, &moved);
      }
      // The node's flag goes only once its packet is final.
      if (stop.ok() && parts.busy_flags.holding()) stop = parts.pending.Commit(host);
      if (!stop.ok()) {
        claim.LeaveToShutdown();  // released after the shutdown's commit
        return stop;
      }
      record.output.LogLine(false, "");
      return {};
    }
    case MailFileKind::kBundleCandidate:
      return ProcessBundle(host, settings, parts.inbound, record, parts.spam, parts.pending,
                           parts.read_ahead, parts.busy_flags, parts.mail_files, parts.journal,
                           parts.swap_engine, path);
  }
  return {};
}

}  // namespace js
