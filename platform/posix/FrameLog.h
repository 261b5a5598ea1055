// The frame log a show writes with BRELINDE_FRAME_LOG=path: one line "<ns since the epoch> <what>"
// per event, flushed at once, so that the benchmarks read it while the show runs. Without a path,
// or where the file cannot be opened, every line is dropped.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace brelinde {

class FrameLog {
 public:
  explicit FrameLog(const char* path) : file_(path && *path ? std::fopen(path, "a") : nullptr) {}
  ~FrameLog() {
    if (file_) std::fclose(file_);
  }
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  bool Open() const { return file_ != nullptr; }
  void Line(const std::string& what) {
    if (!file_) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(file_, "%lld%09ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec,
                 what.c_str());
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

}  // namespace brelinde
