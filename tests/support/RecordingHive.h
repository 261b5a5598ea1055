// An in-memory hive for tests of the settings' readers and writers: it records the name of every
// value written, in order, and its writes can be made to fail.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace brelinde::test_support {

// A hive whose writes can be made to fail, and which records what was asked of it.
class RecordingHive : public Hive {
 public:
  bool fail_writes = false;
  std::vector<std::string> writes;

  std::optional<std::string> FindKey(const std::string& key) override {
    return key.empty() || keys_.count(key) ? std::optional(key) : std::nullopt;
  }
  std::optional<std::string> CreateKey(const std::string& key) override {
    keys_.insert(key);
    return key;
  }
  std::optional<RegValue> GetValue(const std::string& key, const std::string& name) override {
    auto it = values_.find(key + "|" + name);
    return it == values_.end() ? std::nullopt : std::optional(it->second);
  }
  bool SetValue(const std::string& key, const std::string& name, const RegValue& value) override {
    writes.push_back(name);
    if (fail_writes) return false;
    values_[key + "|" + name] = value;
    return true;
  }
  std::vector<std::string> SubKeyNames(const std::string&) override { return {}; }
  std::vector<std::pair<std::string, RegValue>> Values(const std::string&) override { return {}; }
  bool DeleteValue(const std::string&, const std::string&) override { return false; }
  bool DeleteKey(const std::string&) override { return false; }
  std::string LastError() const override { return fail_writes ? "disk full" : ""; }

 private:
  std::set<std::string> keys_;
  std::map<std::string, RegValue> values_;
};

}  // namespace brelinde::test_support
