#include "show/PhotoSource.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pictures/JpegDecode.h"
#include "pictures/Photo.h"
#include "platform/AbandonedWork.h"
#include "platform/Errors.h"
#include "platform/PhotoCatalogue.h"
#include "show/PathList.h"
#include "tests/support/JpegEncode.h"
#ifndef _WIN32
#include "tests/support/PlainUser.h"
#endif
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

using Status = PhotoSource::Status;
using test_support::TempFolder;

// A w x h JPEG of one grey level, so each photo is known by its level.
std::string GreyJpeg(int w, int h, uint8_t level) {
  const std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3), level);
  return test_support::EncodeJpeg(rgb.data(), w, h, static_cast<size_t>(w) * 3);
}

int LevelOf(const PhotoSource::Photo& photo) {
  const DecodedImage image = DecodeJpeg(
      std::as_bytes(std::span(photo.jpeg.data(), photo.jpeg.size())), PixelFormat::RGB24);
  return image.pixels.at(0);
}

// Every source keeps its catalogue in a cache folder of the test's own.
class PhotoSourceTest : public ::testing::Test {
 protected:
  TempFolder cache_{"brelinde-cache"};
#ifdef _WIN32
  test_support::ScopedEnv env_{"LOCALAPPDATA", cache_.Path()};
#else
  test_support::ScopedEnv env_{"XDG_CACHE_HOME", cache_.Path()};
#endif
};

// How often what stands in text.
size_t Occurrences(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the show's ticks would see: asks, then polls as ticks do until the answer is settled.
Status Next(PhotoSource& source, PhotoSource::Photo& photo) {
  source.Prepare(100, 100);
  for (int i = 0; i < 500; ++i) {
    const Status status = source.Take(photo);
    if (status != Status::kPreparing) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Status::kPreparing;
}

TEST_F(PhotoSourceTest, ShowsEveryGoodPhotoOnceARoundAndSkipsTheBadOnes) {
  TempFolder dir;
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("a.jpg", GreyJpeg(400, 300, 40));
  dir.Write("sub/b.jpeg", GreyJpeg(30, 20, 120));
  dir.Write("c.JPG", GreyJpeg(20, 30, 200));
  dir.Write("empty.jpg", "");
  dir.Write("text.jpg", "kein Bild");
  dir.Write("no-decoder.png", "\x89PNG");
  PhotoSource source(dir.Path());
  for (int round = 0; round < 2; ++round) {
    std::multiset<int> levels;
    for (int i = 0; i < 3; ++i) {
      PhotoSource::Photo photo;
      ASSERT_EQ(Next(source, photo), Status::kReady);
      levels.insert((LevelOf(photo) + 20) / 40 * 40);
      EXPECT_LE(photo.width, 100);
      EXPECT_LE(photo.height, 100);
      if (photo.width == 100) {
        EXPECT_EQ(photo.height, 75);
      }
    }
    EXPECT_EQ(levels, (std::multiset<int>{40, 120, 200}));
  }
}

TEST_F(PhotoSourceTest, AFolderWithNothingToShowGivesWayToTheBuiltInPictures) {
  TempFolder dir;
  dir.Write("bad.jpg", "x");
  dir.Write("notes.txt", "x");
  for (const std::string& folder : {dir.File("missing"), dir.Path(), dir.File("bad.jpg")}) {
    PhotoSource source(folder);
    PhotoSource::Photo photo;
    EXPECT_EQ(Next(source, photo), Status::kNone) << folder;
  }
}

TEST_F(PhotoSourceTest, AFolderThatGoesAndComesBack) {
  TempFolder dir;
  const std::string folder = dir.File("photos");
  std::filesystem::create_directory(folder);
  const std::string photo_file = folder + "/a.jpg";
  const std::string bytes = GreyJpeg(10, 10, 80);
  WriteWholeFile(photo_file, bytes);
  PhotoSource source(folder);
  PhotoSource::Photo photo;
  ASSERT_EQ(Next(source, photo), Status::kReady);
  source.Prepare(100, 100);  // the next one is made while the first shows
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::filesystem::remove_all(folder);
  ASSERT_EQ(Next(source, photo), Status::kReady);  // made before the folder went
  EXPECT_EQ(Next(source, photo), Status::kNone);
  EXPECT_EQ(Next(source, photo), Status::kNone);
  std::filesystem::create_directory(folder);
  WriteWholeFile(folder + "/b.jpg", GreyJpeg(10, 10, 160));
  ASSERT_EQ(Next(source, photo), Status::kReady);
  EXPECT_NEAR(LevelOf(photo), 160, 4);
}

TEST_F(PhotoSourceTest, TheNextShowGoesOnWithThePhotosNotYetReached) {
  TempFolder dir;
  for (int i = 0; i < 8; ++i) dir.Write(std::to_string(i) + ".jpg", GreyJpeg(8, 8, 20 + 25 * i));
  auto level = [](const PhotoSource::Photo& photo) { return (LevelOf(photo) - 20 + 12) / 25; };
  std::set<int> shown;
  {
    PhotoSource source(dir.Path());
    PhotoSource::Photo photo;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(Next(source, photo), Status::kReady);
      shown.insert(level(photo));
    }
  }
  // Between the shows one photo not yet shown goes away.
  int removed = 0;
  while (shown.count(removed)) ++removed;
  std::filesystem::remove(dir.File(std::to_string(removed) + ".jpg"));
  PhotoSource source(dir.Path());
  std::set<int> rest;
  PhotoSource::Photo photo;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Next(source, photo), Status::kReady);
    rest.insert(level(photo));
  }
  for (int n : rest) EXPECT_FALSE(shown.count(n)) << n << " came again before the round ended";
  EXPECT_FALSE(rest.count(removed));
  EXPECT_EQ(rest.size(), 4u);
}

