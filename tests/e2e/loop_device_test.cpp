// A power cut right after an /INBOUND run, on a real ext4 file system: the
// run works on a loop-mounted ext4 image; the image file is then copied
// while the file system is still mounted (the copy holds what reached the
// device, not what waits in the page cache: what a power cut leaves), the
// copy is mounted (its journal replayed) and every message must be found
// there, in the inbound directory or still in its bundle.
//
// Needs root, losetup, mkfs.ext4 and mount, and loop devices; skipped
// otherwise (a container without loop devices).
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "bundles/bundle_mail.h"
#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

// False when the file could not be written whole (a full image, say).
bool WriteFileAt(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// An ext4 image mounted on a loop device; unmounted and detached at the end.
class LoopMount {
 public:
  LoopMount(const std::string& image, const std::string& mount_point) : mount_point_(mount_point) {
    fs::create_directories(mount_point);
    RunOutput r = RunCommand("losetup -f --show " + ShellQuote(image));
    if (r.exit_code != 0 || r.out.empty()) return;
    device_ = r.out.substr(0, r.out.find('\n'));
    mounted_ = RunCommand("mount -t ext4 " + ShellQuote(device_) + " " + ShellQuote(mount_point))
                   .exit_code == 0;
  }
  ~LoopMount() {
    if (mounted_) RunCommand("umount " + ShellQuote(mount_point_));
    if (!device_.empty()) RunCommand("losetup -d " + ShellQuote(device_));
  }
  bool ok() const { return mounted_; }

 private:
  std::string mount_point_;
  std::string device_;
  bool mounted_ = false;
};

bool LoopDevicesUsable(const std::string& scratch) {
  if (::geteuid() != 0) return false;
  for (const char* tool : {"losetup", "mkfs.ext4", "mount", "umount"}) {
    if (RunCommand(std::string("command -v ") + tool).exit_code != 0) return false;
  }
  const std::string image = scratch + "/probe.img";
  if (RunCommand("truncate -s 16M " + ShellQuote(image) + " && mkfs.ext4 -q -F " +
                 ShellQuote(image))
          .exit_code != 0) {
    return false;
  }
  LoopMount probe(image, scratch + "/probe");
  return probe.ok();
}

TEST(LoopDevice, CopiedImageAfterAnInboundRunHoldsEveryMessage) {
  if (!KitAvailable(ZipKit())) GTEST_SKIP() << "unzip not installed";
  TempDir scratch;
  if (!LoopDevicesUsable(scratch.path()))
    GTEST_SKIP() << "no usable loop devices (needs root, losetup, mkfs.ext4, mount)";

  // One bundle of 20 packets of 5 messages, no junk in it.
  std::vector<Member> packets;
  std::vector<std::string> messages;
  for (int p = 0; p < 20; ++p) {
    std::vector<PktMessage> ms;
    for (int i = 0; i < 5; ++i) {
      PktMessage m;
      m.subject = "Message " + std::to_string(p) + "-" + std::to_string(i);
      m.text = "AREA:TEST\r" + std::string(300 + 11 * i, 'a' + char(i)) + "\r";
      messages.push_back(PackedMessageBytes(m));
      ms.push_back(m);
    }
    char name[16];
    std::snprintf(name, sizeof name, "%08X.PKT", 0xB000 + p);
    packets.emplace_back(name, MakePacket(ms));
  }

  const std::string image = scratch.Path("fido.img");
  // Room for a sanitizer build of the program (about 60 MB) and the mail.
  ASSERT_EQ(RunCommand("truncate -s 256M " + ShellQuote(image) + " && mkfs.ext4 -q -F " +
                       ShellQuote(image))
                .exit_code,
            0);
  const std::string copy = scratch.Path("copy.img");
  {
    const std::string mnt = scratch.Path("mnt");
    LoopMount mounted(image, mnt);
    ASSERT_TRUE(mounted.ok());
    fs::create_directories(mnt + "/prog");
    fs::create_directories(mnt + "/mail");
    fs::create_directories(mnt + "/in");
    fs::copy_file(JUNKSIFT_BIN, mnt + "/prog/junksift");
    ASSERT_TRUE(WriteFileAt(mnt + "/prog/JUNKSIFT.CFG",
                            BundleConfig(ArchiverLines("ZIP", ZipKit().unpack, ZipKit().pack) +
                                         "INBOUND " + mnt + "/in\r\n")));
    ASSERT_TRUE(WriteFileAt(mnt + "/mail/0001F00D.MO0", StoredZip(packets)));
    // The fixture is on the device before the run, as received mail is.
    ASSERT_EQ(RunCommand("sync -f " + ShellQuote(mnt + "/mail")).exit_code, 0);

    RunOutput r = RunCommand(ShellQuote(mnt + "/prog/junksift") + " " +
                             ShellQuote(mnt + "/mail/*.*") + " /INBOUND");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The power goes now: only what reached the device is in the copy.
    ASSERT_EQ(
        RunCommand("cp --sparse=always " + ShellQuote(image) + " " + ShellQuote(copy)).exit_code,
        0);
  }
  const std::string mnt = scratch.Path("after");
  LoopMount after(copy, mnt);
  ASSERT_TRUE(after.ok());
  std::string found;
  for (const auto& [name, bytes] : PacketsIn(mnt + "/in")) found += bytes + '\x1f';
  if (fs::exists(mnt + "/mail/0001F00D.MO0")) {
    for (const auto& [name, bytes] : ExtractArchive(ZipKit(), mnt + "/mail/0001F00D.MO0"))
      found += bytes + '\x1f';
  }
  for (size_t m = 0; m < messages.size(); ++m)
    EXPECT_GE(CountOccurrences(found, messages[m]), 1u) << "message " << m << " lost";
}

}  // namespace
}  // namespace js::testing
