// The user hive on Windows: the registry's HKEY_CURRENT_USER through advapi32.
//
// Every call opens the key it needs for full access (KEY_ALL_ACCESS) and closes it before it
// returns, so no handle outlives the call. The values' bytes are the registry's own (strings as
// the ANSI functions give them, with their NUL); the type rules are TRegistry's, as on Linux.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/Registry.h"

namespace brelinde {

class RegistryHive final : public Hive {
 public:
  std::optional<std::string> FindKey(const std::string& key) override;
  std::optional<std::string> CreateKey(const std::string& key) override;
  std::optional<RegValue> GetValue(const std::string& key, const std::string& name) override;
  bool SetValue(const std::string& key, const std::string& name, const RegValue& value) override;
  // Through RegQueryValueExW and RegSetValueExW: strings converted between UTF-8 and UTF-16.
  std::optional<RegValue> GetTextValue(const std::string& key, const std::string& name) override;
  bool SetTextValue(const std::string& key, const std::string& name,
                    const RegValue& value) override;
  std::vector<std::string> SubKeyNames(const std::string& key) override;
  std::vector<std::pair<std::string, RegValue>> Values(const std::string& key) override;
  bool DeleteValue(const std::string& key, const std::string& name) override;
  bool DeleteKey(const std::string& key) override;
  std::string LastError() const override { return last_error_; }

 private:
  bool Failed(LONG code);  // records the system's text for code; always false
  // Runs set on key opened for writing; false, with the reason kept, where either fails.
  bool SetIn(const std::string& key, const std::function<LONG(HKEY)>& set);
  // The key's path in the spelling the registry keeps for each name.
  std::optional<std::string> StoredPath(const std::string& key);

  std::string last_error_;
};

}  // namespace brelinde
