// What a show has changed outside the program, kept on disk until it has been undone: the values
// of other software as they were, and the temp files it writes. A show that dies without ending
// (SIGKILL, a lost display, a power cut) leaves its journal behind, and the next run of the program
// puts back what it names.
//
// One file per show process in Sys().StateFolder(), "show-<process>.journal", replaced atomically
// at every change, removed when nothing is left to undo. Each file names its process, so two shows
// at once keep apart, and a later run replays only the files of processes that are gone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace brelinde {

class TRecoveryJournal {
 public:
  struct ValueRecord {
    std::string key;
    std::string name;
    RegValue before;  // type and bytes as the show found them
  };

  // The journal of this process; nothing is written until the first record.
  TRecoveryJournal();

  // Records a value as it is before the show changes it (the first record of a value wins). False
  // when the record cannot be written: the caller then leaves the value alone.
  bool RecordValue(const std::string& key, const std::string& name, const RegValue& before);
  // Records a temp file before the show writes it. False when the record cannot be written.
  bool RecordFile(const std::string& path);
  // Records several in one write: each write of the journal waits for the disk.
  bool RecordFiles(std::initializer_list<std::string> paths);

  // The recorded value as it was, if there is a record of it.
  std::optional<RegValue> Before(const std::string& key, const std::string& name) const;
  // The change has been undone: its record goes.
  void ForgetValue(const std::string& key, const std::string& name);
  void ForgetFile(const std::string& path);

  const std::vector<ValueRecord>& Values() const { return values_; }
  const std::vector<std::string>& Files() const { return files_; }
  const std::string& Path() const { return path_; }

  // Reads a journal file; nullopt when it is not one.
  static std::optional<TRecoveryJournal> Load(const std::string& path);

 private:
  bool Save();
  std::string Text() const;

  std::string path_;
  std::string process_;
  int64_t started_ = 0;  // ns since the epoch: the order in which shows began
  std::vector<ValueRecord> values_;
  std::vector<std::string> files_;

  friend void RecoverAbandonedShows();
};

// At the start of every run: puts back what shows whose process is gone left behind, newest show
// first. A value that a running show has recorded too waits until that show is gone as well, so
// that two shows at once never undo each other's changes. Temp files are deleted only when they
// are still ours: in our temp folder, regular files of ours, not links. Reports on stderr; never
// raises.
void RecoverAbandonedShows();

}  // namespace brelinde
