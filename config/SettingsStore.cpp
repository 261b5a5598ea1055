/*
 * Reads and writes the show's settings under kSettingsKey: the picture folder, the transition
 * index and the dialog's last page. Each function opens its own TRegistry with creation, so it
 * depends on no order of calls and no shared state. For one run, environment variables take
 * precedence over stored values. A folder holding "~" or "$" ("%" on Windows) is stored as
 * REG_EXPAND_SZ and expanded only when the show reads it, while the dialog gets the raw text back.
 */
#include "config/SettingsStore.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "pictures/PictureFolder.h"
#include "platform/Environment.h"
#include "platform/Errors.h"
#include "platform/Log.h"
#include "platform/Registry.h"

namespace brelinde {

std::string ExpandStoredFolder(std::string_view text) {
#ifdef _WIN32
  return ExpandEnvironmentReferences(text);
#else
  // An unset HOME expands "~" to empty text; other names are looked up with getenv.
  const char* home = std::getenv("HOME");
  return ExpandFolderPath(text, home ? home : "",
                          [](const char* variable) { return std::getenv(variable); });
#endif
}

bool FolderNeedsExpanding(std::string_view text) {
#ifdef _WIN32
  return text.find('%') != std::string_view::npos;
#else
  return text.starts_with('~') || text.find('$') != std::string_view::npos;
#endif
}

std::string StoredPictureFolderText() {
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::optional<RegValue> value = reg.ReadTextValue(std::string(kPictureFolderValue));
  // Stored text carries its terminator, so the data is cut at the first NUL.
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return {};
  return value->data.substr(0, value->data.find('\0'));
}

void SavePictureFolder(const std::string& folder) {
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::string name(kPictureFolderValue);
  if (folder.empty()) {
    // An existing value is overwritten with a lone NUL, an empty REG_SZ, rather than deleted; with
    // no value stored the key stays untouched.
    if (reg.ValueExists(name)) reg.WriteTextValue(name, {REG_SZ, std::string(1, '\0')});
    return;
  }
  // Anything after an embedded NUL is dropped and one terminator added, e.g. "~/Pics" is stored as
  // "~/Pics\0" of type REG_EXPAND_SZ.
  std::string data = folder.substr(0, folder.find('\0'));
  data.push_back('\0');
  // Through the hive's text calls: a name in any script survives whatever the code page.
  reg.WriteTextValue(name,
                     {FolderNeedsExpanding(folder) ? REG_EXPAND_SZ : REG_SZ, std::move(data)});
}

int32_t ReadStoredEffect() {
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::string effect(kEffectValue);
  // The index is returned unchecked; callers deal with an out-of-range value.
  if (reg.ValueExists(effect)) return reg.ReadInteger(effect);
  return kDefaultEffect;
}

std::optional<int32_t> RunOnlyEffect() {
  const char* text = std::getenv(kRunOnlyEffectVariable);
  if (!text || !*text) return std::nullopt;
  const std::string_view digits(text);
  constexpr auto kCount = static_cast<int32_t>(kTransitionNames.size());
  int32_t effect = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), effect);
  // Digits only: from_chars takes a minus sign and stops quietly at trailing text.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' ||
      effect < 0 || effect >= kCount) {
    LogLine(std::string(kRunOnlyEffectVariable) + " takes a number from 0 to " +
            std::to_string(kCount - 1) + ", not '" + text + "'; the stored transition is used");
    return std::nullopt;
  }
  return effect;
}

std::optional<std::string> ReadPictureFolder() {
  std::optional<std::string> run_only = EnvironmentVariable(kRunOnlyFolderVariable);
  // An empty variable counts as unset, so the stored folder is read.
  if (run_only && !run_only->empty()) return run_only;
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::string name(kPictureFolderValue);
  if (const std::optional<RegValue> value = reg.ReadTextValue(name)) {
    if (value->type == REG_SZ || value->type == REG_EXPAND_SZ) {
      std::string folder = value->data.substr(0, value->data.find('\0'));
      if (value->type == REG_EXPAND_SZ) folder = ExpandStoredFolder(folder);
      // An expansion that comes out empty falls through to the host folder.
      if (!folder.empty()) return folder;
    } else {
      LogLine(Format(msg::kFolderNotText, name));
    }
  }
  const char* host = std::getenv(kHostFolderVariable);
  if (host && *host) return std::string(host);
  return std::nullopt;
}

void SaveStoredSettings(std::optional<int32_t> active_tab_sheet, int32_t effect) {
  // Checked before the key is opened, so a bad page writes nothing.
  if (active_tab_sheet && (*active_tab_sheet < 1 || *active_tab_sheet > 3)) {
    throw std::invalid_argument("ActiveTabSheet must be 1, 2 or 3, not " +
                                std::to_string(*active_tab_sheet));
  }
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  // Written before Effect, so if this write throws, Effect keeps its old value.
  if (active_tab_sheet) reg.WriteInteger(std::string(kActiveTabSheetValue), *active_tab_sheet);
  reg.WriteInteger(std::string(kEffectValue), effect);
}

}  // namespace brelinde
