#include "config/SettingsStore.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "pictures/PictureFolder.h"
#include "platform/Errors.h"
#include "platform/Registry.h"

namespace brelinde {

std::string ExpandStoredFolder(std::string_view text) {
  const char* home = std::getenv("HOME");
  return ExpandFolderPath(text, home ? home : "",
                          [](const char* variable) { return std::getenv(variable); });
}

bool FolderNeedsExpanding(std::string_view text) {
  return text.starts_with('~') || text.find('$') != std::string_view::npos;
}

std::string StoredPictureFolderText() {
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::optional<RegValue> value = reg.ReadValue(std::string(kPictureFolderValue));
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return {};
  return reg.ReadString(std::string(kPictureFolderValue));
}

void SavePictureFolder(const std::string& folder) {
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::string name(kPictureFolderValue);
  if (folder.empty()) {
    if (reg.ValueExists(name)) reg.WriteString(name, "");
    return;
  }
  std::string data = folder.substr(0, folder.find('\0'));
  data.push_back('\0');
  reg.WriteValue(name, {FolderNeedsExpanding(folder) ? REG_EXPAND_SZ : REG_SZ, std::move(data)});
}

int32_t ReadStoredEffect() {
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::string effect(kEffectValue);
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
    std::fprintf(stderr,
                 "brelinde: %s takes a number from 0 to %d, not '%s'; the stored transition is "
                 "used\n",
                 kRunOnlyEffectVariable, kCount - 1, text);
    return std::nullopt;
  }
  return effect;
}

std::optional<std::string> ReadPictureFolder() {
  const char* run_only = std::getenv(kRunOnlyFolderVariable);
  if (run_only && *run_only) return std::string(run_only);
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  const std::string name(kPictureFolderValue);
  if (const std::optional<RegValue> value = reg.ReadValue(name)) {
    if (value->type == REG_SZ || value->type == REG_EXPAND_SZ) {
      std::string folder = reg.ReadString(name);
      if (value->type == REG_EXPAND_SZ) folder = ExpandStoredFolder(folder);
      if (!folder.empty()) return folder;
    } else {
      std::fprintf(stderr, "brelinde: %s\n", Format(msg::kFolderNotText, name).c_str());
    }
  }
  const char* host = std::getenv(kHostFolderVariable);
  if (host && *host) return std::string(host);
  return std::nullopt;
}

void SaveStoredSettings(std::optional<int32_t> active_tab_sheet, int32_t effect) {
  if (active_tab_sheet && (*active_tab_sheet < 1 || *active_tab_sheet > 3)) {
    throw std::invalid_argument("ActiveTabSheet must be 1, 2 or 3, not " +
                                std::to_string(*active_tab_sheet));
  }
  TRegistry reg;
  reg.OpenKey(std::string(kSettingsKey), true);
  if (active_tab_sheet) reg.WriteInteger(std::string(kActiveTabSheetValue), *active_tab_sheet);
  reg.WriteInteger(std::string(kEffectValue), effect);
}

}  // namespace brelinde
