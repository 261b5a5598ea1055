/*
 * Tests TJPEGImage as a holder of encoded JPEG bytes. Loading from a resource or from bytes keeps
 * a private copy and reads only the header for the size. Bitmap() decodes on its first call and
 * keeps the result until the next load, and SaveToFile writes the stored bytes back unchanged.
 * Writing must refuse symbolic links, missing folders and an empty object. On POSIX, a folder that
 * fills up shows that a failed write leaves no partial file and no changed old one.
 */
#include "pictures/JpegImage.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "pictures/Resources.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "show/TempNames.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestFolders.h"
#ifdef _WIN32
#include "platform/win32/Win32System.h"
#endif

namespace brelinde {
namespace {

namespace fs = std::filesystem;
using test_pictures::Bytes;
using test_pictures::PictureFile;
using test_pictures::SlideName;

std::string JpegError(int code) { return "JPEG-Fehler #" + std::to_string(code); }

class JpegImageTest : public ::testing::Test {
 protected:
  test_support::TempFolder dir_{"brelinde-pictures"};
};

TEST_F(JpegImageTest, EverySlideMeasuresAndIsWrittenBackByteForByte) {
  const std::string path = dir_.Path() + "/ins1A2B.jpg";
  TJPEGImage image;  // one object for all, as the show's control holds one
  for (int n = 0; n < kSlideCount; ++n) {
    SCOPED_TRACE(SlideName(n));
    image.LoadFromResource(kFirstSlideId + n);
    // Slides 2 and 12 are portraits, 576 wide; every slide is 768 high.
    const bool portrait = n == 2 || n == 12;
    EXPECT_EQ(image.Width(), portrait ? 576 : 1024);
    EXPECT_EQ(image.Height(), 768);
    image.SaveToFile(path);
    // The written file must equal the picture file byte for byte, so saving never re-encodes.
    EXPECT_EQ(Bytes(ReadWholeFile(path)), PictureFile(SlideName(n)));
    EXPECT_FALSE(image.HasBitmap()) << "a slide is never decoded";
  }
}

TEST_F(JpegImageTest, ASmallPictureWrittenOverALargerOneLeavesOnlyItsOwnBytes) {
  const std::string path = dir_.Path() + "/picture.jpg";
  TJPEGImage image;
  image.LoadFromResource(kFirstSlideId + 19);  // the largest slide
  image.SaveToFile(path);
  image.LoadFromResource(kFirstSlideId + 8);  // the smallest
  image.SaveToFile(path);
  // A size equal to the small picture's shows that the larger earlier file was replaced whole,
  // with none of its tail left.
  EXPECT_EQ(fs::file_size(path), PictureFile(SlideName(8)).size());
  EXPECT_EQ(Bytes(ReadWholeFile(path)), PictureFile(SlideName(8)));
}

TEST_F(JpegImageTest, TheInfoPictureMeasures445x241AndIsDrawnOnceIn24BitColour) {
  TJPEGImage image;
  image.LoadFromResource(kInfoPictureId);
  EXPECT_EQ(image.Width(), 445);
  EXPECT_EQ(image.Height(), 241);
  EXPECT_FALSE(image.HasBitmap());
  const DecodedImage& bitmap = image.Bitmap();
  EXPECT_EQ(bitmap.width, 445);
  EXPECT_EQ(bitmap.height, 241);
  EXPECT_EQ(bitmap.stride, 1336);  // 445 * 3 rounded up to whole 32-bit words
  EXPECT_EQ(bitmap.pixels.size(), 1336u * 241);
  // The same address on a second call shows that the decode is kept rather than repeated.
  EXPECT_EQ(&image.Bitmap(), &bitmap) << "kept for later paints";
  image.LoadFromResource(kFirstSlideId);
  EXPECT_FALSE(image.HasBitmap()) << "a new picture drops the old bitmap";
}

// The system's own words for a missing folder.
#ifdef _WIN32
const std::string kNoSuchFolder = SystemErrorText(ERROR_PATH_NOT_FOUND);
#else
// The POSIX wording for ENOENT as strerror gives it; the error message ends with the system's own
// text.
const std::string kNoSuchFolder = "No such file or directory";
#endif

TEST_F(JpegImageTest, WritingRefusesLinksMissingFoldersAndAnEmptyObject) {
  TJPEGImage image;
  image.LoadFromResource(kFirstSlideId);

  const std::string victim = dir_.Path() + "/victim.txt";
  const std::string link = dir_.Path() + "/link.jpg";
  WriteWholeFile(victim, std::string_view("keep me"));
  // Creating a link can fail where links are not permitted, and this part is then skipped.
  if (test_support::MakeSymlink(victim, link)) {
    // Saving must not follow the link: it throws, and the file the link points at keeps its
    // contents.
    EXPECT_THROW(image.SaveToFile(link), EFCreateError);
    EXPECT_EQ(ReadWholeFile(victim), "keep me");
  }

  const std::string missing = dir_.Path() + "/missing/picture.jpg";
  try {
    image.SaveToFile(missing);
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const EFCreateError& e) {
    // The message quotes the path and appends the system's text for the missing folder.
    EXPECT_EQ(std::string(e.what()),
              "Datei \"" + missing + "\" kann nicht erstellt werden. " + kNoSuchFolder);
  }

  const std::string path = dir_.Path() + "/never.jpg";
  try {
    TJPEGImage().SaveToFile(path);
    ADD_FAILURE() << "an empty object was written";
  } catch (const EJPEG& e) {
    EXPECT_EQ(std::string(e.what()), JpegError(JERR_EMPTY_IMAGE));
  }
  // The empty object is refused before any file is created.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(JpegImageTest, LoadingCopiesTheBytesAndParsesOnlyTheHeader) {
  // Cut inside the entropy-coded data: the header is whole, so the picture measures; only
  // drawing it needs the rest.
  auto bytes = PictureFile("info.jpg");
  // Half of info.jpg still holds the whole header, so the load succeeds.
  bytes.resize(bytes.size() / 2);
  TJPEGImage image;
  image.LoadFromBytes(bytes);
  const auto copy = bytes;
  // Zeroing the caller's buffer after the load shows that the object kept its own copy.
  std::fill(bytes.begin(), bytes.end(), std::byte{0});
  EXPECT_EQ(image.Width(), 445);
  EXPECT_EQ(image.Height(), 241);
  EXPECT_TRUE(std::equal(image.Data().begin(), image.Data().end(), copy.begin(), copy.end()));
  image.LoadFromBytes(image.Data());  // its own bytes: copied before the old ones are dropped
  EXPECT_EQ(image.Width(), 445);
  EXPECT_TRUE(std::equal(image.Data().begin(), image.Data().end(), copy.begin(), copy.end()));
  try {
    image.Bitmap();
    ADD_FAILURE() << "a cut file was drawn";
  } catch (const EJPEG& e) {
    EXPECT_EQ(std::string(e.what()), JpegError(JWRN_JPEG_EOF));
  }
}

TEST_F(JpegImageTest, AFailedLoadLeavesTheObjectEmpty) {
  TJPEGImage image;
  image.LoadFromResource(kInfoPictureId);
  image.Bitmap();
  // A load that throws must also drop the previous picture's size and the bitmap already decoded
  // from it.
  EXPECT_THROW(image.LoadFromBytes(Bytes("not a picture")), EJPEG);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  EXPECT_FALSE(image.HasBitmap());

  image.LoadFromResource(kFirstSlideId);
  // This id has no resource; a failed resource load must empty the object just as a failed byte
  // load does.
  EXPECT_THROW(image.LoadFromResource(106), EResNotFound);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
}

#ifndef _WIN32
// A folder where a file can grow to 128 KiB and no further: a full tmpfs of that size where one
// can be mounted (as root), else a limit on the size of any file this process writes
// (RLIMIT_FSIZE), which fails a write in the same way, part-way. Usable() is false, with Why(),
// when neither can be had.
class SmallFolder {
 public:
  // The size at which a write must fail, whether through the tmpfs size or the file size limit.
  static constexpr rlim_t kBytes = rlim_t{128} * 1024;

