// The one-show lock of a Wayland desktop: beside the display's socket, whichever way the socket is
// named, and none where someone else could place or hold the file.
#include "shells/wayland/ShowLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/TestFolders.h"

namespace brelinde::wayland {
namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;
using Outcome = ShowLock::Outcome;

// The environment of a show: the runtime folder and WAYLAND_DISPLAY, with "@" for the test's
// folder; nullopt leaves the variable unset.
struct LockCase {
  const char* name;
  std::optional<std::string> runtime;
  std::optional<std::string> display;
  mode_t folder_mode;
  Outcome first;
  const char* lock_file;  // in the test's folder while the first show holds it; "" for none
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

std::optional<std::string> InFolder(const std::optional<std::string>& value,
                                    const std::string& folder) {
  if (!value || value->empty() || (*value)[0] != '@') return value;
  return folder + value->substr(1);
}

class ShowLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(ShowLockTest, OneShowPerDesktopWhereTheLockHasAPrivateFolder) {
  const LockCase& c = GetParam();
  TempFolder folder("brelinde-lock");
  ::chmod(folder.Path().c_str(), c.folder_mode);
  ScopedEnv runtime("XDG_RUNTIME_DIR", InFolder(c.runtime, folder.Path()));
  ScopedEnv display("WAYLAND_DISPLAY", InFolder(c.display, folder.Path()));
  {
    ShowLock first;
    ASSERT_EQ(first.Take(), c.first);
    ShowLock second;
    EXPECT_EQ(second.Take(), c.first == Outcome::kHeld ? Outcome::kByAnother : Outcome::kNone);
    if (*c.lock_file) {
      EXPECT_TRUE(std::filesystem::exists(folder.File(c.lock_file)));
    }
  }
  // The lock goes with the show; nothing else was made.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, ShowLockTest,
    ::testing::Values(
        LockCase{"NameInTheRuntimeFolder", "@", "wayland-1", 0700, Outcome::kHeld,
                 "brelinde-show-wayland-1.lock"},
        LockCase{"NoNameIsWaylandZero", "@", std::nullopt, 0700, Outcome::kHeld,
                 "brelinde-show-wayland-0.lock"},
        LockCase{"SocketPathWithoutRuntimeFolder", std::nullopt, "@/wayland-1", 0700,
                 Outcome::kHeld, "brelinde-show-wayland-1.lock"},
        LockCase{"SocketPathBesideAnotherRuntimeFolder", "/nonexistent", "@/wayland-1", 0700,
                 Outcome::kHeld, "brelinde-show-wayland-1.lock"},
        LockCase{"NameWithoutRuntimeFolder", std::nullopt, "wayland-1", 0700, Outcome::kNone, ""},
        LockCase{"RelativeRuntimeFolder", "run", "wayland-1", 0700, Outcome::kNone, ""},
        LockCase{"FolderOthersMayWrite", std::nullopt, "@/wayland-1", 01777, Outcome::kNone, ""},
        LockCase{"FolderTheGroupMayWrite", "@", "wayland-1", 0770, Outcome::kNone, ""}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// A show started with the session's runtime folder and one started without it (as an idle daemon
// may be) find the same lock when the display is named by its socket's path.
TEST(ShowLockEnvironments, ASocketPathIsOneDesktopWithOrWithoutTheRuntimeFolder) {
  TempFolder folder("brelinde-lock");
  ::chmod(folder.Path().c_str(), 0700);
  ScopedEnv display("WAYLAND_DISPLAY", folder.File("wayland-1"));
  ScopedEnv runtime("XDG_RUNTIME_DIR", folder.Path());
  ShowLock with_runtime;
  ASSERT_EQ(with_runtime.Take(), Outcome::kHeld);
  runtime.Unset();
  ShowLock without_runtime;
  EXPECT_EQ(without_runtime.Take(), Outcome::kByAnother);
}

}  // namespace
}  // namespace brelinde::wayland
