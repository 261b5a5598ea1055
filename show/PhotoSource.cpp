#include "show/PhotoSource.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <utility>

#include "pictures/Photo.h"
#include "pictures/PictureFolder.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace brelinde {
namespace {

// How often a folder that held nothing to show is walked again.
constexpr auto kEmptyFolderRetry = std::chrono::seconds(60);

uint32_t ClockSeed() {
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

PhotoSource::PhotoSource(std::string folder) : folder_(std::move(folder)), round_(ClockSeed()) {
  {
    const std::lock_guard lock(lock_);
    StartWalk(true);
  }
  worker_ = std::thread([this] { Work(); });
}

PhotoSource::~PhotoSource() {
  {
    const std::lock_guard lock(lock_);
    stop_ = true;
    stop_walk_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (walker_.joinable()) walker_.join();
  const std::lock_guard lock(lock_);
  if (photos_.empty()) return;
  std::vector<uint32_t> rank;
  PhotoCatalogue catalogue = SortedCatalogue(rank);
  AddRound(catalogue, rank);
  SavePhotoCatalogue(folder_, catalogue);
}

PhotoCatalogue PhotoSource::SortedCatalogue(std::vector<uint32_t>& rank) const {
  std::vector<size_t> order;
  order.reserve(photos_.size());
  for (size_t i = 0; i < photos_.size(); ++i) {
    if (i >= stale_.size() || !stale_[i]) order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return photos_[a] < photos_[b]; });
  rank.assign(photos_.size(), kNotCatalogued);
  PhotoCatalogue catalogue;
  catalogue.photos.reserve(photos_.bytes());
  for (size_t i = 0; i < order.size(); ++i) {
    rank[order[i]] = static_cast<uint32_t>(i);
    catalogue.photos.append(photos_[order[i]]).push_back('\0');
  }
  return catalogue;
}

void PhotoSource::AddRound(PhotoCatalogue& catalogue, const std::vector<uint32_t>& rank) const {
  for (const size_t photo : round_.ToCome()) {
    if (rank[photo] != kNotCatalogued) catalogue.to_come.push_back(rank[photo]);
  }
  // The photo made ready but never shown comes first next time.
  if (ready_photo_ && rank[*ready_photo_] != kNotCatalogued)
    catalogue.to_come.push_back(rank[*ready_photo_]);
}

void PhotoSource::StartWalk(bool load_stored) {
  ++generation_;
  walking_ = true;
  walk_failed_ = false;
  const uint64_t generation = generation_;
  // The walk before has been told to stop and is joined here, outside any decode, and before
  // what it may still be reading goes.
  if (walker_.joinable()) {
    stop_walk_ = true;
    lock_.unlock();
    walker_.join();
    lock_.lock();
  }
  photos_.clear();
  catalogued_ = 0;
  walked_.clear();
  stale_.clear();
  round_.Clear();
  stop_walk_ = false;
  walker_ = std::thread([this, generation, load_stored] { Walk(generation, load_stored); });
}

void PhotoSource::LoadStored(uint64_t generation) {
  // Here and not on the show's thread: the blank page does not wait for a large catalogue.
  std::optional<PhotoCatalogue> stored = LoadPhotoCatalogue(folder_);
  if (!stored || stop_walk_) return;
  // The stored block becomes the list itself: a large catalogue is never held twice.
  PathList photos(std::move(stored->photos));
  std::vector<size_t> to_come(stored->to_come.begin(), stored->to_come.end());
  stored.reset();
  {
    const std::lock_guard lock(lock_);
    if (generation != generation_) return;
    // The round goes on where the last show left it, while the walk checks what is still there.
    photos_ = std::move(photos);
    catalogued_ = photos_.size();
    walked_.assign(catalogued_, false);
    round_.Restore(catalogued_, std::move(to_come));
  }
  changed_.notify_all();
}

void PhotoSource::Walk(uint64_t generation, bool load_stored) {
  if (load_stored) LoadStored(generation);
  const bool read = WalkPictureFolder(
      folder_,
      [&](const std::string& path) {
        {
          const std::lock_guard lock(lock_);
          if (generation != generation_) return;
          // The catalogued photos come first, sorted.
          const size_t at = photos_.LowerBound(path, catalogued_);
          if (at < catalogued_ && photos_[at] == path) {
            walked_[at] = true;
            return;
          }
          photos_.push_back(path);
          round_.Add(photos_.size() - 1);
        }
        changed_.notify_all();
      },
      stop_walk_);
  bool store = false;
  {
    const std::lock_guard lock(lock_);
    if (generation == generation_) {
      walking_ = false;
      walk_ended_ = std::chrono::steady_clock::now();
      walk_failed_ = !read;
      if (read && !stop_walk_) {
        // What the catalogue named and the walk did not find is gone: never drawn again.
        stale_.assign(photos_.size(), false);
        for (size_t i = 0; i < catalogued_; ++i) stale_[i] = !walked_[i];
        round_.DropAll(stale_);
        store = true;
      }
    }
  }
  changed_.notify_all();
  if (!store) return;
  // Sorted without the lock that the tick's Take() needs. The walk has ended, so only a new walk
  // changes the paths, and StartWalk waits for this thread before it does.
  std::vector<uint32_t> rank;
  PhotoCatalogue catalogue = SortedCatalogue(rank);
  {
    const std::lock_guard lock(lock_);
    if (generation != generation_) return;
    AddRound(catalogue, rank);
  }
  if (!catalogue.photos.empty()) SavePhotoCatalogue(folder_, catalogue);
}

void PhotoSource::Report(const std::string& line) { LogLine(line); }

void PhotoSource::Prepare(int width, int height) {
  {
    const std::lock_guard lock(lock_);
    if (ready_ || request_) return;
    request_ = {width, height};
  }
  changed_.notify_all();
}

PhotoSource::Status PhotoSource::Take(Photo& photo) {
  const std::lock_guard lock(lock_);
  if (ready_) {
    photo = std::move(*ready_);
    ready_.reset();
    ready_photo_.reset();
    return Status::kReady;
  }
  // Not before the worker has looked at the folder again for the last ask.
  return unusable_ && !request_ ? Status::kNone : Status::kPreparing;
}

void PhotoSource::Work() {
  std::unique_lock lock(lock_);
  while (!stop_) {
    changed_.wait(lock, [this] { return stop_ || request_.has_value(); });
    if (stop_) break;
    if (unusable_) {
      // Looked at again for every picture while the built-in ones stand in: a folder that is
      // back is walked at once, one that was empty now and then.
      const bool there = FolderIdentity(folder_).has_value();
      const bool retry =
          gone_ ? there
                : there && std::chrono::steady_clock::now() - walk_ended_ > kEmptyFolderRetry;
      if (!retry) {
        request_.reset();
        continue;
      }
      if (gone_) Report(Format(msg::kFolderBack, folder_));
      unusable_ = gone_ = false;
      StartWalk();
      continue;
    }
    const std::optional<size_t> next = round_.Next();
    if (!next) {
      if (walking_) {
        // Nothing found yet: wait for the walk's first find or its end.
        changed_.wait(lock, [this] { return stop_ || !walking_ || round_.Count() > 0; });
        continue;
      }
      gone_ = walk_failed_ || !FolderIdentity(folder_);
      if (gone_) {
        Report(Format(msg::kFolderUnusable, folder_));
      } else if (!empty_said_) {
        Report(Format(msg::kFolderEmpty, folder_));
        empty_said_ = true;
      }
      unusable_ = true;
      request_.reset();
      continue;
    }
    const std::string path(photos_[*next]);
    const auto [width, height] = *request_;
    const uint64_t generation = generation_;
    std::optional<Photo> made;
    std::string why;
    lock.unlock();
    try {
      DecodedImage image = DecodePhoto(path, width, height);
      made = Photo{EncodeJpeg(image), image.width, image.height};
    } catch (const std::exception& e) {
      why = e.what();
    }
    const bool folder_there = made || FolderIdentity(folder_).has_value();
    lock.lock();
    if (generation != generation_) continue;  // walked anew meanwhile: ask the new round
    if (made) {
      ready_ = std::move(made);
      ready_photo_ = *next;
      request_.reset();
    } else if (!folder_there) {
      // Gone (unplugged, unmounted): one line for the folder, none for each of its photos.
      Report(Format(msg::kFolderUnusable, folder_));
      unusable_ = gone_ = true;
      request_.reset();
    } else {
      round_.Drop(*next);
      if (reported_.insert(path).second) Report(Format(msg::kPictureNotShown, {path, why}));
    }
  }
}

}  // namespace brelinde
