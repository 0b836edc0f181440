/*
 * Keeps a log of fixed-size records telling which number a digest was filed under and whether it
 * was entered since. Load reads the log's tail, compacts a log that is too long and folds the
 * records into loaded_, sorted by digest, which Find searches. AddFiled appends at once, while
 * AddEntered only queues until WriteEntered writes the queue in one go. Neither changes loaded_,
 * so Find answers from the last Load alone. Load must come first, as it sets the path Append
 * writes to.
 */
#include "run/spam_index.h"

#include <algorithm>

#include "support/digest.h"
#include "support/paths.h"

namespace js {

namespace {

// Neither kind is zero, so Decode turns away a record of zeros by its kind byte alone.
constexpr uint8_t kFiled = 1;
constexpr uint8_t kEntered = 2;

struct Record {
  uint64_t digest = 0;
  int32_t number = 0;
  uint8_t kind = 0;
};

uint16_t CheckOf(const uint8_t* bytes) {
  Digest64 digest;
  digest.Add(bytes, 14);
  return static_cast<uint16_t>(digest.Value());
}

// Lowest byte first whatever the machine: digest in bytes 0 to 7, number in 8 to 11, so 300 is
// stored as 44, 1, 0, 0. The kind follows, byte 13 stays zero, and the check covers all 14.
std::string Encode(const Record& record) {
  uint8_t r[SpamIndex::kRecordSize] = {};
  for (int i = 0; i < 8; ++i) r[i] = static_cast<uint8_t>(record.digest >> (8 * i));
  const auto number = static_cast<uint32_t>(record.number);
  for (int i = 0; i < 4; ++i) r[8 + i] = static_cast<uint8_t>(number >> (8 * i));
  r[12] = record.kind;
  const uint16_t check = CheckOf(r);
  r[14] = static_cast<uint8_t>(check);
  r[15] = static_cast<uint8_t>(check >> 8);
  return std::string(reinterpret_cast<const char*>(r), sizeof r);
}

bool Decode(const uint8_t* r, Record* record) {
  if ((r[12] != kFiled && r[12] != kEntered) || r[13] != 0) return false;
  if (CheckOf(r) != static_cast<uint16_t>(r[14] | r[15] << 8)) return false;
  record->digest = 0;
  for (int i = 7; i >= 0; --i) record->digest = record->digest << 8 | r[i];
  uint32_t number = 0;
  for (int i = 3; i >= 0; --i) number = number << 8 | r[8 + i];
  record->number = static_cast<int32_t>(number);
  record->kind = r[12];
  return true;
}

// Reads n bytes from the file's offset on; false when that fails.
bool ReadAt(File& file, int64_t offset, size_t n, std::string* bytes) {
  bytes->assign(n, '\0');
  if (!file.Seek(offset).ok()) return false;
  size_t done = 0;
  while (done < n) {
    size_t got = 0;
    // A read may give less than asked, so the loop goes on; no bytes at all means the file ended
    // early.
    if (!file.Read(bytes->data() + done, n - done, &got).ok() || got == 0) return false;
    done += got;
  }
  return true;
}

// Writes records to a new file beside path and renames it over path.
Status Rewrite(Host& host, const std::string& path, const std::vector<Record>& records) {
  std::string dir, name;
  SplitPath(path, &dir, &name);
  const std::string fresh = dir + "FILED.NEW";
  std::string bytes;
  for (const Record& record : records) bytes += Encode(record);
  std::unique_ptr<File> out;
  Status status = host.OpenFile(fresh, OpenMode::kCreate, &out);
  if (status.ok()) status = out->Write(bytes.data(), bytes.size());
  // Synced before the rename, so that the index's name never comes to stand for data not yet on
  // disk.
  if (status.ok()) status = out->Sync();
  if (status.ok()) status = out->Close();
  if (status.ok()) status = host.RenameReplace(fresh, path);
  if (!status.ok()) {
    out.reset();
    (void)host.DeleteFile(fresh);
    return status;
  }
  return host.SyncDirectory(dir);
}

}  // namespace

void SpamIndex::Load(Host& host, const std::string& path) {
  path_ = path;
  loaded_.clear();
  // Closed so that later appends open the file a rewrite puts in place, not the one it replaced.
  file_.reset();
  torn_bytes_ = 0;
  entered_queue_.clear();

  std::unique_ptr<File> in;
  int64_t size = 0;
  if (!host.OpenFile(path, OpenMode::kReadOnly, &in).ok() || !in->Size(&size).ok()) return;
  // With 16-byte records, a file of 100 bytes holds 6 whole ones and 4 torn bytes, which the next
  // append fills up with 12 zeros.
  torn_bytes_ = static_cast<size_t>(size % kRecordSize);
  const int64_t records = size / static_cast<int64_t>(kRecordSize);
  const int64_t first = std::max<int64_t>(0, records - static_cast<int64_t>(kLimit));
  std::string bytes;
  if (!ReadAt(*in, first * static_cast<int64_t>(kRecordSize),
              static_cast<size_t>(records - first) * kRecordSize, &bytes)) {
    return;
  }
  in.reset();

  std::vector<Record> log;
  log.reserve(bytes.size() / kRecordSize);
  for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    Record record;
    if (Decode(reinterpret_cast<const uint8_t*>(bytes.data() + at), &record))
      log.push_back(record);
  }
  bytes = std::string();
  if (records > static_cast<int64_t>(kLimit)) {
    // The oldest records go first. The shortened log is used below even when the rewrite fails;
    // the file then stays long and the next Load tries again.
    if (log.size() > kKeep) log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(kKeep));
    if (Rewrite(host, path, log).ok()) torn_bytes_ = 0;
  }

  // One filing per digest: the latest "filed" record, marked by a later
  // "entered" record of the same number.  The sort keeps the order of
  // events among the records of a digest.
  std::stable_sort(log.begin(), log.end(),
                   [](const Record& a, const Record& b) { return a.digest < b.digest; });
  // For one digest, filed 5, entered 5, filed 9 gives number 9, not entered: the new filing clears
  // the mark, and a later entered 5 no longer matches. A digest with no filed record left gets no
  // entry.
  for (size_t i = 0; i < log.size();) {
    const uint64_t digest = log[i].digest;
    Loaded filing{digest, 0, false};
    bool filed = false;
    for (; i < log.size() && log[i].digest == digest; ++i) {
      if (log[i].kind == kFiled) {
        filing.number = log[i].number;
        filing.entered = false;
        filed = true;
      } else if (filed && log[i].number == filing.number) {
        filing.entered = true;
      }
    }
    if (filed) loaded_.push_back(filing);
  }
}

