/*
 * Implements the user hive over HKEY_CURRENT_USER with the ANSI registry calls, and with the wide
 * calls for text values. Each public method clears last_error_, opens the key it needs through a
 * Key holder that closes the handle on every return, and records the system's message through
 * Failed when a call fails. A missing key or value (ERROR_FILE_NOT_FOUND) counts as absent and
 * leaves no error text. FindKey and CreateKey end in StoredPath, which returns the path in the
 * spelling the registry keeps.
 */
#include "platform/win32/RegistryHive.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/Errors.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"

namespace brelinde {
namespace {

// An open key, closed on every path.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Hands the handle's address to the calls that fill it; StoredPath also swaps handles through
  // it, so a replaced handle is closed by the holder that receives it.
  HKEY* out() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

// An empty path passes a null subkey name, which opens HKEY_CURRENT_USER itself; StoredPath starts
// its walk this way.
LONG Open(const std::string& key, Key& out) {
  return RegOpenKeyExA(HKEY_CURRENT_USER, key.empty() ? nullptr : key.c_str(), 0, KEY_ALL_ACCESS,
                       out.out());
}

bool IsString(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

const BYTE* Bytes(const std::string& data) { return reinterpret_cast<const BYTE*>(data.data()); }

// Every subkey name of an open key, as the registry spells it; nullopt (with code) on failure.
std::optional<std::vector<std::string>> EnumKeys(HKEY key, LONG& code) {
  std::vector<std::string> names;
  char name[256];  // a key name has at most 255 characters
  for (DWORD i = 0;; ++i) {
    // Reset each round because the call overwrites it with the name's length without the NUL, so
    // emplace_back copies the name alone.
    DWORD length = sizeof name;
    code = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    // ERROR_NO_MORE_ITEMS ends the index walk normally; a key without subkeys gives an empty list.
    if (code == ERROR_NO_MORE_ITEMS) return names;
    if (code != ERROR_SUCCESS) return std::nullopt;
    names.emplace_back(name, length);
  }
}

}  // namespace

std::unique_ptr<Hive> NewUserHive() { return std::make_unique<RegistryHive>(); }

// Returning false lets callers write "rc == ERROR_SUCCESS || Failed(rc)".
bool RegistryHive::Failed(LONG code) {
  last_error_ = SystemErrorText(static_cast<DWORD>(code));
  return false;
}

// Walks key one backslash-separated name at a time: lists the current key's subkeys, takes the one
// EqualsNoCase matches, appends its stored spelling and opens that path as the next level. A name
// with no match gives nullopt without error text.
std::optional<std::string> RegistryHive::StoredPath(const std::string& key) {
  std::string stored;
  Key parent;
  if (LONG rc = Open("", parent); rc != ERROR_SUCCESS) {
    Failed(rc);
    return std::nullopt;
  }
  HKEY current = parent.get();
  Key child;
  size_t pos = 0;
  while (pos < key.size()) {
    size_t next = key.find('\\', pos);
    if (next == std::string::npos) next = key.size();
    const std::string_view name(key.data() + pos, next - pos);
    LONG rc = ERROR_SUCCESS;
    const auto names = EnumKeys(current, rc);
    if (!names) {
      Failed(rc);
      return std::nullopt;
    }
    const auto it = std::find_if(names->begin(), names->end(),
                                 [&](const std::string& n) { return EqualsNoCase(n, name); });
    if (it == names->end()) return std::nullopt;
    stored += (stored.empty() ? "" : "\\") + *it;
    Key opened;
    if (rc = Open(stored, opened); rc != ERROR_SUCCESS) {
      Failed(rc);
      return std::nullopt;
    }
    // The new handle moves into child and child's previous one into opened, which closes it at the
    // end of this round; current stays open while the next level is listed.
    std::swap(*child.out(), *opened.out());
    current = child.get();
    // On the last name next is key.size(), so pos passes the end and the walk stops.
    pos = next + 1;
  }
  return stored;
}

std::optional<std::string> RegistryHive::FindKey(const std::string& key) {
  last_error_.clear();
  if (key.empty()) return std::string();  // the root always exists
  Key k;
  // Opening first lets a missing key return nullopt without text before the slower walk.
  if (LONG rc = Open(key, k); rc != ERROR_SUCCESS) {
    if (rc != ERROR_FILE_NOT_FOUND) Failed(rc);
    return std::nullopt;
  }
  return StoredPath(key);
}

std::optional<std::string> RegistryHive::CreateKey(const std::string& key) {
  last_error_.clear();
  if (key.empty()) return std::string();
  Key k;
  // Makes each missing key along the path, or opens the key where it exists already.
  const LONG rc =
      RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, k.out(), nullptr);
  if (rc != ERROR_SUCCESS) {
    Failed(rc);
    return std::nullopt;
  }
  return StoredPath(key);
}

std::optional<RegValue> RegistryHive::GetValue(const std::string& key, const std::string& name) {
  last_error_.clear();
  Key k;
  if (LONG rc = Open(key, k); rc != ERROR_SUCCESS) {
    if (rc != ERROR_FILE_NOT_FOUND) Failed(rc);
    return std::nullopt;
  }
  RegValue value;
  DWORD size = 0;
  // Without a buffer this call only reports the size.
  LONG rc = RegQueryValueExA(k.get(), name.c_str(), nullptr, nullptr, nullptr, &size);
  // The size can grow between the two calls when another process writes meanwhile.
  for (int tries = 0; rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA; ++tries) {
    value.data.resize(size);
    DWORD type = REG_NONE;
    rc = RegQueryValueExA(k.get(), name.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(value.data.data()), &size);
    if (rc == ERROR_SUCCESS) {
      value.type = type;
      // size now holds the bytes written, which can be fewer than the buffer.
      value.data.resize(size);
      return value;
    }
    // At most eleven reads; then the last code is reported.
    if (tries == 10) break;
  }
  // A value that is not there is absent, not an error.
  if (rc != ERROR_FILE_NOT_FOUND) Failed(rc);
  return std::nullopt;
}

bool RegistryHive::SetIn(const std::string& key, const std::function<LONG(HKEY)>& set) {
  last_error_.clear();
  Key k;
  // A key deleted since it was opened takes no values; it is not made again here.
  if (LONG rc = Open(key, k); rc != ERROR_SUCCESS) {
    if (rc == ERROR_FILE_NOT_FOUND) {
      last_error_ = Format(msg::kHiveKeyGone, key);
      return false;
    }
    return Failed(rc);
  }
  const LONG rc = set(k.get());
  return rc == ERROR_SUCCESS || Failed(rc);
}

bool RegistryHive::SetValue(const std::string& key, const std::string& name,
                            const RegValue& value) {
  // The lambda holds name and value by reference; it runs inside SetIn, before this call returns.
  return SetIn(key, [&](HKEY k) {
    return RegSetValueExA(k, name.c_str(), 0, value.type, Bytes(value.data),
                          static_cast<DWORD>(value.data.size()));
  });
}

std::optional<RegValue> RegistryHive::GetTextValue(const std::string& key,
                                                   const std::string& name) {
  last_error_.clear();
  Key k;
  if (LONG rc = Open(key, k); rc != ERROR_SUCCESS) {
    if (rc != ERROR_FILE_NOT_FOUND) Failed(rc);
    return std::nullopt;
  }
  const std::wstring wide_name = Widen(name);
  std::string data;
  DWORD size = 0;
  LONG rc = RegQueryValueExW(k.get(), wide_name.c_str(), nullptr, nullptr, nullptr, &size);
  for (int tries = 0; rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA; ++tries) {
    data.resize(size);
    DWORD type = REG_NONE;
    rc = RegQueryValueExW(k.get(), wide_name.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc == ERROR_SUCCESS) {
      data.resize(size);
      // Types other than strings come back as the raw bytes.
      if (!IsString(type)) return RegValue{type, std::move(data)};
      // UTF-16 up to its first NUL (a hand-made value may lack it, or hold an odd byte).
      std::wstring text(size / sizeof(wchar_t), L'\0');
      // Copies whole UTF-16 units only: 7 bytes give 3 units, and the seventh byte is dropped.
      if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
      // find gives npos when no NUL is found, so min then keeps every unit.
      text.resize(std::min(text.size(), text.find(L'\0')));
      std::string utf8 = Narrow(text);
      // The UTF-8 text ends in a NUL, the form GetValue gives the ANSI strings.
      utf8.push_back('\0');
      return RegValue{type, std::move(utf8)};
    }
    if (tries == 10) break;
  }
  if (rc != ERROR_FILE_NOT_FOUND) Failed(rc);
  return std::nullopt;
}

bool RegistryHive::SetTextValue(const std::string& key, const std::string& name,
                                const RegValue& value) {
  // Types other than strings are written as their bytes.
  if (!IsString(value.type)) return SetValue(key, name, value);
  // Only the text before the first NUL is written; the data need not end in one.
  std::wstring text = Widen(std::string_view(value.data).substr(0, value.data.find('\0')));
  // The NUL is counted in the size passed, so the stored string ends in one.
  text.push_back(L'\0');
  return SetIn(key, [&](HKEY k) {
    return RegSetValueExW(k, Widen(name).c_str(), 0, value.type,
                          reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * sizeof(wchar_t)));
  });
}

