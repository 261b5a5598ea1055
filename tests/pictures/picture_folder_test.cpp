/*
 * Tests how picture names and folder paths are read and how a picture folder is walked.
 * PhotoFormatOfName sorts single names into JPEG, other photo formats or none, and IsSkippedName
 * picks out hidden and system names. ExpandFolderPath resolves a leading tilde and $ variables
 * through a lookup the test supplies. The walk tests build a tree in a TempFolder and read it back
 * through WalkedPhotos, which returns root-relative paths and a flag telling whether the root
 * could be read, or they call WalkPictureFolder directly with a stop flag.
 */
#include "pictures/PictureFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/PlainUser.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WalkedPhotos.h"

namespace brelinde {
namespace {

using test_support::TempFolder;
using test_support::WalkedPhotos;

TEST(PictureFolderTest, FormatAndSkippedNames) {
  // From the table: case does not matter in the extension, and only the last extension counts, so
  // x.jpg.part has no format. A name that is only an extension (jpg, .jpg) has no format either,
  // and a skipped name can still have one, as .hidden.jpg does.
  const struct {
    const char* name;
    PhotoFormat format;
    bool skipped;
  } cases[] = {
      {"a.jpg", PhotoFormat::kJpeg, false},       {"B.JPEG", PhotoFormat::kJpeg, false},
      {"c.JfIf", PhotoFormat::kJpeg, false},      {"d.png", PhotoFormat::kOther, false},
      {"e.HEIC", PhotoFormat::kOther, false},     {"f.webp", PhotoFormat::kOther, false},
      {"g.avif", PhotoFormat::kOther, false},     {"h.tiff", PhotoFormat::kOther, false},
      {"notes.txt", PhotoFormat::kNone, false},   {"jpg", PhotoFormat::kNone, false},
      {"x.jpg.part", PhotoFormat::kNone, false},  {".jpg", PhotoFormat::kNone, true},
      {".hidden.jpg", PhotoFormat::kJpeg, true},  {"@eaDir", PhotoFormat::kNone, true},
      {".thumbnails", PhotoFormat::kNone, true},  {"__MACOSX", PhotoFormat::kNone, true},
      {"$RECYCLE.BIN", PhotoFormat::kNone, true}, {"Urlaub", PhotoFormat::kNone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PhotoFormatOfName(c.name), c.format);
    EXPECT_EQ(IsSkippedName(c.name), c.skipped);
  }
}

TEST(PictureFolderTest, ExpandsHomeAndVariables) {
  const std::map<std::string, std::string> env = {{"PICS", "/srv/pics"}, {"X_1", "x"}};
  // Plays the role of getenv: nullptr means unset, so $UNSET below expands to nothing.
  const auto get = [&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  // A tilde is replaced only at the start, alone or before a slash. A variable name runs over
  // letters, digits and underscores, so $X_1-$UNSET- gives x, -, nothing, -. A $ before a digit or
  // at the end stays as written, and so does an unclosed ${.
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"~", "/home/u"},
      {"~/Bilder", "/home/u/Bilder"},
      {"~other/Bilder", "~other/Bilder"},
      {"a/~/b", "a/~/b"},
      {"$PICS/2024", "/srv/pics/2024"},
      {"${PICS}2024", "/srv/pics2024"},
      {"$X_1-$UNSET-", "x--"},
      {"cost $5 and $", "cost $5 and $"},
      {"${PICS", "${PICS"},
      {"/plain/path", "/plain/path"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandFolderPath(c.text, "/home/u", get), c.expanded) << c.text;
  }
}

TEST(PictureFolderTest, WalkFindsPhotosAndSkipsTheRest) {
  TempFolder dir;
  namespace fs = std::filesystem;
  const std::string& root = dir.Path();
  for (const char* sub : {"/a", "/a/b", "/.hidden", "/@eaDir", "/a/.thumbnails", "/__MACOSX"})
    fs::create_directory(root + sub);
  // file + 1 drops the leading slash. The last name holds raw high bytes, a quote, markup
  // characters and a newline, and the walk must hand it back byte for byte.
  for (const char* file :
       {"/1.jpg", "/a/2.PNG", "/a/b/3.heic", "/notes.txt", "/.4.jpg", "/.hidden/5.jpg",
        "/@eaDir/6.jpg", "/a/.thumbnails/7.jpg", "/__MACOSX/8.jpg", "/a/b/\xff\xfe \"<&\n.jpg"})
    dir.Write(file + 1, "x");
  fs::create_directory(root + "/a/folder.jpg");  // a folder named like a photo is no photo
  // A loop through a link, and a second link to a walked folder: each folder once.
  test_support::MakeSymlink(root, root + "/a/b/loop");
  test_support::MakeSymlink(root + "/a", root + "/again");
  test_support::MakeSymlink(root + "/missing.jpg", root + "/dangling.jpg");
  test_support::MakeSymlink(root + "/1.jpg", root + "/linked.jpg");  // a link to a file counts
  // Starts false, so the EXPECT_TRUE at the end shows that the walk set it.
  bool read = false;
  // Folder a is reached as a and as again: whichever comes first, its photos come once.
  std::vector<std::string> names;
  for (const std::string& path : WalkedPhotos(root, &read)) {
    // Paths through the second link are mapped back: "/again" has 6 characters, so "/again/2.PNG"
    // becomes "/a" + "/2.PNG". Sorting afterwards makes the walk's order irrelevant.
    names.push_back(path.starts_with("/again/") ? "/a" + path.substr(6) : path);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"/1.jpg", "/a/2.PNG", "/a/b/3.heic",
                                             "/a/b/\xff\xfe \"<&\n.jpg", "/linked.jpg"}));
  EXPECT_TRUE(read);
}

