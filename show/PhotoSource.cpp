#include "show/PhotoSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "pictures/Photo.h"
#include "pictures/PictureFolder.h"
#include "platform/AbandonedWork.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PhotoCatalogue.h"
#include "show/PathList.h"
#include "show/SlideOrder.h"

namespace brelinde {
namespace {

using Clock = std::chrono::steady_clock;

// How often a folder that held nothing to show is walked again.
constexpr auto kEmptyFolderRetry = std::chrono::seconds(60);
// A folder that is there is walked again for the photos added since: no sooner than kRewalkAfter
// after the last walk ended, nor than kRewalkFactor times that walk's length, so that walking
// takes a small share of the time however large or slow (a network share) the folder is. A walk
// sees what a change watch would not: a share changed from another machine.
constexpr auto kRewalkAfter = std::chrono::seconds(10);
constexpr int kRewalkFactor = 50;
// How long the show's end waits for the walk, the worker and the catalogue's store.
constexpr auto kEndWait = std::chrono::milliseconds(250);
// The lines about single photos that one show writes at most; one more says the rest are not.
constexpr size_t kMaxPhotoLines = 200;

constexpr auto kNotCatalogued = PhotoRound::kGone;

uint32_t ClockSeed() { return static_cast<uint32_t>(Clock::now().time_since_epoch().count()); }

}  // namespace

class PhotoSource::Shared {
 public:
  explicit Shared(std::string folder) : folder_(std::move(folder)), round_(ClockSeed()) {}

  void Start(const std::shared_ptr<Shared>& self) {
    {
      const std::lock_guard lock(lock_);
      StartWalk(self, WalkKind::kFirst);
    }
    worker_running_ = true;
    std::thread([self] {
      self->Work(self);
      const std::lock_guard lock(self->lock_);
      self->worker_running_ = false;
      self->changed_.notify_all();
    }).detach();
  }

  void Prepare(int width, int height) {
    {
      const std::lock_guard lock(lock_);
      if (ready_ || request_) return;
      request_ = {width, height};
    }
    changed_.notify_all();
  }

  Status Take(Photo& photo) {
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

  bool Close(const std::shared_ptr<Shared>& self) {
    {
      const std::lock_guard lock(lock_);
      stop_ = true;
      stop_walk_ = true;
    }
    changed_.notify_all();
    // The store waits for the walk; on a thread of its own, so that neither can hold up the end.
    std::thread([self] {
      std::unique_lock lock(self->lock_);
      self->changed_.wait(lock, [&] { return !self->walker_running_; });
      const uint64_t generation = self->generation_;
      lock.unlock();
      self->Store(generation);
      lock.lock();
      self->stored_ = true;
      self->changed_.notify_all();
    }).detach();
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, kEndWait, [this] { return stored_ && !worker_running_; });
  }

 private:
  enum class WalkKind {
    kFirst,  // the stored catalogue, then the folder
    kAnew,   // the folder from scratch: it was gone
    kMore,   // the folder again, for what was added or removed since
  };

  // With lock_ held. The walk before has been told to stop and has ended before what it may still
  // be reading goes.
  void StartWalk(const std::shared_ptr<Shared>& self, WalkKind kind) {
    ++generation_;
    walking_ = true;
    walk_failed_ = false;
    const uint64_t generation = generation_;
    if (walker_running_) {
      stop_walk_ = true;
      std::unique_lock lock(lock_, std::adopt_lock);
      changed_.wait(lock, [this] { return !walker_running_; });
      lock.release();
      // The show ended meanwhile: no new walk to outlive it.
      if (stop_) {
        walking_ = false;
        return;
      }
    }
    if (kind != WalkKind::kMore) {
      photos_.clear();
      catalogued_ = 0;
      walked_.clear();
      stale_.clear();
      round_.Clear();
    }
    stop_walk_ = false;
    walker_running_ = true;
    std::thread([self, generation, kind] {
      self->Walk(generation, kind);
      const std::lock_guard lock(self->lock_);
      self->walker_running_ = false;
      self->changed_.notify_all();
    }).detach();
  }

