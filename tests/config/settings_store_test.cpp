/*
 * Checks the settings store on a real user hive: the Effect value with its default and type
 * errors, saving the tab page and Effect, where the picture folder comes from, the run-only effect
 * taken from the environment, and the order of writes. Each fixture test runs in its own
 * TempConfigHome. HiveFile opens a second handle on the same hive, so a test can seed values
 * before a read or inspect them after a save. TRegistry::OpenKeys() returning 0 shows that the
 * store closed every key it opened, on both the success and the error paths. The last test swaps
 * in a RecordingHive through SetHive and clears it with SetHive(nullptr) when done.
 */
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

// A std::string copy of kSettingsKey, used for the hive calls and compared with what FindKey
// returns.
const std::string kKey(kSettingsKey);

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The user hive that the store under test uses: the test's own (see TempConfigHome).
  std::unique_ptr<Hive> HiveFile() { return NewUserHive(); }
  // Kept for the whole test, so both the store and HiveFile see this test's folder and nothing
  // from another test.
  test_support::TempConfigHome dir_{"brelinde-settings"};
};

TEST_F(SettingsStoreTest, AbsentKeyGivesTheFadeAndLeavesAnEmptyKey) {
  // With nothing stored the read yields 23 and does not throw, yet it leaves the key created and
  // empty, as the next two checks show.
  EXPECT_EQ(ReadStoredEffect(), 23);
  EXPECT_EQ(HiveFile()->FindKey(kKey), kKey);
  EXPECT_TRUE(HiveFile()->Values(kKey).empty());
  EXPECT_EQ(TRegistry::OpenKeys(), 0);
}

TEST_F(SettingsStoreTest, StoredEffectReachesTheReaderUnchanged) {
  // Zero, negatives and INT32_MIN are included, so the stored DWORD has to bring back all 32 bits
  // with the sign intact.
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
  // The error text depends on the content as well as the type: numeric text "23" gets the
  // data-type message, while "twenty" gets the fetch-data message.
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
    // The throwing path must also leave no key open.
    EXPECT_EQ(TRegistry::OpenKeys(), 0);
  }
}

TEST_F(SettingsStoreTest, SaveWritesThePageOnlyForTheFirstThreePages) {
  // A page in range writes ActiveTabSheet and then Effect, both as REG_DWORD.
  SaveStoredSettings(2, 7);  // Links
  EXPECT_EQ(HiveFile()->GetValue(kKey, "ActiveTabSheet"), (RegValue{REG_DWORD, "\2\0\0\0"s}));
  EXPECT_EQ(HiveFile()->GetValue(kKey, "Effect"), (RegValue{REG_DWORD, "\7\0\0\0"s}));
  SaveStoredSettings(std::nullopt, -1);  // Tips: the page number stays as it was
  EXPECT_EQ(HiveFile()->GetValue(kKey, "ActiveTabSheet"), (RegValue{REG_DWORD, "\2\0\0\0"s}));
  EXPECT_EQ(HiveFile()->GetValue(kKey, "Effect"), (RegValue{REG_DWORD, "\xff\xff\xff\xff"s}));
  for (int32_t page : {0, 4}) {
    // Pages 0 and 4 throw std::invalid_argument before anything is written, so Effect keeps the -1
    // saved earlier.
    EXPECT_THROW(SaveStoredSettings(page, 5), std::invalid_argument);
  }
  EXPECT_EQ(HiveFile()->GetValue(kKey, "Effect"), (RegValue{REG_DWORD, "\xff\xff\xff\xff"s}));
}

