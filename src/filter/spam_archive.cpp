#include "filter/spam_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ftn/packet_plan.h"
#include "support/digest.h"
#include "support/number_text.h"

namespace js {

namespace {

constexpr const char* kFileSpamPacket = "FileSpamPacket";
constexpr const char* kAddRepackEntry = "AddRepackEntry";

std::string SpamName(int32_t number) { return ZeroPadNumber(number, 8) + ".PKT"; }

class DigestSink : public ByteSink {
 public:
  Status Write(const uint8_t* data, size_t n) override {
    digest.Add(data, n);
    return Status::Ok();
  }
  Digest64 digest;
};

// Compares the bytes written to it with a file's, from its start.
class CompareSink : public ByteSink {
 public:
  enum class Match { kSame, kStart, kOther };  // kStart: the file ends early

  explicit CompareSink(File& file) : file_(file) {}
  Status Write(const uint8_t* data, size_t n) override {
    while (n > 0 && !other_ && !ended_) {
      size_t got = 0;
      if (!file_.Read(chunk_, std::min(n, sizeof chunk_), &got).ok()) {
        other_ = true;
      } else if (got == 0) {
        ended_ = true;
      } else if (std::memcmp(chunk_, data, got) != 0) {
        other_ = true;
      }
      data += got;
      n -= got;
    }
    return Status::Ok();
  }
  Match Result() {
    if (other_) return Match::kOther;
    if (ended_) return Match::kStart;
    size_t got = 0;
    return file_.Read(chunk_, 1, &got).ok() && got == 0 ? Match::kSame : Match::kOther;
  }