  // The catalogue's paths: the photos found, less the stale ones, sorted; rank gets each photo's
  // number in it (kNotCatalogued for a stale one). With lock_ held, or from the walk's thread
  // once the walk has ended: nothing else changes the paths then.
  PhotoCatalogue SortedCatalogue(std::vector<uint32_t>& rank) const {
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

  // Where the round stands, in the numbers of rank; with lock_ held.
  void AddRound(PhotoCatalogue& catalogue, const std::vector<uint32_t>& rank) const {
    for (const size_t photo : round_.ToCome()) {
      if (rank[photo] != kNotCatalogued) catalogue.to_come.push_back(rank[photo]);
    }
    // The photo made ready but never shown comes first next time.
    if (ready_photo_ && rank[*ready_photo_] != kNotCatalogued)
      catalogue.to_come.push_back(rank[*ready_photo_]);
  }

  // Stores the catalogue of the walk of generation. Sorted without the lock that the tick's
  // Take() needs: no walk runs (this is the walk's own thread at its end, or the walk has ended),
  // so nothing changes the paths, and StartWalk waits for the walk's thread before it does.
  void Store(uint64_t generation) {
    std::vector<uint32_t> rank;
    PhotoCatalogue catalogue = SortedCatalogue(rank);
    {
      const std::lock_guard lock(lock_);
      if (generation != generation_) return;
      AddRound(catalogue, rank);
    }
    if (!catalogue.photos.empty()) SavePhotoCatalogue(folder_, catalogue);
  }

  // Here and not on the show's thread: the blank page does not wait for a large catalogue.
  void LoadStored(uint64_t generation) {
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

  // Before a walk for what was added: the photos known so far, sorted, become the list the walk
  // looks its finds up in, as it does with a stored catalogue. The round goes on renumbered.
  void SortKnown(uint64_t generation) {
    std::vector<uint32_t> rank;
    PathList photos(SortedCatalogue(rank).photos);
    const std::lock_guard lock(lock_);
    if (generation != generation_) return;
    photos_ = std::move(photos);
    round_.Renumber(rank);
    if (ready_photo_) {
      const uint32_t number = rank[*ready_photo_];
      ready_photo_ = number == kNotCatalogued ? std::nullopt : std::optional<size_t>(number);
    }
    catalogued_ = photos_.size();
    walked_.assign(catalogued_, false);
    stale_.clear();
    ++layout_;
  }

  // The number of a photo among the sorted ones, once they were renumbered; with lock_ held.
  std::optional<size_t> Find(std::string_view path) const {
    const size_t at = photos_.LowerBound(path, catalogued_);
    if (at < catalogued_ && photos_[at] == path) return at;
    return std::nullopt;
  }

  void Walk(uint64_t generation, WalkKind kind) {
    if (kind == WalkKind::kFirst) LoadStored(generation);
    if (kind == WalkKind::kMore) SortKnown(generation);
    const Clock::time_point started = Clock::now();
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
        walk_ended_ = Clock::now();
        walk_took_ = walk_ended_ - started;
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
    if (store) Store(generation);
  }

  // One line per photo and show, kMaxPhotoLines in all; with lock_ held.
  void ReportPhoto(const std::string& path, const std::string& why) {
    if (reported_.size() > kMaxPhotoLines) return;  // the rest go untold, and unkept
    if (!reported_.insert(path).second) return;
    if (reported_.size() <= kMaxPhotoLines) {
      LogLine(Format(msg::kPictureNotShown, {path, why}));
    } else if (reported_.size() == kMaxPhotoLines + 1) {
      LogLine(msg::kMorePicturesNotShown);
    }
  }

  // With lock_ held (it is let go while the folder is looked at).
  bool FolderReadableNow(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    // A folder on a hung mount holds up this thread only, never the show's Take().
    const bool readable = FolderReadable(folder_);
    lock.lock();
    return readable;
  }

  bool WalkAgainDue() const {
    const auto wait = std::max<Clock::duration>(kRewalkAfter, walk_took_ * kRewalkFactor);
    return !walking_ && !walk_failed_ && Clock::now() - walk_ended_ >= wait;
  }

  void Work(const std::shared_ptr<Shared>& self) {
    std::unique_lock lock(lock_);
    while (!stop_) {
      changed_.wait(lock, [this] { return stop_ || request_.has_value(); });
      if (stop_) break;
      if (unusable_) {
        // Looked at again for every picture while the built-in ones stand in: a folder that can
        // be read again is walked at once, one that was empty now and then. One that stays
        // unreadable is said once, not at every picture.
        const bool gone = gone_;
        const bool there = FolderReadableNow(lock);
        if (stop_) break;
        const bool retry = gone ? there : there && Clock::now() - walk_ended_ > kEmptyFolderRetry;
        if (!retry) {
          request_.reset();
          continue;
        }
        if (gone) LogLine(Format(msg::kFolderBack, folder_));
        unusable_ = gone_ = false;
        StartWalk(self, WalkKind::kAnew);
        continue;
      }
      if (WalkAgainDue()) StartWalk(self, WalkKind::kMore);
      const std::optional<size_t> next = round_.Next();
      if (!next) {
        if (walking_) {
          // Nothing found yet: wait for the walk's first find or its end.
          changed_.wait(lock, [this] { return stop_ || !walking_ || round_.Count() > 0; });
          continue;
        }
        const bool failed = walk_failed_;
        gone_ = failed || !FolderReadableNow(lock);
        if (stop_) break;
        if (gone_) {
          LogLine(Format(msg::kFolderUnusable, folder_));
        } else if (!empty_said_) {
          LogLine(Format(msg::kFolderEmpty, folder_));
          empty_said_ = true;
        }
        unusable_ = true;
        request_.reset();
        continue;
      }
      const std::string path(photos_[*next]);
      const auto [width, height] = *request_;
      const uint64_t generation = generation_;
      const uint64_t layout = layout_;
      std::optional<Photo> made;
      std::string why;
      lock.unlock();
      try {
        DecodeBudget budget;
        budget.deadline = Clock::now() + kPhotoDecodeTime;
        budget.stop = &stop_;
        DecodedImage image = DecodePhoto(path, width, height, budget);
        made = Photo{EncodeJpeg(image), image.width, image.height};
      } catch (const std::exception& e) {
        why = e.what();
      }
      const bool folder_there = made || stop_ || FolderReadable(folder_);
      lock.lock();
      if (stop_) break;
      if (generation != generation_) continue;  // walked anew meanwhile: ask the new round
      // Renumbered meanwhile: the photo's number now, if it is still there.
      const std::optional<size_t> photo = layout == layout_ ? next : Find(path);
      if (made) {
        ready_ = std::move(made);
        ready_photo_ = photo;
        request_.reset();
      } else if (!folder_there) {
        // Gone (unplugged, unmounted): one line for the folder, none for each of its photos.
        LogLine(Format(msg::kFolderUnusable, folder_));
        unusable_ = gone_ = true;
        request_.reset();
      } else {
        if (photo) round_.Drop(*photo);
        ReportPhoto(path, why);
      }
    }
  }

  const std::string folder_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stop_walk_{false};

  // Guarded by lock_.
  bool walker_running_ = false;
  bool worker_running_ = false;
  bool stored_ = false;
  uint64_t generation_ = 0;  // of the walk whose finds count
  uint64_t layout_ = 0;      // counts the renumberings of the photos
  bool walking_ = false;
  bool walk_failed_ = false;
  bool unusable_ = false;  // logged; the built-in pictures stand in
  bool gone_ = false;      // unusable because the folder cannot be read (else: nothing in it)
  bool empty_said_ = false;
  Clock::time_point walk_ended_;
  Clock::duration walk_took_{};
  PathList photos_;
  // The first catalogued_ photos are sorted (from the stored catalogue, or the known ones before a
  // walk for more): the walk finds them there (and marks them in walked_) instead of adding them
  // again; those it does not find are stale.
  size_t catalogued_ = 0;
  std::vector<bool> walked_;
  std::vector<bool> stale_;
  PhotoRound round_;
  std::optional<std::pair<int, int>> request_;
  std::optional<Photo> ready_;
  std::optional<size_t> ready_photo_;  // its number
  std::set<std::string> reported_;     // one line per file per show
};

PhotoSource::PhotoSource(std::string folder)
    : shared_(std::make_shared<Shared>(std::move(folder))) {
  shared_->Start(shared_);
}

PhotoSource::~PhotoSource() {
  // A photo's read blocked on a hung mount, or a decode that cannot be stopped, is not waited
  // for: the process ends without it.
  if (!shared_->Close(shared_)) NoteAbandonedWork();
}

void PhotoSource::Prepare(int width, int height) { shared_->Prepare(width, height); }

PhotoSource::Status PhotoSource::Take(Photo& photo) { return shared_->Take(photo); }

}  // namespace brelinde
