/*
 * Checks where temporary names point and how their files are written. MakeTempName must return a
 * name that does not yet exist, in the folder named by the temp-folder variable, beginning with
 * "ins" and ending in the given extension, and it must leave no file behind. WriteWholeFile must
 * refuse a symbolic link planted at such a name, and a missing temp folder must give an
 * EInOutError that names it. On POSIX, DefaultTempFolder must be a real directory owned by the
 * user and closed to group and others.
 */
#include "show/TempNames.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/NativeSystem.h"
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

namespace fs = std::filesystem;

class TempNamesTest : public ::testing::Test {
 protected:
  test_support::TempFolder dir_{"brelinde-test"};
  // Declared after dir_, so it is set after the folder exists and reset before the folder is
  // removed.
  test_support::ScopedEnv tmpdir_{test_support::kTempFolderVariable, dir_.Path()};
};

TEST_F(TempNamesTest, NameLiesInTheTempFolderAndLeavesNoReservation) {
  const std::string jpg = MakeTempName("jpg");
  const std::string htm = MakeTempName("htm");
  for (const std::string& path : {jpg, htm}) {
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir_.Path()));
    EXPECT_EQ(fs::path(path).filename().string().substr(0, 3), "ins");
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_EQ(jpg.substr(jpg.size() - 4), ".jpg");
  EXPECT_EQ(htm.substr(htm.size() - 4), ".htm");
  // Reserving the name must not leave a placeholder file; the folder is still empty after two
  // calls.
  EXPECT_TRUE(fs::is_empty(dir_.Path())) << "a reservation file was left behind";
}

TEST_F(TempNamesTest, WriteRefusesALinkPlantedAtTheName) {
  const std::string path = MakeTempName("htm");
  const std::string target = dir_.Path() + "/victim";
  WriteWholeFile(target, std::string_view("precious"));
  // Where links cannot be made, the test is skipped rather than passed.
  if (!test_support::MakeSymlink(target, path)) GTEST_SKIP() << "no symbolic links here";
  try {
    WriteWholeFile(path, std::string_view("<html>"));
    ADD_FAILURE() << "the write followed the link";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("Datei \"" + path + "\" kann nicht erstellt werden. "),
              std::string::npos);
  }
  // The target's content is unchanged, so the refused write did not reach it through the link.
  EXPECT_EQ(ReadWholeFile(target), "precious");
}

TEST_F(TempNamesTest, UnusableTempFolderGivesAClearError) {
  tmpdir_.Set(dir_.Path() + "/missing");
  try {
    MakeTempName("jpg");
    ADD_FAILURE() << "no error for a missing temp folder";
  } catch (const EInOutError& e) {
    // The message uses native separators, so the expected path is converted with make_preferred
    // before searching.
    const std::string missing = fs::path(dir_.Path() + "/missing").make_preferred().string();
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
}

#ifndef _WIN32
TEST(DefaultTempFolder, IsPrivateToItsOwner) {
  const std::string dir = DefaultTempFolder();
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, getuid());
  // No group or other permission bits may be set.
  EXPECT_EQ(st.st_mode & 077, 0u);
}
#endif

}  // namespace
}  // namespace brelinde
