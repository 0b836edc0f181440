/*
 * Explains the named files one after another, with one object carrying the host, the rules and a
 * failure flag through all of them. Each file is read whole and treated either as a packet or as
 * an archive. An archive is unpacked first, and its packets then take the same path as a bare one.
 * A failure writes its line and sets the flag, but the next file is still tried; the flag decides
 * the exit status at the end.
 */
#include "driver/explain.h"

#include <memory>
#include <vector>

#include "bundles/archive_detect.h"
#include "bundles/archiver_command.h"
#include "bundles/run_archiver.h"
#include "driver/classify.h"
#include "filter/explain_message.h"
#include "ftn/message_index.h"
#include "ftn/message_reader.h"
#include "ftn/packet_bytes.h"
#include "ftn/packet_header.h"
#include "run/output.h"
#include "run/run_outcome.h"
#include "support/paths.h"

namespace js {

namespace {

// Holds references to the caller's host, configuration and rules, so it must not outlive them;
// ExplainFiles keeps it for one call.
class Explainer {
 public:
  Explainer(Host& host, const Configuration& config, const KillRules& kill_rules,
            const MessageRules& message_rules, bool verbose)
      : host_(host),
        console_(host.console()),
        config_(config),
        kill_rules_(kill_rules),
        message_rules_(message_rules),
        verbose_(verbose) {}

  void Explain(const std::string& path) {
    std::string bytes;
    if (Status status = ReadWholeFile(host_, path, &bytes); !status.ok()) {
      // A directory reads as "Access denied": say what it is instead.
      std::vector<DirEntry> entries;
      if (host_.ListEntries(path, &entries).ok()) return NotAFile(path);
      // When the listing fails too, the status shown is that of the read, the first failure.
      return Unreadable(path, status);
    }
    // A packet by its name is one, as a run takes it: its header may start
    // with an archive's signature bytes (node 282 is 1A 01, ARC's).
    const ArchiveType type = ClassifyPath(path) == MailFileKind::kPacket
                                 ? kArchiveNone
                                 : ClassifyProbe(ProbeFromBytes(bytes));
    if (type == kArchiveNone) return Packet(path, bytes);
    Bundle(path, type);
  }

  bool failed() const { return failed_; }

 private:
  void Unreadable(const std::string& path, const Status& status) {
    console_.WriteLine("! Cannot read " + path + ": " + ReasonText(status));
    failed_ = true;
  }

  void NotAFile(const std::string& path) {
    console_.WriteLine("! " + path + " is a directory: name the packets and bundles in it");
    failed_ = true;
  }

  void Packet(const std::string& title, const std::string& bytes) {
    console_.WriteLine(title);
    PacketBytes packet;
    packet.OpenMemory(bytes);
    MessageIndex index;
    PacketHeader header;
    size_t got = 0;
    // The header and the index share one status: if the header read fails, no index is built, and
    // either failure ends in the same "Cannot read" line below the title.
    Status status = packet.Read(0, header.bytes.size(), header.bytes.data(), &got);
    if (status.ok()) status = BuildMessageIndex(packet, &index);
    if (!status.ok()) return Unreadable(title, status);
    if (index.outcome == IndexOutcome::kNoMessages) console_.WriteLine("  no messages");
    if (index.outcome == IndexOutcome::kTooMany)
      console_.WriteLine("  too many messages: not filtered");
    // Leaves before the loop, so no message of such a packet is explained.
    if (index.outcome == IndexOutcome::kTooMany) return;
    const PacketZones zones = ZonesOf(header);
    PackedMessage message;
    // Messages are numbered from 1, so the last one is count() itself: an index of 3 gives k = 1,
    // 2 and 3.
    for (size_t k = 1; k <= index.count(); ++k) {
      if (!ReadPackedMessage(packet, index, k, &message).ok()) break;
      const MessageExplanation e = ExplainMessage(kill_rules_, message_rules_, zones, k, message);
      console_.WriteLine(e.line);
      if (verbose_) {
        for (const std::string& rule : e.matched) console_.WriteLine("       matched " + rule);
      }
    }
    // Said after the loop, so the messages that the index does hold are explained first.
    if (index.outcome == IndexOutcome::kDamaged) {
      console_.WriteLine("  damaged at offset " + std::to_string(index.damage_offset) +
                         ": the rest is kept as it is");
    }
  }

  // Unpacks into a private directory, explains each packet found there,
  // and removes the directory whatever happened.
  void Bundle(const std::string& path, ArchiveType type) {
    // The type picks the command directly. kArchiveNone cannot arrive here, because Explain sends
    // it to Packet.
    const std::string& command = config_.unpack_commands[type];
    if (command.empty()) {
      console_.WriteLine("! No UNPACK command for " + ArchiveTypeName(type) + ": " + path);
      failed_ = true;
      return;
    }
    std::string temp;
    if (Status status = host_.MakeTempDir(&temp); !status.ok()) return Unreadable(path, status);
    // Taken before the change of directory, so the old one can be restored before the temporary
    // tree is removed.
    const std::string back = host_.CurrentDir();
    // Entry names are appended directly below: "/tmp/x" becomes "/tmp/x/", which gives
    // "/tmp/x/a.pkt".
    if (temp.back() != '/') temp += '/';
    Status status = host_.ChangeDir(temp);
    if (status.ok()) {
      Output output(host_);
      const ArchiverResult result =
          RunArchiver(host_, output, nullptr, BuildUnpackCommand(command, path), type, true);
      // No return here: packets that came out before the archiver failed are still explained,
      // while the flag keeps the failure for the exit status.
      if (!result.ok()) {
        console_.WriteLine("! Cannot unpack " + path);
        failed_ = true;
      }
      std::vector<DirEntry> entries;
      status = host_.FindFiles(temp, "*.pkt", kAttrArchive, &entries);
      for (const DirEntry& entry : entries) {
        std::string bytes;
        const Status read = ReadWholeFile(host_, temp + entry.name, &bytes);
        if (!read.ok()) {
          Unreadable(path + ": " + entry.name, read);
          continue;
        }
        Packet(path + ": " + entry.name, bytes);
      }
    }
    (void)host_.ChangeDir(back);
    (void)host_.RemoveTree(temp);
    // Covers a failed change of directory or search, reported only after the clean-up. An archiver
    // failure is not in this status, so it is not reported twice.
    if (!status.ok()) Unreadable(path, status);
  }

  Host& host_;
  Console& console_;
  const Configuration& config_;
  const KillRules& kill_rules_;
  const MessageRules& message_rules_;
  bool verbose_;
  // Set by a failure and never cleared, so a later good file cannot hide an earlier bad one.
  bool failed_ = false;
};

}  // namespace

int ExplainFiles(Host& host, const Configuration& config, const KillRules& kill_rules,
                 const MessageRules& message_rules, const std::vector<std::string>& files,
                 bool verbose) {
  Explainer explainer(host, config, kill_rules, message_rules, verbose);
  for (const std::string& file : files) explainer.Explain(file);
  return explainer.failed() ? kExitMailLeft : kExitOk;
}

}  // namespace js