 private:
  File& file_;
  uint8_t chunk_[1 << 14];
  bool other_ = false;
  bool ended_ = false;
};

}  // namespace

SpamArchive::SpamArchive(Host& host, RunRecord& record, SpamStore& store, PendingPackets& pending,
                         const std::string& home_dir)
    : host_(host), record_(record), store_(store), pending_(pending), dir_(home_dir + "SPAMMED/") {}

FatalStop SpamArchive::Fatal(const Status& status, const char* where, const std::string& file) {
  return CannotWriteStop(record_.output, status, where, file);
}

Status SpamArchive::WritePlanTo(PacketJob& job, const PacketPlan& plan, ByteSink& sink) {
  if (in_buffer_) {
    return sink.Write(reinterpret_cast<const uint8_t*>(buffer_.bytes.data()),
                      buffer_.bytes.size());
  }
  // A message larger than the read window is read again, a window at a
  // time.
  return WritePlan(job.bytes, plan, sink);
}

FatalStop SpamArchive::DigestOf(PacketJob& job, const PacketPlan& plan, uint64_t* digest) {
  DigestSink sink;
  // Where the packet lies is part of the key: the same bytes in another
  // packet (a dupe) are another message.
  for (const std::string* text : {&job.archive_name, &job.packet_name}) {
    sink.digest.Add(reinterpret_cast<const uint8_t*>(text->c_str()), text->size() + 1);
  }
  if (Status status = WritePlanTo(job, plan, sink); !status.ok()) {
    return Fatal(status, kFileSpamPacket, job.packet_name);
  }
  // The n-th message of these bytes in the packet has a key of its own.
  const uint64_t bytes = sink.digest.Value();
  const uint64_t before = seen_[bytes]++;
  *digest = bytes + before * 0x9E3779B97F4A7C15ull;
  return {};
}

FatalStop SpamArchive::HoldsOrRestores(PacketJob& job, const PacketPlan& plan,
                                       const std::string& path, bool* holds) {
  Host& host = host_;
  *holds = false;
  CompareSink::Match match = CompareSink::Match::kStart;  // a missing file
  std::unique_ptr<File> file;
  if (Status opened = host.OpenFile(path, OpenMode::kReadOnly, &file); opened.ok()) {
    CompareSink sink(*file);
    if (Status status = WritePlanTo(job, plan, sink); !status.ok()) {
      return Fatal(status, kFileSpamPacket, job.packet_name);
    }
    match = sink.Result();
    file.reset();
  } else if (!opened.IsFileNotFound()) {
    return {};
  }
  if (match == CompareSink::Match::kOther) return {};
  *holds = true;
  if (match == CompareSink::Match::kSame) return {};
  // Missing or cut short: the number is this message's, written whole.
  Status status = host.OpenFile(path, OpenMode::kCreate, &file);
  if (status.ok()) {
    FileSink sink(file.get());
    status = WritePlanTo(job, plan, sink);
  }
  if (status.ok()) status = file->Close();
  if (!status.ok()) return Fatal(status, kFileSpamPacket, path);
  return {};
}

FatalStop SpamArchive::FileSpamPacket(PacketJob& job, size_t k, std::string* path,
                                      SpamFiling* filed, SpamCopy copy) {
  PhaseScope phase(record_.phases, Phase::kFile);
  Host& host = host_;
  const PacketPlan plan = SpamPacketPlan(job.index, k);
  // The usual case: the whole spam packet is made in memory once, for the
  // digest and the one write.
  in_buffer_ = PlanSize(plan) <= static_cast<int64_t>(job.bytes.window());
  if (in_buffer_) {
    buffer_.bytes.clear();
    if (Status status = WritePlan(job.bytes, plan, buffer_); !status.ok()) {
      return Fatal(status, kFileSpamPacket, job.packet_name);
    }
  }
  SpamFiling filing;
  if (FatalStop stop = DigestOf(job, plan, &filing.digest); !stop.ok()) return stop;

  bool before = false;
  SpamIndex::Filing known;
  if (store_.index.Find(filing.digest, &known)) {
    *path = dir_ + SpamName(known.number);
    if (FatalStop stop = HoldsOrRestores(job, plan, *path, &before); !stop.ok()) return stop;
    if (before) {
      filing.number = known.number;
      filing.entered = known.entered;
      store_.highest_number = std::max(store_.highest_number, known.number);
    }
  }
  if (!before) {
    std::unique_ptr<File> file;
    for (;;) {
      if (store_.highest_number == std::numeric_limits<int32_t>::max()) {
        return Fatal(Status::Error(kDosFileExists, "", "No spam number left"), kFileSpamPacket,
                     dir_);
      }
      ++store_.highest_number;
      *path = dir_ + SpamName(store_.highest_number);
      Status status = host.OpenFile(*path, OpenMode::kCreateNew, &file);
      if (status.ok()) break;
      // A number already taken (HIGHEST.DAT lost or older than the
      // archive) moves on to the next one; anything else is fatal.
      if (!status.IsFileExists()) return Fatal(status, kFileSpamPacket, *path);
    }
    filing.number = store_.highest_number;
    // Noted before the bytes go out: a rerun finds the number whatever
    // moment a kill chose.
    Status status = store_.index.AddFiled(host, filing.digest, filing.number);
    if (!status.ok()) {
      file.reset();
      (void)host.DeleteFile(*path);
      return Fatal(status, kFileSpamPacket, store_.index.path());
    }
    FileSink sink(file.get());
    status = WritePlanTo(job, plan, sink);
    if (status.ok()) status = file->Close();
    if (!status.ok()) {
      // A partial copy is no spam packet: leave no file that looks like one.
      file.reset();
      // Best effort before the stop, which names the first failure.
      (void)host.DeleteFile(*path);
      return Fatal(status, kFileSpamPacket, *path);
    }
  }
  record_.output.LogLine(false, (copy == SpamCopy::kMoved ? "  Moved to     : SPAMMED/"
                                                          : "  Copied to    : SPAMMED/") +
                                    SpamName(filing.number) + (before ? ", filed before" : ""));
  // The copy goes with its packet: withdrawn when the packet stays as it
  // was after all.
  pending_.NoteFiled(*path, copy == SpamCopy::kMoved);
  store_.filed_in_file.Add(*path, copy == SpamCopy::kMoved);
  *filed = filing;
  return {};
}

FatalStop SpamArchive::OpenScript(const char* name, const std::string& head,
                                  std::unique_ptr<File>* file) {
  Host& host = host_;
  const std::string path = dir_ + name;
  if (host.OpenFile(path, OpenMode::kAppend, file).ok()) return {};
  // Missing: create it with its head lines.  Never truncate one that
  // exists but cannot be appended to; that ends the run instead.
  Status status = host.OpenFile(path, OpenMode::kCreateNew, file);
  if (status.ok()) status = (*file)->Write(head.data(), head.size());
  if (!status.ok()) return Fatal(status, kAddRepackEntry, path);
  return {};
}

void SpamArchive::AddRepackEntry(const RepackEntry& entry, const SpamFiling& filing) {
  batch_text_ += RepackBatchEntry(entry);
  shell_text_ += RepackShellEntry(entry);
  store_.index.AddEntered(filing.digest, filing.number);
}

FatalStop SpamArchive::AppendScript(const char* name, const std::string& head, std::string* text) {
  if (text->empty()) return {};
  std::unique_ptr<File> file;
  if (FatalStop stop = OpenScript(name, head, &file); !stop.ok()) return stop;
  Status status = file->Write(text->data(), text->size());
  if (status.ok()) status = file->Close();
  if (!status.ok()) return Fatal(status, kAddRepackEntry, dir_ + name);
  text->clear();
  return {};
}

FatalStop SpamArchive::Flush() {
  PhaseScope phase(record_.phases, Phase::kFile);
  if (FatalStop stop = AppendScript("REPACK.BAT", RepackBatchHead(), &batch_text_); !stop.ok()) {
    return stop;
  }
  if (FatalStop stop = AppendScript("REPACK.SH", RepackShellHead(), &shell_text_); !stop.ok()) {
    return stop;
  }
  // Only once both scripts hold the entries.
  if (Status status = store_.index.WriteEntered(host_); !status.ok()) {
    return Fatal(status, kAddRepackEntry, store_.index.path());
  }
  return {};
}

void SpamArchive::DropEntries() {
  batch_text_.clear();
  shell_text_.clear();
  store_.index.DropEntered();
}

}  // namespace js