  SmallFolder() {
    // Mounting needs privileges; once mounted, a write past the size fails with ENOSPC.
    if (::mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=128k") == 0) {
      mounted_ = true;
      full_error_ = ENOSPC;
      return;
    }
    why_ = std::string("no tmpfs (") + std::strerror(errno) + ")";
    // Without the current limits nothing could be restored afterwards, so the folder is left
    // unusable.
    if (::getrlimit(RLIMIT_FSIZE, &old_limit_) != 0) return;
    rlimit small = old_limit_;
    // The soft limit may not exceed the hard one, so it is capped there.
    small.rlim_cur = std::min<rlim_t>(kBytes, old_limit_.rlim_max);
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);  // else the write ends the process
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
      why_ += std::string(", no file size limit (") + std::strerror(errno) + ")";
      // The handler is restored at once, because the destructor restores it only when limited_ is
      // set.
      std::signal(SIGXFSZ, old_signal_);
      return;
    }
    limited_ = true;
    full_error_ = EFBIG;
  }
  ~SmallFolder() {
    // A lazy detach lets the unmount go through even if something still has the folder open; it
    // runs before dir_ is destroyed.
    if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &old_limit_);
      std::signal(SIGXFSZ, old_signal_);
    }
  }
  // Copies are deleted because the destructor restores process-wide state and would otherwise do
  // it twice.
  SmallFolder(const SmallFolder&) = delete;
  SmallFolder& operator=(const SmallFolder&) = delete;

  bool Usable() const { return mounted_ || limited_; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return dir_.Path(); }
  // The errno of a write that does not fit.
  int FullError() const { return full_error_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  test_support::TempFolder dir_{"brelinde-small"};
  bool mounted_ = false, limited_ = false;
  rlimit old_limit_{};
  void (*old_signal_)(int) = SIG_DFL;
  int full_error_ = 0;
  std::string why_;
};

