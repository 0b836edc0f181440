// A soak test in the shape of a real node: binkd sessions over the
// loopback carry mail from node A (2:236/100) to node B (2:236/200); B's
// binkd exec hook runs junksift in inbound mode (as the package's binkd
// example does) and then tosses with CrashMail.  junksift is killed with
// SIGKILL at random moments of many hook runs.  Every message carries a
// MSGID; at the end each one must stand exactly once in CrashMail's
// message areas (kept mail) or in the spam archive (junk): none lost, none
// delivered or filed twice.
//
// Environment: JS_SOAK_SESSIONS (default 16) sessions; JS_SOAK_SEED
// repeats an earlier run's choice of killed sessions and kill delays (as
// shares of the slowest run; the seed is printed); JS_SOAK_KILLS=0 runs
// the sessions without kills.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bundles/archive_kit.h"
#include "testing/crashmail.h"
#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// A message sent: junk or not, and how it travelled ("session 3 bundle").
struct SentMessage {
  bool junk = false;
  std::string travel;
};
// The messages sent, by the hex serial of their MSGID.
using Sent = std::map<std::string, SentMessage>;

constexpr char kMsgIdPrefix[] = "\x01MSGID: 2:236/100 ";

// A packet from A to B of `count` messages, every third one junk, each
// with a fresh MSGID (serial counts on across the test).  Echomail in TEST,
// every fourth message netmail to B.
std::string SoakPacket(int count, const std::string& travel, uint32_t* serial, Sent* sent) {
  std::vector<PktMessage> messages;
  for (int i = 0; i < count; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", (*serial)++);
    const bool junk = *serial % 3 == 0;
    PktMessage m;
    m.from = junk ? "Spammer" : "Friend";
    m.subject = std::string("Soak ") + id;
    const std::string body = std::string(kMsgIdPrefix) + id + "\r" + "Message " + id + " " +
                             std::string(100 + *serial % 400, 'a' + char(*serial % 26)) + "\r";
    if (*serial % 4 == 0) {
      m.to = "Test Sysop";
      m.text = "\x01INTL 2:236/200 2:236/100\r" + body;
    } else {
      m.text = "AREA:TEST\r" + body + "SEEN-BY: 236/100 200\r";
    }
    (*sent)[id] = {junk, travel};
    messages.push_back(m);
  }
  return MakePacket(messages, true, PacketHeaderBytes({2, 236, 100, 0}, {2, 236, 200, 0}));
}

// Counts every MSGID of node A in the files of a directory (tossed
// messages, spam packets), adding to *counts.
void CountMsgIds(const std::string& dir, std::map<std::string, int>* counts) {
  if (!fs::exists(dir)) return;
  const std::string key = std::string(kMsgIdPrefix).substr(1);  // without ^A
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = TempDir::ReadFile(e.path().string());
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1))
      ++(*counts)[bytes.substr(at + key.size(), 8)];
  }
}

// Files whose names end in one of the endings (any case) in a directory.
std::vector<std::string> FilesEndingIn(const std::string& dir,
                                       const std::vector<std::string>& ends) {
  std::vector<std::string> found;
  if (!fs::exists(dir)) return found;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& end : ends)
      if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
        found.push_back(e.path().filename().string());
  }
  return found;
}

