#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "platform/Errors.h"
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

TEST(WriteWholeFile, ReplacesContentAndReportsFailures) {
  const test_support::TempFolder dir("brelinde-files");
  const std::string path = dir.Path() + "/page.htm";
  WriteWholeFile(path, std::string_view("a much longer first content"));
  WriteWholeFile(path, std::string_view("short"));
  EXPECT_EQ(ReadWholeFile(path), "short");
  EXPECT_THROW(WriteWholeFile(dir.Path() + "/missing/page.htm", std::string_view("x")),
               EFCreateError);
  EXPECT_THROW(ReadWholeFile(dir.Path() + "/missing.htm"), EInOutError);
}

#ifndef _WIN32
// What may stand where a photo was listed: only a regular file within the limit is read, and
// nothing of it blocks (a FIFO with no writer would wait for one for ever) or runs without end.
TEST(ReadUserFile, OnlyARegularFileWithinTheLimitIsRead) {
  test_support::TempFolder dir;
  const std::string photo = dir.Write("photo.jpg", "0123456789");
  ASSERT_EQ(::mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.jpg"));
  std::filesystem::create_symlink("/dev/zero", dir.File("zero.jpg"));
  std::filesystem::create_symlink(photo, dir.File("link.jpg"));
  // Sparse: a size of gigabytes on disk for nothing.
  const int sparse = ::open(dir.File("sparse.jpg").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_EQ(::ftruncate(sparse, off_t{2} << 30), 0);
  ::close(sparse);
  const struct {
    const char* name;
    uint64_t limit;
    std::string error;  // empty: read
  } cases[] = {
      {"photo.jpg", 10, ""},
      {"link.jpg", kMaxUserFileBytes, ""},  // the walk follows links, and so does the read
      {"photo.jpg", 9, Format(msg::kFileTooLarge, "10")},
      {"sparse.jpg", kMaxUserFileBytes, Format(msg::kFileTooLarge, "2147483648")},
      {"fifo.jpg", kMaxUserFileBytes, std::string(msg::kNotAPlainFile)},
      {"zero.jpg", kMaxUserFileBytes, std::string(msg::kNotAPlainFile)},
      {"folder.jpg", kMaxUserFileBytes, std::string(msg::kNotAPlainFile)},
      {"missing.jpg", kMaxUserFileBytes, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    // On a thread of its own: a read that blocks fails the case instead of hanging the suite.
    auto read = std::async(std::launch::async, [&] { return ReadUserFile(path, c.limit); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
    try {
      EXPECT_EQ(read.get(), "0123456789");
      EXPECT_EQ(c.error, "");
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.what(), Format(msg::kFileReadError, {path, c.error}));
    }
  }
  EXPECT_TRUE(IsPlainFile(photo));
  for (const char* name : {"fifo.jpg", "folder.jpg", "link.jpg", "missing.jpg"}) {
    EXPECT_FALSE(IsPlainFile(dir.File(name))) << name;
  }
}
#endif

}  // namespace
}  // namespace brelinde