TEST(PictureFile, AWriteThatDoesNotFitLeavesNoPartialFileAndTheOldPictureAsItWas) {
  SmallFolder small;
  if (!small.Usable()) GTEST_SKIP() << "cannot make a folder that fills up: " << small.Why();
  // TMPDIR points MakeTempName at the small folder, and the name listings below rely on path lying
  // inside it.
  test_support::ScopedEnv tmpdir("TMPDIR", small.Path());
  const std::string path = MakeTempName("jpg");
  const std::string name = fs::path(path).filename().string();
  const std::string full =
      "Datei \"" + path + "\" kann nicht erstellt werden. " + std::strerror(small.FullError());
  TJPEGImage large, small_picture;
  large.LoadFromResource(kFirstSlideId + 19);         // 243 KB
  small_picture.LoadFromResource(kFirstSlideId + 8);  // 24 KB
  // The large slide must exceed 128 KiB, or the first write would succeed.
  ASSERT_GT(large.Data().size(), SmallFolder::kBytes);

  try {
    large.SaveToFile(path);
    ADD_FAILURE() << "the write did not fail";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), full);
  }
  // After the failed write, nothing at all may remain in the folder.
  EXPECT_EQ(small.Names(), std::vector<std::string>{}) << "an ins* file was left behind";

  small_picture.SaveToFile(path);
  // A second oversized write over an existing picture must leave that file's name and bytes as
  // they were.
  EXPECT_THROW(large.SaveToFile(path), EFCreateError);
  EXPECT_EQ(small.Names(), std::vector<std::string>{name});
  EXPECT_EQ(Bytes(ReadWholeFile(path)), PictureFile(SlideName(8))) << "the picture shown changed";
}

#endif

}  // namespace
}  // namespace brelinde
