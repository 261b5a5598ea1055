// The password check and change through the platform's services: the NT answer, and the older
// family's registry switch, library loading and entry calls, scripted through the fake system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Registry.h"
#include "protocol/ScreenSaver.h"
#include "protocol/Tools.h"
#include "tests/support/FakeSystem.h"
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

// The fake system folder, ending in the separator: library paths are the folder plus the name.
const std::string kSysDir = std::string("/sys") + kPathSeparator;

// What the fake library entries were called with, and what they answer.
int32_t g_verify_answer = 0;
// Each owner handle the fake verify entry was called with, in call order.
std::vector<intptr_t> g_verify_owners;
// One call to the fake change-password entry, with the provider text, the owner and the two
// numeric arguments as passed.
struct ChangeCall {
  std::string provider;
  intptr_t owner;
  uint32_t a, b;
};
std::vector<ChangeCall> g_change_calls;

// Takes the place of the library's verify entry. It records the owner and returns whatever the
// test put in g_verify_answer.
int32_t FakeVerifyScreenSavePwd(intptr_t owner) {
  g_verify_owners.push_back(owner);
  return g_verify_answer;
}
// Takes the place of the change-password entry. It records the call, copying the provider text
// into a std::string, and always answers 0.
uint32_t FakePwdChangePassword(const char* provider, intptr_t owner, uint32_t a, uint32_t b) {
  g_change_calls.push_back({provider, owner, a, b});
  return 0;
}

// Turns a typed function pointer into the untyped pointer the fake library table holds, the form a
// looked-up entry has.
void* Entry(auto* function) { return reinterpret_cast<void*>(function); }

class PasswordTest : public ::testing::Test {
 protected:
  // The platform is set to the older family because that is the only path that reads the registry
  // and loads libraries. The fake cursor at {300, 400} differs from StartCursorPos {1, 2}, so a
  // test can tell whether VerifyPassword measured the cursor again.
  void SetUp() override {
    hive_ = NewUserHive();  // the test's own, in dir_
    SetHive(hive_.get());
    g_verify_answer = 0;
    g_verify_owners.clear();
    g_change_calls.clear();
    fake_->platform_id = kPlatformWin32Windows;
    fake_->system_directory = kSysDir;
    fake_->cursor = {300, 400};
    fake_->foreground = 77;
    StartCursorPos = {1, 2};
    ParentWindow = 0;
  }
  // The hive is detached before it is freed, so no later call can reach a destroyed hive.
  void TearDown() override {
    SetHive(nullptr);
    hive_.reset();
  }

  // Writes the switch with any type and data, which lets a test plant a wrongly typed value. The
  // int32 overload stores it as a REG_DWORD.
  void SetUsePassword(const RegValue& value) {
    ASSERT_TRUE(hive_->CreateKey("Control Panel\\desktop"));
    ASSERT_TRUE(hive_->SetValue("Control Panel\\desktop", "ScreenSaveUsePassword", value));
  }
  void SetUsePassword(int32_t on) {
    SetUsePassword(RegValue{REG_DWORD, DwordBytes(static_cast<uint32_t>(on))});
  }
  // Puts the verify entry in PASSWORD.CPL under the fake system folder, the path the password
  // check loads.
  void ProvideVerifier() {
    fake_->libraries[kSysDir + "PASSWORD.CPL"]["VerifyScreenSavePwd"] =
        Entry(FakeVerifyScreenSavePwd);
  }
  bool LogHas(const std::string& line) {
    return std::ranges::find(fake_->log, line) != fake_->log.end();
  }

  ScopedFakeSystem fake_;
  test_support::TempConfigHome dir_{"brelinde-password"};
  std::unique_ptr<Hive> hive_;
};

// Only the NT platform id gives true. Any other id, and a failed query (nullopt), both give false.
TEST_F(PasswordTest, IsWinNTAnswersOnlyForPlatformTwo) {
  const std::vector<std::pair<std::optional<uint32_t>, bool>> cases = {
      {kPlatformWin32NT, true}, {kPlatformWin32Windows, false}, {0u, false}, {std::nullopt, false}};
  for (const auto& [platform, nt] : cases) {
    fake_->platform_id = platform;
    EXPECT_EQ(IsWinNT(), nt) << (platform ? std::to_string(*platform) : "failed query");
  }
}

