/*
 * Records what a show changes outside the program and replays it after a show that died. The
 * journal lives in memory as value and file records and is written whole, as hex-fielded text, at
 * every change. A record call appends, saves, and on a failed save takes the new record back out,
 * so the memory matches what is on disk. Forgetting removes a record and saves, and a journal with
 * nothing left deletes its file. RecoverAbandonedShows loads every journal in the state folder,
 * sorts them by whether their process still runs, replays the dead ones newest first, and saves
 * what could not be undone.
 */
#include "show/RecoveryJournal.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/AsciiCase.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/System.h"

namespace brelinde {
namespace {

// Load rejects any file whose first line is not exactly this one.
constexpr std::string_view kHeader = "brelinde-recovery 1";
constexpr std::string_view kFilePrefix = "show-";
constexpr std::string_view kFileSuffix = ".journal";
// The replay runs at every start: a hive that another process holds is not waited for long.
constexpr int kReplayHiveWaitMs = 300;

// A '=' and then two lowercase digits per byte, so no field holds a space and an empty string
// still gives a field that >> can read. For example "A" (0x41) becomes "=41", and "" becomes "=".
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2 + 1);
  out += '=';  // never an empty field
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The length must be odd, the '=' plus whole pairs: "=41" (3) gives "A", and "=4" (2) is rejected.
std::optional<std::string> Unhex(std::string_view field) {
  if (field.empty() || field[0] != '=' || field.size() % 2 == 0) return std::nullopt;
  std::string out;
  for (size_t i = 1; i + 1 < field.size(); i += 2) {
    const int hi = HexDigitValue(field[i]);
    const int lo = HexDigitValue(field[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// One logged line per distinct text and process: a failing journal must not flood the log.
// Never destroyed: the end of a show that lost its display runs while the process exits.
void ReportOnce(const std::string& line) {
  // Allocated and never freed, so no static destructor runs while the process exits.
  static auto* mutex = new std::mutex;
  static auto* reported = new std::set<std::string>;
  const std::lock_guard lock(*mutex);
  if (reported->insert(line).second) LogLine(line);
}

// A file name from the process tag: letters and digits kept, everything else '_'.
std::string FileNameFor(const std::string& tag) {
  // For example the tag "12:a" gives "show-12_a.journal".
  std::string name(kFilePrefix);
  for (const char c : tag) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + std::string(kFileSuffix);
}

// Strictly longer, so a name made of only the prefix and the suffix is not taken.
bool IsJournalName(std::string_view name) {
  return name.size() > kFilePrefix.size() + kFileSuffix.size() &&
         name.substr(0, kFilePrefix.size()) == kFilePrefix &&
         name.substr(name.size() - kFileSuffix.size()) == kFileSuffix;
}

// Keys and names match without regard to case, so "Foo" and "foo" are one record.
bool SameValue(const TRecoveryJournal::ValueRecord& r, const std::string& key,
               const std::string& name) {
  return EqualsNoCase(r.key, key) && EqualsNoCase(r.name, name);
}

// A temp file of a show, still ours: in our temp folder, named as the show names its files, a
// regular file of this user. Anything else at that path is left alone.
bool IsOurTempFile(const std::string& path) {
  std::string folder;
  try {
    // Without a temp folder to compare with, no file counts as ours and none is deleted.
    folder = Sys().TempPath();
  } catch (const std::exception&) {
    return false;
  }
  const std::optional<std::string> name = NameInFolder(path, folder);
  return name && name->starts_with("ins") && IsOwnRegularFile(path);
}

// Puts one value back exactly as it was. True when the record is done with: the value is back, or
// its key is gone (the show never creates a key, so there is nothing to put back into).
bool PutBack(const TRecoveryJournal::ValueRecord& r) {
  TRegistry reg;
  // A key that fails to open with no hive error is missing, so the record is done. A hive error
  // keeps the record for a later run.
  if (!reg.OpenKey(r.key, false)) return reg.HiveError().empty();
  reg.WriteValue(r.name, r.before);
  return true;
}

}  // namespace

TRecoveryJournal::TRecoveryJournal() {
  System& sys = Sys();
  process_ = sys.ProcessTag();
  const std::string folder = sys.StateFolder();
  // With no state folder path_ stays empty, and every Save reports once and fails.
  if (!folder.empty()) path_ = folder + '/' + FileNameFor(process_);
  // Wall-clock nanoseconds, so that journals of different processes can be ordered by when their
  // shows began.
  started_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
}

std::string TRecoveryJournal::Text() const {
  std::ostringstream out;
  out << kHeader << '\n' << "process " << Hex(process_) << '\n' << "started " << started_ << '\n';
  for (const ValueRecord& v : values_) {
    out << "value " << Hex(v.key) << ' ' << Hex(v.name) << ' ' << v.before.type << ' '
        << Hex(v.before.data) << '\n';
  }
  for (const std::string& f : files_) out << "file " << Hex(f) << '\n';
  return out.str();
}

bool TRecoveryJournal::Save() {
  if (path_.empty()) {
    ReportOnce(Format(msg::kJournalUnusable, {"", msg::kHiveNoHomeFolder}));
    return false;
  }
  try {
    // Nothing left to undo: the file goes rather than being written empty.
    if (values_.empty() && files_.empty()) {
      Sys().RemoveFile(path_);
      return true;
    }
    std::string why;
    // path_ always holds a '/': it is built as folder + '/' + name, both here and in the recovery.
    const std::string folder = path_.substr(0, path_.rfind('/'));
    if (!CreateFolders(folder, &why)) throw EInOutError(why);
    ReplaceFileAtomically(path_, Text());
    return true;
  } catch (const std::exception& e) {
    ReportOnce(Format(msg::kJournalUnusable, {path_, e.what()}));
    return false;
  }
}

// An existing record returns true without a write, so a later call never overwrites the first
// value seen.
bool TRecoveryJournal::RecordValue(const std::string& key, const std::string& name,
                                   const RegValue& before) {
  for (const ValueRecord& v : values_) {
    if (SameValue(v, key, name)) return true;
  }
  values_.push_back({key, name, before});
  if (Save()) return true;
  // The save failed: the record goes again, and the caller leaves the value alone.
  values_.pop_back();
  return false;
}

bool TRecoveryJournal::RecordFile(const std::string& path) { return RecordFiles({path}); }

bool TRecoveryJournal::RecordFiles(std::initializer_list<std::string> paths) {
  const size_t before = files_.size();
  for (const std::string& path : paths) {
    if (std::find(files_.begin(), files_.end(), path) == files_.end()) files_.push_back(path);
  }
  // No new path means no write. On a failed save, resize drops only the paths appended by this
  // call.
  if (files_.size() == before || Save()) return true;
  files_.resize(before);
  return false;
}

std::optional<RegValue> TRecoveryJournal::Before(const std::string& key,
                                                 const std::string& name) const {
  for (const ValueRecord& v : values_) {
    if (SameValue(v, key, name)) return v.before;
  }
  return std::nullopt;
}

void TRecoveryJournal::ForgetValue(const std::string& key, const std::string& name) {
  const auto gone = std::remove_if(values_.begin(), values_.end(),
                                   [&](const ValueRecord& v) { return SameValue(v, key, name); });
  // Nothing matched: no write.
  if (gone == values_.end()) return;
  values_.erase(gone, values_.end());
  Save();
}

void TRecoveryJournal::ForgetFile(const std::string& path) {
  const auto gone = std::remove(files_.begin(), files_.end(), path);
  if (gone == files_.end()) return;
  files_.erase(gone, files_.end());
  Save();
}

std::optional<TRecoveryJournal> TRecoveryJournal::Load(const std::string& path) {
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return std::nullopt;
  TRecoveryJournal j;
  j.path_ = path;
  j.process_.clear();
  bool has_started = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, a, b, c, d;
    fields >> kind;
    if (kind == "process" && fields >> a) {
      auto tag = Unhex(a);
      if (!tag) return std::nullopt;
      j.process_ = *tag;
    } else if (kind == "started" && fields >> j.started_) {
      has_started = true;
    } else if (kind == "value" && fields >> a >> b >> c >> d) {
      auto key = Unhex(a), name = Unhex(b), data = Unhex(d);
      // The type must be one to ten decimal digits before stoul reads it.
      if (!key || !name || !data || c.empty() || c.size() > 10 ||
          c.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      j.values_.push_back({*key, *name, RegValue{static_cast<uint32_t>(std::stoul(c)), *data}});
    } else if (kind == "file" && fields >> a) {
      auto file = Unhex(a);
      if (!file) return std::nullopt;
      j.files_.push_back(*file);
    } else {
      return std::nullopt;
    }
  }
  if (j.process_.empty() || !has_started) return std::nullopt;
  return j;
}

void RecoverAbandonedShows() {
  try {
    System& sys = Sys();
    const std::string folder = sys.StateFolder();
    if (folder.empty()) return;
    std::vector<TRecoveryJournal> live, dead;
    for (const std::string& name : FolderEntries(folder)) {
      if (!IsJournalName(name)) continue;
      std::string path = folder;
      path += '/';
      path += name;
      std::optional<TRecoveryJournal> j = TRecoveryJournal::Load(path);
      if (!j) {
        ReportOnce(Format(msg::kJournalUnreadable, path));
        continue;
      }
      (sys.ProcessRunning(j->process_) ? live : dead).push_back(std::move(*j));
    }
    if (dead.empty()) return;
    struct WaitLimitScope {
      int previous = HiveWaitLimit();
      // The limit only ever goes down to 300 ms, and the destructor puts the old one back on every
      // way out, including an exception.
      WaitLimitScope() { SetHiveWaitLimit(std::min(previous, kReplayHiveWaitMs)); }
      ~WaitLimitScope() { SetHiveWaitLimit(previous); }
    } wait_limit;
    // Newest first: an older show recorded the value before a newer one changed it again.
    std::sort(dead.begin(), dead.end(), [](const TRecoveryJournal& a, const TRecoveryJournal& b) {
      return a.started_ > b.started_;
    });
    for (TRecoveryJournal& j : dead) {
      std::vector<TRecoveryJournal::ValueRecord> kept;
      for (const TRecoveryJournal::ValueRecord& v : j.values_) {
        const bool held = std::any_of(live.begin(), live.end(), [&](const TRecoveryJournal& l) {
          return l.Before(v.key, v.name).has_value();
        });
        // A value held by a live show, a failed put-back or an exception all keep the record for a
        // later run.
        bool done = false;
        if (!held) {
          try {
            done = PutBack(v);
          } catch (const std::exception& e) {
            ReportOnce(Format(msg::kRecoveryIncomplete, {j.path_, e.what()}));
          }
        }
        if (!done) kept.push_back(v);
      }
      std::vector<std::string> files_kept;
      for (const std::string& f : j.files_) {
        // A file that no longer exists simply drops from the journal.
        if (!PathExists(f)) continue;
        if (!IsOurTempFile(f)) continue;  // not ours (any more): never deleted
        if (!sys.RemoveFile(f)) files_kept.push_back(f);
      }
      j.values_ = std::move(kept);
      j.files_ = std::move(files_kept);
      // Rewrites the journal with only what remains; with nothing left, Save deletes the file.
      j.Save();
    }
  } catch (const std::exception& e) {
    // Any failure outside a single value ends the replay with one logged line; the journals that
    // were not rewritten are replayed at the next start.
    ReportOnce(e.what());
  }
}

}  // namespace brelinde
