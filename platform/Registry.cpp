/*
 * Implements TRegistry over the installed Hive, or over a fresh user hive when none is installed.
 * OpenKey normalises a path and asks the hive to find or create it. The read and write methods
 * then act on that current key and raise ERegistryException on failure. A process-wide counter
 * rises on each successful open and falls when a current key is closed.
 */
#include "platform/Registry.h"

#include <atomic>

#include "platform/Errors.h"

namespace brelinde {
namespace {

// Not owned: an installed hive must outlive every accessor that points to it.
Hive* installed_hive = nullptr;
std::atomic<int> open_keys{0};
std::atomic<int> wait_limit_ms{kHiveBusyTimeoutMs};

[[noreturn]] void Throw(std::string_view text, const std::string& name) {
  throw ERegistryException(Format(text, name));
}

}  // namespace

std::optional<std::string> NormaliseKeyPath(std::string_view key) {
  if (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  // After one leading backslash is dropped, a second one or a doubled one inside marks an empty
  // name. "\Software\Kaltvor\" gives "Software\Kaltvor"; "\\a" gives nullopt.
  if (key.find("\\\\") != std::string_view::npos || (!key.empty() && key.front() == '\\')) {
    return std::nullopt;
  }
  return std::string(key);
}

std::string DwordBytes(uint32_t bits) {
  std::string data(4, '\0');
  // Least significant byte first: 0x01020304 becomes 04 03 02 01.
  for (size_t i = 0; i < 4; ++i) data[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  return data;
}

uint32_t DwordBits(std::string_view data) {
  uint32_t bits = 0;
  for (size_t i = 0; i < data.size() && i < 4; ++i) {
    bits |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return bits;
}

void SetHive(Hive* hive) { installed_hive = hive; }

void SetHiveWaitLimit(int ms) { wait_limit_ms = ms; }
int HiveWaitLimit() { return wait_limit_ms; }

TRegistry::TRegistry() {
  if (installed_hive) {
    // Nothing is owned here, so owned_ stays empty.
    hive_ = installed_hive;
  } else {
    // A connection of its own per accessor: nothing outlives the routine that made it.
    owned_ = NewUserHive();
    hive_ = owned_.get();
  }
}

TRegistry::TRegistry(Hive& hive) : hive_(&hive) {}

// Closing here keeps open_keys balanced when an accessor goes out of scope with a key still open.
TRegistry::~TRegistry() { CloseKey(); }

int TRegistry::OpenKeys() { return open_keys.load(); }

bool TRegistry::OpenKey(const std::string& key, bool can_create) {
  // A failed open leaves no key current; it never falls back to the previous key or the root.
  CloseKey();
  const std::optional<std::string> path = NormaliseKeyPath(key);
  if (!path) return false;
  std::optional<std::string> stored = can_create ? hive_->CreateKey(*path) : hive_->FindKey(*path);
  if (!stored) return false;
  current_ = std::move(stored);
  // Counted only after success, so a failed open never needs a matching decrement.
  ++open_keys;
  return true;
}

void TRegistry::CloseKey() {
  // The guard makes a repeated close, or a close with no key open, leave the counter alone.
  if (!current_) return;
  current_.reset();
  --open_keys;
}

bool TRegistry::ValueExists(const std::string& name) {
  return current_ && hive_->GetValue(*current_, name).has_value();
}

int32_t TRegistry::ReadInteger(const std::string& name) {
  const std::optional<RegValue> value = current_ ? hive_->GetValue(*current_, name) : std::nullopt;
  // As the registry answers a 4-byte buffer: missing or too long fails before the type is seen.
  if (!value || value->data.size() > 4) Throw(msg::kRegGetDataFailed, name);
  // The type is judged only after the size, so a 6-byte REG_SZ reports the data error and a 2-byte
  // REG_BINARY reports the type error.
  if (value->type != REG_DWORD) Throw(msg::kRegInvalidDataType, name);
  return static_cast<int32_t>(DwordBits(value->data));
}

std::string TRegistry::ReadString(const std::string& name) {
  const std::optional<RegValue> value = current_ ? hive_->GetValue(*current_, name) : std::nullopt;
  // A missing value reads as empty, unlike ReadInteger, which raises.
  if (!value) return std::string();
  if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) {
    Throw(msg::kRegInvalidDataType, name);
  }
  const size_t nul = value->data.find('\0');
  // With no NUL, find gives npos and the whole data is returned.
  return value->data.substr(0, nul);
}

void TRegistry::Write(const std::string& name, const RegValue& value) {
  // Having no current key is reported the same way as a failing hive write.
  if (!current_ || !hive_->SetValue(*current_, name, value)) Throw(msg::kRegSetDataFailed, name);
}

std::optional<RegValue> TRegistry::ReadValue(const std::string& name) {
  return current_ ? hive_->GetValue(*current_, name) : std::nullopt;
}

std::optional<RegValue> TRegistry::ReadTextValue(const std::string& name) {
  return current_ ? hive_->GetTextValue(*current_, name) : std::nullopt;
}

void TRegistry::WriteTextValue(const std::string& name, const RegValue& value) {
  if (!current_ || !hive_->SetTextValue(*current_, name, value))
    Throw(msg::kRegSetDataFailed, name);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  // The cast keeps the bit pattern, so -1 is stored as FF FF FF FF.
  Write(name, RegValue{REG_DWORD, DwordBytes(static_cast<uint32_t>(value))});
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // Text after an embedded NUL is dropped, then exactly one NUL is added, so "ab" is stored as the
  // 3 bytes "ab\0".
  std::string data = value.substr(0, value.find('\0'));
  data.push_back('\0');
  Write(name, RegValue{REG_SZ, std::move(data)});
}

}  // namespace brelinde