#ifndef _WIN32
// The SQLite file's own failure: its folder cannot be made.
TEST_F(SettingsStoreTest, KeyThatCannotBeMadeReadsTheDefaultAndFailsTheFirstWrite) {
  // The config folder is a file: no hive can be made there.
  const std::string blocked = dir_.Path() + "/blocked";
  // A plain file sits where the config folder would go.
  WriteWholeFile(blocked, std::string_view("x"));
  // Points the config home at that file, so the hive's folder cannot be made.
  const test_support::ScopedEnv config_home("XDG_CONFIG_HOME", blocked);
  // Captured to check that the failure names the blocked path.
  testing::internal::CaptureStderr();
  // Even when the hive cannot be made, the read falls back to the default instead of throwing.
  EXPECT_EQ(ReadStoredEffect(), 23);
  const struct {
    std::optional<int32_t> page;
    const char* error;
  } cases[] = {{1, "Fehler beim Setzen der Daten für 'ActiveTabSheet'"},
               {std::nullopt, "Fehler beim Setzen der Daten für 'Effect'"}};
  // The message names the first value the save tried: ActiveTabSheet when a page is given, Effect
  // when it is not.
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

TEST_F(SettingsStoreTest, PictureFolderFromTheRunTheStoreOrTheHost) {
  using test_support::ScopedEnv;
  // Fixed HOME and PICS make the expansion predictable: "~/${PICS}/x" becomes "/home/anna" + "/" +
  // "/srv/bilder" + "/x", and the doubled slash is kept.
  ScopedEnv home("HOME", "/home/anna"), pics("PICS", "/srv/bilder");
  ScopedEnv run_only(kRunOnlyFolderVariable, std::nullopt), host(kHostFolderVariable, std::nullopt);
  struct Case {
    const char* what;
    std::optional<RegValue> stored;
    const char* run_only;
    const char* host;
    std::optional<std::string> folder;
  };
  // Order of precedence: a non-empty run-only variable, then the stored value, then the host
  // variable. An empty run-only value counts as unset. REG_SZ is kept literally, only
  // REG_EXPAND_SZ is expanded, and empty text or a DWORD gives no folder.
  const Case cases[] = {
      {"nothing set: the built-in pictures", std::nullopt, nullptr, nullptr, std::nullopt},
      {"REG_SZ as it is", RegValue{REG_SZ, "~/$PICS\0"s}, nullptr, nullptr, "~/$PICS"},
#ifdef _WIN32
      {"REG_EXPAND_SZ expanded", RegValue{REG_EXPAND_SZ, "~/%PICS%\\x\0"s}, nullptr, nullptr,
       "~//srv/bilder\\x"},
#else
      {"REG_EXPAND_SZ expanded", RegValue{REG_EXPAND_SZ, "~/${PICS}/x\0"s}, nullptr, nullptr,
       "/home/anna//srv/bilder/x"},
#endif
      {"empty text: none", RegValue{REG_SZ, "\0"s}, nullptr, nullptr, std::nullopt},
      {"a number is no folder", RegValue{REG_DWORD, "\1\0\0\0"s}, nullptr, nullptr, std::nullopt},
      {"the run's folder first", RegValue{REG_SZ, "/stored\0"s}, "/run", "/host", "/run"},
      {"the stored one before the host's", RegValue{REG_SZ, "/stored\0"s}, "", "/host", "/stored"},
      {"the host's when none of ours", std::nullopt, nullptr, "/host", "/host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const auto hive = HiveFile();
      ASSERT_TRUE(hive->CreateKey(kKey));
      // Deleted first so that a case without a stored value does not see the previous case's
      // value.
      hive->DeleteValue(kKey, std::string(kPictureFolderValue));
      if (c.stored) {
        ASSERT_TRUE(hive->SetValue(kKey, std::string(kPictureFolderValue), *c.stored));
      }
    }
    c.run_only ? run_only.Set(c.run_only) : run_only.Unset();
    c.host ? host.Set(c.host) : host.Unset();
    EXPECT_EQ(ReadPictureFolder(), c.folder);
  }
}

// Only plain decimal digits with a value from 0 to 24 are accepted, and leading zeros are allowed.
// Signs, spaces, trailing text and overflow give nullopt plus a stderr line quoting the text.
// Unset or empty also give nullopt, but silently.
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
    // Stderr is non-empty exactly in the rejected cases.
    EXPECT_EQ(!err.empty(), c.named_on_stderr) << err;
    if (c.named_on_stderr) {
      EXPECT_NE(err.find("'" + *c.text + "'"), std::string::npos) << err;
    }
  }
}

TEST(SettingsStore, FailingWriteStopsBeforeTheNext) {
  test_support::RecordingHive hive;
  // Routes the store's reads and writes through the recording hive until the reset at the end.
  SetHive(&hive);
  hive.fail_writes = true;
  // ActiveTabSheet is written before Effect, and the first failed write throws before Effect is
  // tried.
  EXPECT_THROW(SaveStoredSettings(3, 12), ERegistryException);
  EXPECT_EQ(hive.writes, std::vector<std::string>{"ActiveTabSheet"});
  hive.fail_writes = false;
  hive.writes.clear();
  SaveStoredSettings(3, 12);
  EXPECT_EQ(hive.writes, (std::vector<std::string>{"ActiveTabSheet", "Effect"}));
  // The read goes through the same recording hive and returns the value just saved.
  EXPECT_EQ(ReadStoredEffect(), 12);
  SetHive(nullptr);
}

}  // namespace
}  // namespace brelinde