TEST(PictureFolderTest, WalkOfAFolderThatCannotBeRead) {
  TempFolder dir;
  // Starts true, so each EXPECT_FALSE shows that the walk cleared it, both for a missing path and
  // for a file given as root.
  bool read = true;
  EXPECT_TRUE(WalkedPhotos(dir.File("missing"), &read).empty());
  EXPECT_FALSE(read);
  dir.Write("file.jpg", "x");
  EXPECT_TRUE(WalkedPhotos(dir.File("file.jpg"), &read).empty());
  EXPECT_FALSE(read);
  // A sub-folder that cannot be read is passed over, the rest is still found.
  std::filesystem::create_directory(dir.File("locked"));
  dir.Write("locked/in.jpg", "x");
  dir.Write("ok.jpg", "x");
  ::chmod(dir.File("locked").c_str(), 0);
  // The walk runs through AsPlainUser, and its result comes back as text in run.output; a process
  // with root rights would read the mode-0 folder anyway.
  const auto run = test_support::AsPlainUser(
      [&] {
        bool walked = false;
        std::string found;
        for (const std::string& name : WalkedPhotos(dir.Path(), &walked)) found += name + ";";
        return found + (walked ? "read" : "not read");
      },
      {dir.Path()});
  ::chmod(dir.File("locked").c_str(), 0700);
  ASSERT_TRUE(run.ran) << run.output;
  EXPECT_EQ(run.output, "/file.jpg;/ok.jpg;read");
}

TEST(PictureFolderTest, WalkStopsWhenAsked) {
  TempFolder dir;
  for (int i = 0; i < 50; ++i) dir.Write(std::to_string(i) + ".jpg", "x");
  std::atomic<bool> stop{false};
  int found = 0;
  WalkPictureFolder(
      dir.Path(),
      [&](const std::string&) {
        // Of the 50 files, the walk reports 3 and then stops: the flag set in the third callback
        // keeps a fourth from coming.
        if (++found == 3) stop = true;
      },
      stop);
  EXPECT_EQ(found, 3);
}

}  // namespace
}  // namespace brelinde
