// The photos of the user's picture folder for one show: a background walk that finds them and a
// worker that makes the next one ready ahead of its tick (see pictures/Photo.h), so the show's
// thread only writes the finished picture file. When the folder offers nothing to show (missing,
// unreadable, empty, gone in the middle of the show) the show stands in with its built-in pictures
// and the source looks again at every later picture: a folder that is back is walked anew.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/PhotoCatalogue.h"
#include "show/PathList.h"
#include "show/SlideOrder.h"

namespace brelinde {

class PhotoSource {
 public:
  struct Photo {
    std::string jpeg;  // the picture file's bytes
    int width = 0, height = 0;
  };
  enum class Status { kReady, kPreparing, kNone };

  // Starts from the folder's stored catalogue, if any, and walks folder at once.
  // The catalogue is loaded on the walk's thread, so the constructor does not wait for it.
  explicit PhotoSource(std::string folder);
  // Stops the walk and the worker (a decode under way is waited for) and stores the catalogue.
  ~PhotoSource();
  PhotoSource(const PhotoSource&) = delete;
  PhotoSource& operator=(const PhotoSource&) = delete;

  // Asks for the next photo, fitted into width x height; nothing new when one is ready or on its
  // way.
  void Prepare(int width, int height);
  // kReady with the photo made ready (taken out); kPreparing while one is being made or the
  // walk may still find one (also until the worker has looked at the folder again after an ask);
  // kNone when the folder has nothing to show now.
  Status Take(Photo& photo);

 private:
  // With load_stored, the folder's stored catalogue is loaded first, on the walk's thread.
  void Walk(uint64_t generation, bool load_stored);
  void LoadStored(uint64_t generation);
  void Work();
  void StartWalk(bool load_stored = false);  // with lock_ held
  void Report(const std::string& line);
  // The catalogue's paths: the photos found, less the stale ones, sorted; rank gets each photo's
  // number in it (kNotCatalogued for a stale one). With lock_ held, or from the walk's thread
  // once the walk has ended: nothing else changes the paths then.
  PhotoCatalogue SortedCatalogue(std::vector<uint32_t>& rank) const;
  // Where the round stands, in the numbers of rank; with lock_ held.
  void AddRound(PhotoCatalogue& catalogue, const std::vector<uint32_t>& rank) const;
  static constexpr auto kNotCatalogued = static_cast<uint32_t>(-1);

  const std::string folder_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stop_walk_{false};
  std::thread walker_;
  std::thread worker_;

  // Guarded by lock_.
  uint64_t generation_ = 0;  // of the walk whose finds count
  bool walking_ = false;
  bool walk_failed_ = false;
  bool unusable_ = false;  // logged; the built-in pictures stand in
  bool gone_ = false;      // unusable because the folder cannot be read (else: nothing in it)
  bool empty_said_ = false;
  std::chrono::steady_clock::time_point walk_ended_;
  PathList photos_;
  // The first catalogued_ photos came from the stored catalogue, sorted: the walk finds them there
  // (and marks them in walked_) instead of adding them again; those it does not find are stale.
  size_t catalogued_ = 0;
  std::vector<bool> walked_;
  std::vector<bool> stale_;
  PhotoRound round_;
  std::optional<std::pair<int, int>> request_;
  std::optional<Photo> ready_;
  std::optional<size_t> ready_photo_;  // its number
  std::set<std::string> reported_;     // one line per file per show
};

}  // namespace brelinde