// How many lines a file has (0 when it is missing).
int LineCount(const std::string& path) {
  if (!fs::exists(path)) return 0;
  const std::string text = TempDir::ReadFile(path);
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The two binkd nodes, B's hook, junksift's home and CrashMail's set-up.
class SoakNodes {
 public:
  SoakNodes() {
    const std::string r = root_.path() + "/";
    for (const char* d : {"a/outb", "a/inb", "a/bundles", "b/inb", "b/outb", "b/home", "src"})
      root_.MakeDir(d);
    WriteCrashMailConfig(cm_, "TEST");
    const ArchiverKit& zip = ZipKit();
    root_.Write("b/home/JUNKSIFT.CFG", "ADDRESS 2:236/200\r\nKILLFROM B Spammer\r\nINBOUND " +
                                           cm_.Path("in") + "\r\n" + "UNPACK ZIP " + zip.unpack +
                                           "\r\nPACKER ZIP " + zip.pack + "\r\n");
    // The hook: the package's binkd line, with the kill plan of the
    // session ("none" or seconds until SIGKILL to junksift alone), then
    // the toss.  DONE gets junksift's exit status and its run's length in
    // milliseconds once the toss is over.
    const std::string run = ShellQuote(JUNKSIFT_BIN) + " --quiet --home " +
                            ShellQuote(r + "b/home") + " " + ShellQuote(r + "b/inb/*.*") +
                            " /INBOUND";
    root_.Write("b/hook.sh", "plan=$(cat " + r +
                                 "b/PLAN)\n"
                                 "start=$(date +%s%N)\n"
                                 "if [ \"$plan\" = none ]; then " +
                                 run +
                                 "\n"
                                 "else timeout --foreground -s KILL \"$plan\" " +
                                 run +
                                 "\nfi\n"
                                 "status=$?\n"
                                 "took=$((($(date +%s%N) - start) / 1000000))\n"
                                 "crashmail SETTINGS " +
                                 ShellQuote(cm_.Path("cm.prefs")) + " TOSS NOSECURITY >>" + r +
                                 "b/toss.out 2>&1\n"
                                 "echo \"$status $took\" >>" +
                                 r + "b/DONE\n");
    port_ = 31000 + static_cast<int>(std::random_device{}() % 2000);
    root_.Write("b.cfg", NodeConfig("b", "2:236/200", port_) + "node 2:236/100@fidonet - -\n" +
                             "exec \"sh " + r +
                             "b/hook.sh\" *.pkt *.su? *.mo? *.tu? *.we? "
                             "*.th? *.fr? *.sa?\n");
    root_.Write("a.cfg", NodeConfig("a", "2:236/100", port_ + 1) +
                             "node 2:236/200@fidonet "
                             "127.0.0.1:" +
                             std::to_string(port_) + " -\n");
  }
  ~SoakNodes() { StopServer(); }

  bool StartServer() {
    std::fflush(stdout);
    server_ = ::fork();
    if (server_ == 0) {
      ::freopen((root_.path() + "/b.out").c_str(), "w", stdout);
      ::dup2(1, 2);
      ::execlp("binkd", "binkd", "-s", root_.Path("b.cfg").c_str(), nullptr);
      ::_exit(127);
    }
    return server_ > 0;
  }
  void StopServer() {
    if (server_ <= 0) return;
    ::kill(server_, SIGTERM);
    WaitExit(server_);
    server_ = -1;
  }

  // Queues a packet (as netmail .out) and, when given, a bundle (through a
  // .flo that deletes it once sent) in A's outbound for B.
  void Queue(const std::string& packet, const std::string& bundle_path) {
    root_.Write("a/outb/00ec00c8.out", packet);
    if (!bundle_path.empty()) root_.Write("a/outb/00ec00c8.flo", "^" + bundle_path + "\n");
  }

  // A calls B until its outbound is empty; then waits for B's hook run.
  // False with the reason in *why when that fails.
  bool Session(const std::string& plan, int sessions_done, std::string* why) {
    root_.Write("b/PLAN", plan + "\n");
    for (int attempt = 0; !FilesEndingIn(root_.Path("a/outb"), {".out", ".flo"}).empty();
         ++attempt) {
      if (attempt == 10) {
        *why = "A could not send its mail:\n" + root_.Read("a.log");
        return false;
      }
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
      RunCommand("timeout 60 binkd -p -P 2:236/200@fidonet " + ShellQuote(root_.Path("a.cfg")));
    }
    for (int wait = 0; LineCount(root_.Path("b/DONE")) <= sessions_done; ++wait) {
      if (wait == 1200) {
        *why = "B's hook did not finish:\n" + root_.Read("b.log");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // The hook runs so far: junksift's exit status and milliseconds.
  std::vector<std::pair<int, int>> HookRuns() {
    std::vector<std::pair<int, int>> runs;
    std::istringstream in(fs::exists(root_.Path("b/DONE")) ? root_.Read("b/DONE") : "");
    int status = 0, ms = 0;
    while (in >> status >> ms) runs.emplace_back(status, ms);
    return runs;
  }

  // The sysop's run after the last session: the hook once more, no kill.
  void FinalHookRun() {
    root_.Write("b/PLAN", "none\n");
    RunCommand("sh " + ShellQuote(root_.Path("b/hook.sh")));
  }

  TempDir& root() { return root_; }
  TempDir& crashmail() { return cm_; }

 private:
  std::string NodeConfig(const std::string& name, const std::string& address, int port) {
    const std::string r = root_.path() + "/" + name;
    return "domain fidonet " + r + "/outb 2\naddress " + address + "@fidonet\nsysname \"" + name +
           "\"\nsysop \"" + name + "\"\nlocation \"test\"\nnodeinfo 1,TCP,BINKP\nlog " + r +
           ".log\ninbound " + r + "/inb\ninbound-nonsecure " + r + "/inb\niport " +
           std::to_string(port) + "\npid-file " + r + ".pid\n";
  }

  TempDir root_;
  TempDir cm_;
  int port_ = 0;
  pid_t server_ = -1;
};

TEST(BinkdSoak, EveryMessageTossedOrFiledOnceThroughKills) {
  if (!HaveProgram("binkd") || !HaveCrashMail() || !KitAvailable(ZipKit()) ||
      !HaveProgram("timeout"))
    GTEST_SKIP() << "binkd, crashmail, zip/unzip or timeout not installed";
  const int sessions = EnvInt("JS_SOAK_SESSIONS", 16);
  const bool kills = EnvInt("JS_SOAK_KILLS", 1) != 0;
  const unsigned seed = static_cast<unsigned>(EnvInt("JS_SOAK_SEED", 0)) != 0
                            ? static_cast<unsigned>(EnvInt("JS_SOAK_SEED", 0))
                            : std::random_device{}() % 1000000 + 1;
  std::printf("binkd soak: %d sessions, kills %s, JS_SOAK_SEED=%u\n", sessions,
              kills ? "on" : "off", seed);
  std::mt19937 random(seed);

  SoakNodes nodes;
  ASSERT_TRUE(nodes.StartServer());
  std::this_thread::sleep_for(std::chrono::seconds(1));

  Sent sent;
  uint32_t serial = 0x5000;
  std::ostringstream plans;  // the kill plan of every session, for a failure
  int slowest_ms = 100;      // the kill moments spread over the slowest run seen
  for (int s = 0; s < sessions; ++s) {
    // A packet (A's netmail .out) every session; a ZIP bundle of two
    // packets every other one (names unique across the test).
    const std::string session = "session " + std::to_string(s);
    const std::string packet = SoakPacket(6, session + " packet", &serial, &sent);
    std::string bundle;
    if (s % 2 == 1) {
      char first[16], second[16];
      std::snprintf(first, sizeof first, "%08x.pkt", 0x1000 + s);
      std::snprintf(second, sizeof second, "%08x.pkt", 0x2000 + s);
      const std::string src = nodes.root().Path("src/" + std::to_string(s));
      nodes.root().Write("src/" + std::to_string(s) + "/" + first,
                         SoakPacket(5, session + " bundle", &serial, &sent));
      nodes.root().Write("src/" + std::to_string(s) + "/" + second,
                         SoakPacket(4, session + " bundle", &serial, &sent));
      bundle =
          nodes.root().Path("a/bundles/" + std::string(first, 8) + ".mo" + std::to_string(s % 10));
      const RunOutput zipped = CreateArchive(ZipKit(), src, bundle, {first, second});
      ASSERT_EQ(zipped.exit_code, 0) << zipped.out;
    }
    nodes.Queue(packet, bundle);

    // The first session runs to the end and times the run; later ones are
    // killed three times in four, at a moment within the slowest run seen.
    std::string plan = "none";
    if (kills && s > 0 && random() % 4 != 0) {
      char delay[32];
      std::snprintf(delay, sizeof delay, "%.3f",
                    std::uniform_real_distribution<double>(0.0, slowest_ms * 1.2e-3)(random));
      plan = delay;
    }
    plans << " " << s << ":" << plan;
    std::string why;
    ASSERT_TRUE(nodes.Session(plan, s, &why))
        << why << "\nseed " << seed << ", plans" << plans.str();
    if (plan == "none") slowest_ms = std::max(slowest_ms, nodes.HookRuns().back().second);
  }
  nodes.StopServer();
  nodes.FinalHookRun();

  std::map<std::string, int> delivered, filed;
  for (const char* area : {"msg/net", "msg/echo", "msg/bad"})
    CountMsgIds(nodes.crashmail().Path(area), &delivered);
  CountMsgIds(nodes.root().Path("b/home/SPAMMED"), &filed);
  const std::string context = "seed " + std::to_string(seed) + ", plans" + plans.str();

  int lost = 0, twice = 0;
  std::string faults;
  for (const auto& [id, message] : sent) {
    const int d = delivered.count(id) ? delivered[id] : 0;
    const int f = filed.count(id) ? filed[id] : 0;
    if (d + f != 1 || (message.junk ? f : d) != 1) {
      faults += "MSGID " + id + (message.junk ? " (junk, " : " (kept, ") + message.travel +
                "): tossed " + std::to_string(d) + " times, filed " + std::to_string(f) +
                " times\n";
    }
    lost += d + f == 0;
    twice += d + f > 1;
  }
  EXPECT_TRUE(faults.empty()) << faults << context;
  for (const auto* found : {&delivered, &filed})
    for (const auto& [id, n] : *found)
      EXPECT_TRUE(sent.count(id)) << "MSGID " << id << " was never sent";
  EXPECT_TRUE(FilesEndingIn(nodes.crashmail().Path("msg/bad"), {".msg"}).empty())
      << "CrashMail put messages in its bad area:\n"
      << nodes.crashmail().Read("cm.log");
  EXPECT_TRUE(fs::is_empty(nodes.root().Path("b/inb"))) << "files left in B's inbound";
  EXPECT_TRUE(FilesEndingIn(nodes.crashmail().Path("in"), {".pkt"}).empty())
      << "packets left untossed:\n"
      << nodes.root().Read("b/toss.out");
  EXPECT_TRUE(FilesEndingIn(nodes.root().Path("a/outb"), {".out", ".flo"}).empty())
      << "mail left in A's outbound";
  int killed = 0;
  for (const auto& [status, ms] : nodes.HookRuns()) killed += status == 128 + SIGKILL;
  std::printf("binkd soak: %zu messages, %d runs killed, %d lost, %d more than once\n", sent.size(),
              killed, lost, twice);
}

}  // namespace
}  // namespace js::testing
