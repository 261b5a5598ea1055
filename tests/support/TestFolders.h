// Folders and environment variables that a test borrows and hands back as it found them.
#pragma once

#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>

#include <random>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Files.h"

namespace brelinde::test_support {

// The variable that names the temp folder: GetTempPathA reads TMP first.
#ifdef _WIN32
inline constexpr const char* kTempFolderVariable = "TMP";
#else
inline constexpr const char* kTempFolderVariable = "TMPDIR";
#endif

// A fresh folder in the temp folder, removed with all it holds when the object goes.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "brelinde-test") {
#ifdef _WIN32
    // No mkdtemp here: a random name, made only if nobody has it yet.
    std::random_device random;
    for (int tries = 0; path_.empty(); ++tries) {
      const auto candidate = std::filesystem::temp_directory_path() /
                             (std::string(prefix) + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate.string();
      if (tries == 100) throw std::runtime_error("no temp folder under " + candidate.string());
    }
#else
    std::string templ =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(templ.data())) {
      throw std::runtime_error("mkdtemp " + templ + ": " + std::strerror(errno));
    }
    path_ = std::move(templ);
#endif
  }
  ~TempFolder() {
    std::error_code ignored;  // a destructor must not throw; a leftover folder harms no result
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes bytes to the file name in the folder; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    std::string path = File(name);
    WriteWholeFile(path, bytes);
    return path;
  }

 private:
  std::string path_;
};

// Sets (or, with std::nullopt, unsets) an environment variable; puts back exactly what it held
// before, set or not, when the object goes. Set and Unset change it again in between.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Put(value);
  }
  ~ScopedEnv() { Change(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& value) { Put(value); }
  void Unset() { Put(std::nullopt); }

 private:
  void Put(const std::optional<std::string>& value) {
    if (!Change(value)) {
      throw std::runtime_error("cannot change " + name_ + ": " + std::strerror(errno));
    }
  }
  bool Change(const std::optional<std::string>& value) {
#ifdef _WIN32
    // The C runtime's copy and the process environment that the system's calls read.
    const bool set = ::_putenv_s(name_.c_str(), value ? value->c_str() : "") == 0;
    return ::SetEnvironmentVariableA(name_.c_str(), value ? value->c_str() : nullptr) && set;
#else
    return (value ? ::setenv(name_.c_str(), value->c_str(), 1) : ::unsetenv(name_.c_str())) == 0;
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

// Makes link a symbolic link to target. False only where the system makes no real links (Wine 8
// answers CreateSymbolicLink with a plain empty file): the caller skips what needs one.
inline bool MakeSymlink(const std::string& target, const std::string& link) {
#ifdef _WIN32
  const DWORD attributes = CreateSymbolicLinkA(link.c_str(), target.c_str(), 0)
                               ? GetFileAttributesA(link.c_str())
                               : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  DeleteFileA(link.c_str());
  return false;
#else
  std::filesystem::create_symlink(target, link);
  return true;
#endif
}

#ifdef _WIN32
// A user hive of the test's own: HKEY_CURRENT_USER stands for a fresh key of its own for as long
// as the object lives (RegOverridePredefKey), so nothing reaches the user's own settings. The
// folder is there for the files a test writes beside it.
class TempConfigHome : public TempFolder {
 public:
  explicit TempConfigHome(std::string_view prefix = "brelinde-config")
      : TempFolder(prefix),
        key_name_("Software\\BrelindeTests\\" + std::filesystem::path(Path()).filename().string()) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, key_) != ERROR_SUCCESS) {
      throw std::runtime_error("no test hive under " + key_name_);
    }
  }
  ~TempConfigHome() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(key_);
    RegDeleteTreeA(HKEY_CURRENT_USER, key_name_.c_str());
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

 private:
  std::string key_name_;
  HKEY key_ = nullptr;
};
#else
// A config folder of the test's own, named by XDG_CONFIG_HOME for as long as it lives, so that
// nothing reaches the user's own hive.
class TempConfigHome : public TempFolder {
 public:
  explicit TempConfigHome(std::string_view prefix = "brelinde-config")
      : TempFolder(prefix), env_("XDG_CONFIG_HOME", Path()) {}

 private:
  ScopedEnv env_;  // put back before the folder goes
};
#endif

}  // namespace brelinde::test_support
