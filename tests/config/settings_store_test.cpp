#include "config/SettingsStore.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/posix/SqliteHive.h"
#include "tests/support/RecordingHive.h"
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

using namespace std::string_literals;

const std::string kKey(kSettingsKey);

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The user hive that the store under test uses: the test's own (see TempConfigHome).
  std::unique_ptr<Hive> HiveFile() { return NewUserHive(); }
  test_support::TempConfigHome dir_{"brelinde-settings"};
};

TEST_F(SettingsStoreTest, AbsentKeyGivesTheFadeAndLeavesAnEmptyKey) {
  EXPECT_EQ(ReadStoredEffect(), 23);
  EXPECT_EQ(HiveFile()->FindKey(kKey), kKey);
  EXPECT_TRUE(HiveFile()->Values(kKey).empty());
  EXPECT_EQ(TRegistry::OpenKeys(), 0);
}

TEST_F(SettingsStoreTest, StoredEffectReachesTheReaderUnchanged) {
  for (int32_t effect : {24, 0, -1, 25, 23, INT32_MIN}) {
    SCOPED_TRACE(effect);
    SaveStoredSettings(std::nullopt, effect);
    EXPECT_EQ(ReadStoredEffect(), effect);
  }
}

TEST_F(SettingsStoreTest, EffectOfAnotherTypeRaisesTheReadError) {
  struct Case {
    RegValue stored;
    std::string error;
  };
  const Case cases[] = {
      {{REG_SZ, "23\0"s}, "Ungültiger Datentyp für 'Effect'"},
      {{REG_SZ, "twenty\0"s}, "Fehler beim Holen der Daten für 'Effect'"},
      {{REG_BINARY, "\x17\0\0\0"s}, "Ungültiger Datentyp für 'Effect'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    {
      const auto hive = HiveFile();
      ASSERT_TRUE(hive->CreateKey(kKey));
      ASSERT_TRUE(hive->SetValue(kKey, "Effect", c.stored));
    }
    try {
      ReadStoredEffect();
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    EXPECT_EQ(TRegistry::OpenKeys(), 0);
  }
}

TEST_F(SettingsStoreTest, SaveWritesThePageOnlyForTheFirstThreePages) {
  SaveStoredSettings(2, 7);  // Links
  EXPECT_EQ(HiveFile()->GetValue(kKey, "ActiveTabSheet"), (RegValue{REG_DWORD, "\2\0\0\0"s}));
  EXPECT_EQ(HiveFile()->GetValue(kKey, "Effect"), (RegValue{REG_DWORD, "\7\0\0\0"s}));
  SaveStoredSettings(std::nullopt, -1);  // Tips: the page number stays as it was
  EXPECT_EQ(HiveFile()->GetValue(kKey, "ActiveTabSheet"), (RegValue{REG_DWORD, "\2\0\0\0"s}));
  EXPECT_EQ(HiveFile()->GetValue(kKey, "Effect"), (RegValue{REG_DWORD, "\xff\xff\xff\xff"s}));
  for (int32_t page : {0, 4}) {
    EXPECT_THROW(SaveStoredSettings(page, 5), std::invalid_argument);
  }
  EXPECT_EQ(HiveFile()->GetValue(kKey, "Effect"), (RegValue{REG_DWORD, "\xff\xff\xff\xff"s}));
}

#ifndef _WIN32
// The SQLite file's own failure: its folder cannot be made.
TEST_F(SettingsStoreTest, KeyThatCannotBeMadeReadsTheDefaultAndFailsTheFirstWrite) {
  // The config folder is a file: no hive can be made there.
  const std::string blocked = dir_.Path() + "/blocked";
  WriteWholeFile(blocked, std::string_view("x"));
  const test_support::ScopedEnv config_home("XDG_CONFIG_HOME", blocked);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadStoredEffect(), 23);
  const struct {
    std::optional<int32_t> page;
    const char* error;
  } cases[] = {{1, "Fehler beim Setzen der Daten für 'ActiveTabSheet'"},
               {std::nullopt, "Fehler beim Setzen der Daten für 'Effect'"}};
  for (const auto& c : cases) {
    try {
      SaveStoredSettings(c.page, 3);
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.what(), std::string(c.error));
    }
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find(blocked), std::string::npos);
  EXPECT_EQ(TRegistry::OpenKeys(), 0);
}
#endif

TEST(SettingsStore, RunOnlyEffectTakesOnlyAnIndexOfTheList) {
  const struct {
    std::optional<std::string> text;
    std::optional<int32_t> effect;
    bool named_on_stderr;
  } cases[] = {
      {std::nullopt, std::nullopt, false},
      {"", std::nullopt, false},
      {"0", 0, false},
      {"3", 3, false},
      {"24", 24, false},
      {"003", 3, false},
      {"25", std::nullopt, true},
      {"-1", std::nullopt, true},
      {"-0", std::nullopt, true},
      {"+3", std::nullopt, true},
      {" 3", std::nullopt, true},
      {"3x", std::nullopt, true},
      {"fade", std::nullopt, true},
      {"99999999999", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(unset)"));
    const test_support::ScopedEnv env(kRunOnlyEffectVariable, c.text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunOnlyEffect(), c.effect);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(!err.empty(), c.named_on_stderr) << err;
    if (c.named_on_stderr) {
      EXPECT_NE(err.find("'" + *c.text + "'"), std::string::npos) << err;
    }
  }
}

TEST(SettingsStore, FailingWriteStopsBeforeTheNext) {
  test_support::RecordingHive hive;
  SetHive(&hive);
  hive.fail_writes = true;
  EXPECT_THROW(SaveStoredSettings(3, 12), ERegistryException);
  EXPECT_EQ(hive.writes, std::vector<std::string>{"ActiveTabSheet"});
  hive.fail_writes = false;
  hive.writes.clear();
  SaveStoredSettings(3, 12);
  EXPECT_EQ(hive.writes, (std::vector<std::string>{"ActiveTabSheet", "Effect"}));
  EXPECT_EQ(ReadStoredEffect(), 12);
  SetHive(nullptr);
}

}  // namespace
}  // namespace brelinde