std::vector<std::string> RegistryHive::SubKeyNames(const std::string& key) {
  last_error_.clear();
  Key k;
  if (LONG rc = Open(key, k); rc != ERROR_SUCCESS) {
    if (rc != ERROR_FILE_NOT_FOUND) Failed(rc);
    return {};
  }
  LONG rc = ERROR_SUCCESS;
  auto names = EnumKeys(k.get(), rc);
  if (!names) {
    Failed(rc);
    return {};
  }
  // Sorted with LessNoCase, so callers see that order whatever order the enumeration gives.
  std::sort(names->begin(), names->end(), LessNoCase);
  return *names;
}

std::vector<std::pair<std::string, RegValue>> RegistryHive::Values(const std::string& key) {
  last_error_.clear();
  std::vector<std::pair<std::string, RegValue>> values;
  Key k;
  if (LONG rc = Open(key, k); rc != ERROR_SUCCESS) {
    if (rc != ERROR_FILE_NOT_FOUND) Failed(rc);
    return values;
  }
  // The longest name and data size the buffers once; the name's length leaves out its NUL, hence
  // one more.
  DWORD longest_name = 0, longest_data = 0;
  if (LONG rc = RegQueryInfoKeyA(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &longest_name, &longest_data, nullptr, nullptr);
      rc != ERROR_SUCCESS) {
    Failed(rc);
    return values;
  }
  std::string name(longest_name + 1, '\0');
  std::string data(longest_data, '\0');
  for (DWORD i = 0;; ++i) {
    // Reset each round because the call overwrites both with the lengths it wrote.
    DWORD name_length = static_cast<DWORD>(name.size());
    DWORD data_length = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    const LONG rc = RegEnumValueA(k.get(), i, name.data(), &name_length, nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &data_length);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A failure ends the walk but keeps the values read so far; LastError gives the reason.
    if (rc != ERROR_SUCCESS) {
      Failed(rc);
      break;
    }
    values.emplace_back(name.substr(0, name_length), RegValue{type, data.substr(0, data_length)});
  }
  return values;
}

bool RegistryHive::DeleteValue(const std::string& key, const std::string& name) {
  last_error_.clear();
  Key k;
  if (LONG rc = Open(key, k); rc != ERROR_SUCCESS)
    return rc == ERROR_FILE_NOT_FOUND ? false : Failed(rc);
  const LONG rc = RegDeleteValueA(k.get(), name.c_str());
  if (rc == ERROR_FILE_NOT_FOUND) return false;  // nothing to delete
  return rc == ERROR_SUCCESS || Failed(rc);
}

bool RegistryHive::DeleteKey(const std::string& key) {
  last_error_.clear();
  if (key.empty()) {
    // The root itself is refused.
    last_error_ = msg::kHiveRootNotDeleted;
    return false;
  }
  // With a subkey named, the key goes with everything below it.
  const LONG rc = RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  // A missing key gives false without error text.
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  return rc == ERROR_SUCCESS || Failed(rc);
}

}  // namespace brelinde