bool SpamIndex::Find(uint64_t digest, Filing* filing) const {
  auto it = std::lower_bound(loaded_.begin(), loaded_.end(), digest,
                             [](const Loaded& l, uint64_t d) { return l.digest < d; });
  if (it == loaded_.end() || it->digest != digest) return false;
  *filing = Filing{it->number, it->entered};
  return true;
}

Status SpamIndex::AddFiled(Host& host, uint64_t digest, int32_t number) {
  return Append(host, Encode(Record{digest, number, kFiled}));
}

void SpamIndex::AddEntered(uint64_t digest, int32_t number) {
  entered_queue_.push_back({digest, number});
}

Status SpamIndex::WriteEntered(Host& host) {
  if (entered_queue_.empty()) return Status::Ok();
  std::string bytes;
  for (const auto& [digest, number] : entered_queue_) bytes += Encode(Record{digest, number, kEntered});
  entered_queue_.clear();
  return Append(host, std::move(bytes));
}

Status SpamIndex::Append(Host& host, std::string bytes) {
  if (path_.empty()) return Status::Ok();  // no index loaded (tests of single steps)
  // Opened at the first append and kept open for the following ones.
  if (!file_) {
    Status status = host.OpenFile(path_, OpenMode::kAppend, &file_);
    if (status.IsFileNotFound()) status = host.OpenFile(path_, OpenMode::kCreateNew, &file_);
    if (!status.ok()) {
      file_.reset();
      return status;
    }
  }
  // A torn record at the end: the rest of it is zeros, which no check
  // passes, and the records from here on are whole again.
  if (torn_bytes_ > 0) bytes.insert(0, kRecordSize - torn_bytes_, '\0');
  Status status = file_->Write(bytes.data(), bytes.size());
  if (status.ok()) torn_bytes_ = 0;
  return status;
}

}  // namespace js