// A separator is added only when the folder lacks one, so "/sys" and "/sys/" give the same path.
TEST_F(PasswordTest, SystemLibraryPathAddsOneSeparator) {
  const std::string sep(1, kPathSeparator);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/sys", "/sys" + sep + "MPR.DLL"},
      {"/sys" + sep, "/sys" + sep + "MPR.DLL"},
      {"", "MPR.DLL"},  // a failed query loads the library by its bare name
  };
  for (const auto& [dir, want] : cases) {
    fake_->system_directory = dir;
    EXPECT_EQ(SystemLibraryPath("MPR.DLL"), want) << dir;
  }
}

// Even with the switch on and the verifier present, the NT family returns true without a single
// logged call and leaves the start position untouched.
TEST_F(PasswordTest, NTFamilyEndsAtOnceWithoutTouchingAnything) {
  fake_->platform_id = kPlatformWin32NT;
  SetUsePassword(1);
  ProvideVerifier();
  EXPECT_TRUE(VerifyPassword());
  // The message after << is only built when the check fails, and then the log is not empty, so
  // front() has an element to read.
  EXPECT_TRUE(fake_->log.empty()) << fake_->log.front();
  EXPECT_EQ(StartCursorPos, (TPoint{1, 2}));
}

// A missing key, a missing value and the value 0 all count as "no password". Each returns true
// without a dialog. Reading must neither create the key nor leave any registry accessor open.
TEST_F(PasswordTest, NoPasswordSetEndsWithoutDialogAndCreatesNoKey) {
  ProvideVerifier();
  // No key at all.
  EXPECT_TRUE(VerifyPassword());
  EXPECT_FALSE(hive_->FindKey("Control Panel\\desktop")) << "the key was created";
  // The key without the value.
  ASSERT_TRUE(hive_->CreateKey("Control Panel\\desktop"));
  EXPECT_TRUE(VerifyPassword());
  // The value 0.
  SetUsePassword(0);
  EXPECT_TRUE(VerifyPassword());
  EXPECT_TRUE(fake_->log.empty()) << fake_->log.front();
  EXPECT_TRUE(g_verify_owners.empty());
  EXPECT_EQ(StartCursorPos, (TPoint{1, 2}));
  EXPECT_EQ(TRegistry::OpenKeys(), 0);
}

// Only the lowest byte of the answer is judged: 256 (0x100) refuses, while 0x101 and -1
// (0xFFFFFFFF) allow ending. Every call shows the cursor, loads the library, frees it and hides
// the cursor again, in that order. The start position is then read from the cursor, so moving the
// mouse after the dialog does not end the show at once.
TEST_F(PasswordTest, AsksTheServiceAndTakesOnlyTheLowestByte) {
  SetUsePassword(1);
  ProvideVerifier();
  const std::vector<std::pair<int32_t, bool>> cases = {
      {1, true}, {0, false}, {256, false}, {0x101, true}, {-1, true}};
  for (const auto& [answer, may_end] : cases) {
    fake_->log.clear();
    StartCursorPos = {1, 2};
    g_verify_answer = answer;
    EXPECT_EQ(VerifyPassword(), may_end) << answer;
    const std::vector<std::string> want = {"ShowCursor true", "LoadLib " + kSysDir + "PASSWORD.CPL",
                                           "FreeLibrary", "ShowCursor false"};
    EXPECT_EQ(fake_->log, want);
    EXPECT_EQ(StartCursorPos, (TPoint{300, 400})) << "measured from the end of the dialog";
  }
  // Each "ShowCursor true" was matched by a "ShowCursor false", so the fake's show count is back
  // at zero.
  EXPECT_EQ(fake_->cursor_count, 0);
  // ParentWindow is 0 in these tests, so all five calls were owned by the foreground window 77.
  EXPECT_EQ(g_verify_owners, std::vector<intptr_t>(5, 77)) << "owned by the foreground window";
}

