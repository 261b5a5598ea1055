// The picture folders' catalogue on Windows, one file per folder root:
//   magic "BRLNDCAT", version (u32), sizes of root, photos and to_come (u32, u64, u32 count),
//   FNV-1a 64 of everything after the header (u64), then root, photos (paths each ended by a
//   NUL) and to_come (u32 each); numbers little-endian.
// A cache: a file that fails any check is not there, and the next save replaces it.
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/PhotoCatalogue.h"
#include "platform/win32/PhotoCatalogueFile.h"

namespace brelinde {
namespace {

constexpr std::string_view kMagic = "BRLNDCAT";
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 4 + 8;

uint64_t Fnv1a(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325u) {
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

void Put(std::string& out, uint64_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) out.push_back(static_cast<char>(value >> (8 * b) & 0xFF));
}

uint64_t Get(std::string_view in, size_t at, int bytes) {
  uint64_t value = 0;
  for (int b = bytes - 1; b >= 0; --b) value = value << 8 | static_cast<uint8_t>(in[at + b]);
  return value;
}

std::string LocalAppData() {
  // The variable first (a test points it elsewhere), else the shell's folder.
  char buffer[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", buffer, sizeof buffer);
  if (n > 0 && n < sizeof buffer) return std::string(buffer, n);
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
    return {};
  return buffer;
}

}  // namespace

std::string PhotoCatalogueFile(const std::string& root) {
  const std::string folder = LocalAppData();
  if (folder.empty()) return {};
  char name[40];
  std::snprintf(name, sizeof name, "\\Brelinde\\folder-%016llx.catalogue",
                static_cast<unsigned long long>(Fnv1a(root)));
  return folder + name;
}

std::optional<PhotoCatalogue> LoadPhotoCatalogue(const std::string& root) {
  const std::string path = PhotoCatalogueFile(root);
  if (path.empty() || !PathExists(path)) return std::nullopt;
  std::string file;
  try {
    file = ReadUserFile(path);
  } catch (const Exception&) {
    return std::nullopt;
  }
  const std::string_view data(file);
  if (data.size() < kHeaderSize || data.substr(0, 8) != kMagic || Get(data, 8, 4) != kVersion)
    return std::nullopt;
  const uint64_t root_size = Get(data, 12, 4), photos_size = Get(data, 16, 8);
  const uint64_t count = Get(data, 24, 4), checksum = Get(data, 28, 8);
  const std::string_view body = data.substr(kHeaderSize);
  // Each size within what is there before any sum: no count makes a read run past the end.
  if (root_size > body.size() || photos_size > body.size() - root_size ||
      count * 4 != body.size() - root_size - photos_size || Fnv1a(body) != checksum)
    return std::nullopt;
  // Another root of the same hash is not this one's.
  if (body.substr(0, root_size) != root) return std::nullopt;
  return CatalogueFromStored(body.substr(root_size, photos_size),
                             body.substr(root_size + photos_size));
}

bool SavePhotoCatalogue(const std::string& root, const PhotoCatalogue& catalogue) {
  const std::string path = PhotoCatalogueFile(root);
  if (path.empty() || !CreateFolders(path.substr(0, path.rfind('\\')), nullptr)) return false;
  const std::string body = root + catalogue.photos + StoredToCome(catalogue.to_come);
  std::string file(kMagic);
  Put(file, kVersion, 4);
  Put(file, root.size(), 4);
  Put(file, catalogue.photos.size(), 8);
  Put(file, catalogue.to_come.size(), 4);
  Put(file, Fnv1a(body), 8);
  file += body;
  try {
    ReplaceFileAtomically(path, file);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

}  // namespace brelinde
