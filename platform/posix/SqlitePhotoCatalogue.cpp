// The picture folders' catalogue as one SQLite file, $XDG_CACHE_HOME/brelinde/folders.db:
//   folders(root BLOB PRIMARY KEY, photos BLOB, to_come BLOB)
// photos: the paths, each ended by a NUL; to_come: 32-bit little-endian numbers.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PhotoCatalogue.h"
#include "platform/posix/PosixSystem.h"

namespace brelinde {
namespace {

constexpr int kBusyWaitMs = 250;

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string CataloguePath() {
  const std::string cache = XdgBaseFolder("XDG_CACHE_HOME", "/.cache");
  return cache.empty() ? cache : cache + "/brelinde/folders.db";
}

Db Open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(db.get(), kBusyWaitMs);
  return db;
}

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return nullptr;
  return Statement(raw);
}

std::string_view Blob(sqlite3_stmt* s, int column) {
  const void* data = sqlite3_column_blob(s, column);
  const int size = sqlite3_column_bytes(s, column);
  return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size))
              : std::string_view();
}

Db OpenForWriting(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Db db = Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (db && sqlite3_exec(db.get(),
                           "CREATE TABLE IF NOT EXISTS folders(root BLOB PRIMARY KEY, "
                           "photos BLOB, to_come BLOB)",
                           nullptr, nullptr, nullptr) == SQLITE_OK) {
      return db;
    }
    db.reset();
    // Not our database (damaged, or something else at the name): a cache, so made anew.
    if (attempt == 0) ::unlink(path.c_str());
  }
  return nullptr;
}

}  // namespace

std::optional<PhotoCatalogue> LoadPhotoCatalogue(const std::string& root) {
  const std::string path = CataloguePath();
  if (path.empty() || !PathExists(path)) return std::nullopt;
  // SQLite would read a FIFO put at the name, and wait on it for ever.
  if (!IsPlainFile(path)) {
    LogLine(Format(msg::kCatalogueNotAFile, path));
    return std::nullopt;
  }
  const Db db = Open(path, SQLITE_OPEN_READONLY);
  if (!db) return std::nullopt;
  const Statement select = Prepare(db.get(), "SELECT photos, to_come FROM folders WHERE root = ?1");
  if (!select) return std::nullopt;
  sqlite3_bind_blob(select.get(), 1, root.data(), static_cast<int>(root.size()), SQLITE_STATIC);
  if (sqlite3_step(select.get()) != SQLITE_ROW) return std::nullopt;
  return CatalogueFromStored(Blob(select.get(), 0), Blob(select.get(), 1));
}

bool SavePhotoCatalogue(const std::string& root, const PhotoCatalogue& catalogue) {
  const std::string path = CataloguePath();
  if (path.empty() || !CreateFolders(path.substr(0, path.rfind('/')), nullptr)) return false;
  // Anything but our file at the name (a FIFO, a device) goes: the catalogue is only a cache.
  if (PathExists(path) && !IsPlainFile(path) && ::unlink(path.c_str()) != 0) return false;
  const Db db = OpenForWriting(path);
  if (!db) return false;
  const std::string& photos = catalogue.photos;
  const std::string to_come = StoredToCome(catalogue.to_come);
  const Statement insert = Prepare(
      db.get(), "INSERT OR REPLACE INTO folders(root, photos, to_come) VALUES (?1, ?2, ?3)");
  if (!insert) return false;
  sqlite3_bind_blob(insert.get(), 1, root.data(), static_cast<int>(root.size()), SQLITE_STATIC);
  sqlite3_bind_blob64(insert.get(), 2, photos.data(), photos.size(), SQLITE_STATIC);
  sqlite3_bind_blob64(insert.get(), 3, to_come.data(), to_come.size(), SQLITE_STATIC);
  return sqlite3_step(insert.get()) == SQLITE_DONE;
}

}  // namespace brelinde