// When nothing could be loaded there is nothing to free, so no FreeLibrary is logged. The cursor
// is still shown and hidden, and the position is still measured again.
TEST_F(PasswordTest, MissingLibraryOrEntryLetsTheShowEnd) {
  SetUsePassword(1);
  // No library: shown and hidden, position reset, answer true.
  EXPECT_TRUE(VerifyPassword());
  EXPECT_EQ(fake_->log,
            (std::vector<std::string>{"ShowCursor true", "LoadLib " + kSysDir + "PASSWORD.CPL",
                                      "ShowCursor false"}));
  EXPECT_EQ(StartCursorPos, (TPoint{300, 400}));
  // A library without the entry: nothing is called, the library is freed, answer true.
  fake_->log.clear();
  // Reading through operator[] creates an empty entry table: the library loads, but it has no
  // entry to find.
  fake_->libraries[kSysDir + "PASSWORD.CPL"];
  StartCursorPos = {1, 2};
  EXPECT_TRUE(VerifyPassword());
  EXPECT_EQ(fake_->log,
            (std::vector<std::string>{"ShowCursor true", "LoadLib " + kSysDir + "PASSWORD.CPL",
                                      "FreeLibrary", "ShowCursor false"}));
  EXPECT_EQ(StartCursorPos, (TPoint{300, 400}));
  EXPECT_TRUE(g_verify_owners.empty());
}

// A REG_SZ switch must throw ERegistryException before any cursor or library step. OpenKeys being
// 0 shows the registry accessor was closed on the throwing path as well.
TEST_F(PasswordTest, SwitchOfTheWrongTypeRaisesTheReadErrorAndTouchesNothing) {
  SetUsePassword(RegValue{REG_SZ, std::string("1\0", 2)});
  ProvideVerifier();
  try {
    VerifyPassword();
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(std::string(e.what()), "Ungültiger Datentyp für 'ScreenSaveUsePassword'");
  }
  EXPECT_TRUE(fake_->log.empty());
  EXPECT_EQ(StartCursorPos, (TPoint{1, 2}));
  EXPECT_EQ(TRegistry::OpenKeys(), 0) << "the accessor was not released";
}

// Unlike the check, changing the password logs no cursor calls, only the library load and free.
// Each call passes "SCRSAVE", the ParentWindow handle as owner, and two zeros.
TEST_F(PasswordTest, ChangePasswordCallsTheServiceOnceWithTheOwner) {
  ParentWindow = 1234;
  // Without the library: nothing shown.
  ChangePassword();
  EXPECT_EQ(fake_->log, (std::vector<std::string>{"LoadLib " + kSysDir + "MPR.DLL"}));
  // The library without the entry: freed, nothing called.
  fake_->log.clear();
  fake_->libraries[kSysDir + "MPR.DLL"];
  ChangePassword();
  EXPECT_EQ(fake_->log,
            (std::vector<std::string>{"LoadLib " + kSysDir + "MPR.DLL", "FreeLibrary"}));
  EXPECT_TRUE(g_change_calls.empty());
  // With the entry.
  fake_->libraries[kSysDir + "MPR.DLL"]["PwdChangePasswordA"] = Entry(FakePwdChangePassword);
  ChangePassword();
  ParentWindow = 0;
  ChangePassword();
  ParentWindow = -2;
  ChangePassword();
  ASSERT_EQ(g_change_calls.size(), 3u);
  EXPECT_EQ(g_change_calls[0].provider, "SCRSAVE");
  EXPECT_EQ(g_change_calls[0].owner, 1234);
  EXPECT_EQ(g_change_calls[0].a, 0u);
  EXPECT_EQ(g_change_calls[0].b, 0u);
  EXPECT_EQ(g_change_calls[1].owner, 0) << "no window on the command line";
  // The owner field is intptr_t, so -2 survives with its sign instead of becoming a large unsigned
  // number.
  EXPECT_EQ(g_change_calls[2].owner, -2) << "the handle widened to the HWND's size with its sign";
}

}  // namespace
}  // namespace brelinde
