/*
 * Keeps a text journal of packets being moved out of a work directory, so that a run after a
 * sudden stop can tell which of a bundle's packets were already delivered. Begin puts the intended
 * moves on disk before the first one, Moved notes each outcome in memory, and Finish drops the
 * bundle's entry. Settle resolves moves left open by looking at the work directory, then rewrites
 * the file if it no longer matches entries_. file_exists_ and file_stale_ carry the state of the
 * file between these calls.
 */
#include "run/handover_journal.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace js {

namespace {

constexpr const char* kHeader = "JUNKSIFT HANDOVER 1\n";
constexpr const char* kNewFileName = "HANDOVER.NEW";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The size and times go in with the name, so a later file of the same name is not taken for this
// bundle.
std::string BundleLine(const std::string& bundle, const FileInfo& id) {
  return "B " + std::to_string(id.inode) + " " + std::to_string(id.size) + " " +
         std::to_string(id.modified_ns) + " " + EscapeJournalName(bundle) + "\n";
}

// Parses "B <inode> <size> <mtime> <name>".
bool ParseBundleLine(const std::string& line, std::string* bundle, FileInfo* id) {
  unsigned long long inode = 0;
  long long size = 0, modified = 0;
  int consumed = 0;
  // %n is not among the 3 conversions counted; it gives the offset of the name. For "B 12 3400 56
  // /in/a.mo1" consumed is 13, where "/in/a.mo1" starts.
  if (std::sscanf(line.c_str(), "B %llu %lld %lld %n", &inode, &size, &modified, &consumed) != 3 ||
      consumed == 0) {
    return false;
  }
  id->inode = inode;
  id->size = size;
  id->modified_ns = modified;
  return UnescapeJournalName(line.substr(static_cast<size_t>(consumed)), bundle) &&
         !bundle->empty();
}

void AddDistinct(std::vector<std::string>* names, const std::string& name) {
  if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

}  // namespace

std::string EscapeJournalName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // Blanks and control bytes would break the journal's lines and fields, and a bare % would read
    // as an escape: "A B%" becomes "A%20B%25". Bytes from 0x80 up pass unchanged.
    if (b <= 0x20 || b == 0x7F || c == '%') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Accepts just what EscapeJournalName can write, plus lower-case hex digits. On false, *name holds
// the part decoded so far.
bool UnescapeJournalName(const std::string& text, std::string* name) {
  name->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b <= 0x20 || b == 0x7F) return false;
    if (text[i] != '%') {
      *name += text[i];
      continue;
    }
    // Both digits must be there: "AB%4" has i = 2 and size 4, so it is refused, while "%41" gives
    // "A".
    if (i + 2 >= text.size()) return false;
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *name += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// The pointer goes into entries_, so it holds just until an entry is added, removed or moved.
HandoverJournal::Entry* HandoverJournal::Find(const std::string& bundle, const FileInfo& id) {
  for (Entry& e : entries_) {
    if (e.bundle == bundle && e.id.SameContentAs(id)) return &e;
  }
  return nullptr;
}

Status HandoverJournal::Load(Host& host) {
  loaded_ = true;
  entries_.clear();
  std::string text;
  Status status = ReadWholeFile(host, path(), &text);
  if (status.IsNotFound()) {
    file_exists_ = false;
    return Status::Ok();
  }
  if (!status.ok()) {
    // Unset again, so that the next Begin or Settle retries the read instead of working from an
    // empty list.
    loaded_ = false;
    return status;
  }
  file_exists_ = true;
  Entry* current = nullptr;
  size_t start = 0;
  bool header = true;
  for (;;) {
    const size_t end = text.find('\n', start);
    // The unfinished line is dropped, as a name cut in the middle could pass for a shorter, valid
    // one.
    if (end == std::string::npos) break;  // no line end: cut short
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (header) {
      if (line + "\n" != kHeader) break;
      header = false;
      continue;
    }
    std::string name;
    FileInfo id;
    if (line.size() > 2 && line[0] == 'B' && ParseBundleLine(line, &name, &id)) {
      // A bundle begun twice has two B lines in the file; both lead to one entry, and the lines
      // that follow add to it.
      current = Find(name, id);
      if (current == nullptr) {
        entries_.push_back(Entry{name, id, {}, {}});
        current = &entries_.back();
      }
      continue;
    }
    // A line that cannot be understood, or a packet line before the first bundle, ends the
    // reading; the entries read so far are kept.
    if (current == nullptr || line.size() < 3 || line[1] != ' ' ||
        !UnescapeJournalName(line.substr(2), &name) || name.empty()) {
      break;
    }
    if (line[0] == 'M') {
      AddDistinct(&current->pending, name);
    } else if (line[0] == 'D') {
      AddDistinct(&current->delivered, name);
    } else {
      break;
    }
  }
  // What the file says is read; it is rewritten only when settling
  // changes it.
  file_stale_ = false;
  return Status::Ok();
}

// The work directory must still be as the stop left it, since a packet removed from it beforehand
// would count as delivered. Its name needs the trailing separator. With A and B pending and just B
// still there, A becomes delivered and B is forgotten.
Status HandoverJournal::Settle(Host& host, const std::string& work_dir) {
  if (!on()) return Status::Ok();
  if (!loaded_) {
    Status status = Load(host);
    if (!status.ok()) return status;
  }
  for (Entry& e : entries_) {
    for (const std::string& name : e.pending) {
      // Gone from the work directory: its rename reached the disk.
      if (!host.FileExists(work_dir + name)) AddDistinct(&e.delivered, name);
    }
    if (!e.pending.empty()) file_stale_ = true;
    e.pending.clear();
  }
  // An entry is worth keeping only while its bundle is still there with the same content and some
  // packet of it was delivered.
  const auto dead = [&host](const Entry& e) {
    FileInfo now;
    return e.delivered.empty() || !host.GetFileInfo(e.bundle, &now).ok() ||
           !now.SameContentAs(e.id);
  };
  if (std::erase_if(entries_, dead) > 0) file_stale_ = true;
  if (!file_stale_) return Status::Ok();
  return Rewrite(host);
}

// Looks in memory alone, so the journal must have been loaded first; an unknown bundle gives an
// empty list.
std::vector<std::string> HandoverJournal::Delivered(const std::string& bundle,
                                                    const FileInfo& id) const {
  for (const Entry& e : entries_) {
    if (e.bundle == bundle && e.id.SameContentAs(id)) return e.delivered;
  }
  return {};
}

Status HandoverJournal::Begin(Host& host, const std::string& bundle, const FileInfo& id,
                              const std::vector<std::string>& packets) {
  if (!on()) return Status::Ok();
  if (!loaded_) {
    Status status = Load(host);
    if (!status.ok()) return status;
  }
  Entry* entry = Find(bundle, id);
  if (entry == nullptr) {
    entries_.push_back(Entry{bundle, id, {}, {}});
    entry = &entries_.back();
  }
  // The entry begun last stands at the end, for Moved() and Finish().
  const auto at = entries_.begin() + (entry - entries_.data());
  // The others keep their order: with X begun again, X Y Z becomes Y Z X. The old pointer then
  // names another entry, so it is taken anew.
  std::rotate(at, at + 1, entries_.end());
  entry = &entries_.back();
  std::string text = file_exists_ ? "" : kHeader;
  text += BundleLine(bundle, id);
  for (const std::string& name : packets) {
    text += "M " + EscapeJournalName(name) + "\n";
    AddDistinct(&entry->pending, name);
  }
  std::unique_ptr<File> file;
  const bool created = !file_exists_;
  Status status = host.OpenFile(path(), created ? OpenMode::kCreateNew : OpenMode::kAppend, &file);
  if (status.ok()) status = file->Write(text.data(), text.size());
  // The records must be on disk before the caller moves a packet; otherwise a stop could leave a
  // packet moved with no trace of it. A new file needs its directory synced as well, or its name
  // could be lost.
  if (status.ok()) status = file->Sync();
  if (status.ok()) status = file->Close();
  if (status.ok() && created) status = host.SyncDirectory(dir_);
  // Once opened the file is there, even if the write or sync failed, and later calls must know to
  // replace or delete it.
  if (created && file) file_exists_ = true;
  if (!status.ok()) {
    // Nothing is moved; the records that may have reached the file name
    // packets still in the work directory, which settle as not delivered.
    file_stale_ = true;
  }
  return status;
}

// Applies to the bundle begun last. Nothing is written here: after a stop, the M records from
// Begin let Settle work out the outcome.
void HandoverJournal::Moved(const std::string& packet, bool delivered) {
  if (!on() || entries_.empty()) return;
  Entry& e = entries_.back();
  std::erase(e.pending, packet);
  if (delivered) AddDistinct(&e.delivered, packet);
  file_stale_ = true;
}

void HandoverJournal::Finish(Host& host, const std::string& bundle, const FileInfo& id) {
  if (!on()) return;
  Entry* entry = Find(bundle, id);
  if (entry == nullptr) return;
  entries_.erase(entries_.begin() + (entry - entries_.data()));
  // Without entries the file has no use. If others remain or the delete fails, the old lines stay
  // until Settle rewrites the file.
  if (entries_.empty() && file_exists_ && host.DeleteFile(path()).ok()) {
    file_exists_ = false;
    file_stale_ = false;
    return;
  }
  file_stale_ = true;
}

// Writes delivered packets only, so pending ones must be resolved before, as Settle does.
Status HandoverJournal::Rewrite(Host& host) {
  if (entries_.empty()) {
    if (file_exists_) {
      Status status = host.DeleteFile(path());
      // A file already gone is fine. file_exists_ stays set until the directory is synced, so a
      // failed sync is tried again next time.
      if (!status.ok() && !status.IsFileNotFound()) return status;
      status = host.SyncDirectory(dir_);
      if (!status.ok()) return status;
      file_exists_ = false;
    }
    file_stale_ = false;
    return Status::Ok();
  }
  std::string text = kHeader;
  for (const Entry& e : entries_) {
    text += BundleLine(e.bundle, e.id);
    for (const std::string& name : e.delivered) text += "D " + EscapeJournalName(name) + "\n";
  }
  const std::string temp = dir_ + kNewFileName;
  std::unique_ptr<File> file;
  Status status = host.OpenFile(temp, OpenMode::kCreate, &file);
  if (status.ok()) status = file->Write(text.data(), text.size());
  if (status.ok()) status = file->Sync();
  if (status.ok()) status = file->Close();
  // The new text is complete and synced under another name before it replaces the journal, so a
  // stop leaves either the old file or the new one, not a mixture.
  if (status.ok()) status = host.RenameReplace(temp, path());
  if (!status.ok()) {
    file.reset();
    (void)host.DeleteFile(temp);
    return status;
  }
  status = host.SyncDirectory(dir_);
  if (!status.ok()) return status;
  file_exists_ = true;
  file_stale_ = false;
  return Status::Ok();
}

}  // namespace js