// A decode that never comes back (a read on a hung mount, a decoder that cannot be stopped) does
// not hold up the show's end: the source is left to it, and the process told so.
TEST_F(PhotoSourceTest, TheEndDoesNotWaitForAPhotoThatNeverComes) {
  TempFolder dir;
  dir.Write("hangs.png", "\x89PNG");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> decoding{false};
  SetPhotoDecoder([&, released](std::string_view, const std::string&, int, int) -> DecodedImage {
    decoding = true;
    released.wait();
    throw EInOutError("released");
  });
  {
    PhotoSource source(dir.Path());
    source.Prepare(100, 100);
    for (int i = 0; i < 500 && !decoding; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(decoding);
  }
  // The source has gone while its decode still waits.
  EXPECT_TRUE(WorkAbandoned());
  release.set_value();
  SetPhotoDecoder(nullptr);
}

// A folder of thousands of files that are no photos: a line for each of the first ones, then one
// that says the rest go untold.
TEST_F(PhotoSourceTest, ThePhotoLinesOfAShowAreBounded) {
  TempFolder dir;
  for (int i = 0; i < 250; ++i) dir.Write("empty" + std::to_string(i) + ".jpg", "");
  dir.Write("good.jpg", GreyJpeg(8, 8, 100));
  testing::internal::CaptureStderr();
  {
    PhotoSource source(dir.Path());
    PhotoSource::Photo photo;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Next(source, photo), Status::kReady);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Occurrences(said, "wird nicht angezeigt"), 200u);
  EXPECT_EQ(Occurrences(said, msg::kMorePicturesNotShown), 1u);
}

// Photos added while a show runs join it, and one removed goes: the folder is walked again.
TEST_F(PhotoSourceTest, APhotoAddedDuringTheShowJoinsIt) {
  TempFolder dir;
  dir.Write("a.jpg", GreyJpeg(8, 8, 40));
  dir.Write("b.jpg", GreyJpeg(8, 8, 120));
  PhotoSource source(dir.Path());
  PhotoSource::Photo photo;
  ASSERT_EQ(Next(source, photo), Status::kReady);
  std::filesystem::remove(dir.File("a.jpg"));
  dir.Write("c.jpg", GreyJpeg(8, 8, 200));
  bool joined = false;
  // The walk comes again some ten seconds after the last one.
  for (int i = 0; i < 400 && !joined; ++i) {
    ASSERT_EQ(Next(source, photo), Status::kReady);
    joined = LevelOf(photo) > 160;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(joined);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Next(source, photo), Status::kReady);
    EXPECT_GT(LevelOf(photo), 80) << "the removed photo came again";
  }
}

// The paths as the catalogue stores them, and as the walk adds them; a block whose last name
// lost its NUL still gives every name.
TEST(PathListTest, NamesFromTheStoredBlockAndFromTheWalk) {
  for (const std::string& block : {std::string("/a\0/b c\0", 8), std::string("/a\0/b c", 7)}) {
    PathList paths(block);
    paths.push_back("/d");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], "/a");
    EXPECT_EQ(paths[1], "/b c");
    EXPECT_EQ(paths[2], "/d");
  }
  PathList empty{std::string()};
  EXPECT_TRUE(empty.empty());
}

#ifndef _WIN32
// The SQLite file's own damage (the Windows file's: tests/win32/photo_folder_test.cpp); a FIFO at
// its name would be read for ever.
// A folder the user may not read (mode 000): said once, not again at every picture, and not walked
// again until it can be read.
TEST_F(PhotoSourceTest, AFolderNobodyMayReadIsSaidOnce) {
  TempFolder dir;
  const std::string folder = dir.File("locked");
  std::filesystem::create_directory(folder);
  WriteWholeFile(folder + "/a.jpg", GreyJpeg(8, 8, 100));
  ::chmod(folder.c_str(), 0);
  const test_support::PlainUserRun run = test_support::AsPlainUser(
      [&] {
        testing::internal::CaptureStderr();
        std::string statuses;
        {
          PhotoSource source(folder);
          PhotoSource::Photo photo;
          for (int i = 0; i < 5; ++i) statuses += Next(source, photo) == Status::kNone ? 'n' : '?';
        }
        return statuses + "\n" + testing::internal::GetCapturedStderr();
      },
      {dir.Path()});
  ::chmod(folder.c_str(), 0700);
  if (!run.ran) GTEST_SKIP() << run.output;
  EXPECT_EQ(run.output.substr(0, 5), "nnnnn") << run.output;
  EXPECT_EQ(Occurrences(run.output, "ist nicht lesbar"), 1u) << run.output;
  EXPECT_EQ(run.output.find("wieder da"), std::string::npos) << run.output;
}

TEST_F(PhotoSourceTest, ADamagedCatalogueIsMadeAnew) {
  TempFolder dir;
  dir.Write("a.jpg", GreyJpeg(8, 8, 100));
  std::filesystem::create_directory(cache_.File("brelinde"));
  const std::string file = cache_.File("brelinde/folders.db");
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "damaged");
    std::filesystem::remove(file);
    if (fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      cache_.Write("brelinde/folders.db", std::string(5000, 'x'));
    }
    {
      PhotoSource source(dir.Path());
      PhotoSource::Photo photo;
      ASSERT_EQ(Next(source, photo), Status::kReady);
    }
    const auto stored = LoadPhotoCatalogue(dir.Path());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->photos, dir.File("a.jpg") + '\0');
  }
}
#endif

}  // namespace
}  // namespace brelinde
