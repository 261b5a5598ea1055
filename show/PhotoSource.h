// The photos of the user's picture folder for one show: a background walk that finds them and a
// worker that makes the next one ready ahead of its tick (see pictures/Photo.h), so the show's
// thread only writes the finished picture file. When the folder offers nothing to show (missing,
// unreadable, empty, gone in the middle of the show) the show stands in with its built-in pictures
// and the source looks again at every later picture: a folder that is back is walked anew. A
// folder that is there is walked again now and then, so photos added during a show join it.
//
// Nothing the show's thread calls here waits on the folder's files: a read blocked on a hung
// mount, a FIFO put where a photo was, or a decode that runs long hold up the worker alone, and
// the show's end waits for them only briefly (see ~PhotoSource).
#pragma once

#include <memory>
#include <string>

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
  // Stops the walk and the worker and stores the catalogue, waiting for them a moment at most:
  // what has not ended by then is left to itself (NoteAbandonedWork), the show ends all the same.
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
  // What the show's thread and the source's own threads share: kept alive by whichever of them
  // lives longest.
  class Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace brelinde
