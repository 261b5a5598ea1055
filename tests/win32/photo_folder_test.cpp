// The picture folder on Windows' own terms: wide names, long paths, the registry's text value,
// WIC's decoders and the log file, on Wine's implementation of the calls.
#include <windows.h>
// After windows.h, which they need.
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsStore.h"
#include "pictures/Photo.h"
#include "pictures/PictureFolder.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PhotoCatalogue.h"
#include "platform/win32/LogFile.h"
#include "platform/win32/PhotoCatalogueFile.h"
#include "platform/win32/WideText.h"
#include "shells/win32/PhotoDecoder.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WalkedPhotos.h"

namespace brelinde {
namespace {

// WIC's decode of a file as the core hands it over: read first, then its bytes.
DecodedImage Wic(const std::string& path, int fit_width, int fit_height) {
  // Reads the file through the core's own reader first, so a missing or locked file fails there
  // with the reader's error before WIC sees any bytes; the path goes along so that decode errors
  // can name it.
  return DecodeWithWic(ReadUserFile(path), path, fit_width, fit_height);
}

namespace fs = std::filesystem;
using Microsoft::WRL::ComPtr;
using test_support::ScopedEnv;
using test_support::TempConfigHome;
using test_support::TempFolder;
using test_support::WalkedPhotos;

// Wide creation so that names in any script and paths past MAX_PATH are made the same way the code
// under test will read them.
void MakeFolder(const std::string& path) {
  ASSERT_TRUE(CreateDirectoryW(WidePath(path).c_str(), nullptr)) << path;
}

void Put(const std::string& path, std::string_view bytes) {
  // CREATE_ALWAYS truncates a file that is already there, and share mode 0 keeps others out only
  // while the bytes are written.
  const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

TEST(Win32PathTest, WidePathTurnsSeparatorsAndPrefixesLongPaths) {
  const std::string long_name(300, 'x');
  const struct {
    std::string path;
    std::wstring wide;
  } cases[] = {
      {"C:\\Фото/写真", L"C:\\Фото\\写真"},
      {"C:\\Bilder\\/a.jpg", L"C:\\Bilder\\a.jpg"},
      {"\\\\server\\share\\Fotos", L"\\\\server\\share\\Fotos"},
      {"\\\\server\\share", L"\\\\server\\share\\"},
      {"\\\\?\\C:\\a/b", L"\\\\?\\C:\\a/b"},  // taken literally, as the prefix asks
      {"C:\\" + long_name, L"\\\\?\\C:\\" + std::wstring(300, L'x')},
      {"C:\\a\\..\\" + long_name, L"\\\\?\\C:\\" + std::wstring(300, L'x')},
      {"\\\\server\\share/" + long_name, L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WidePath(c.path), c.wide) << c.path;
  }
  // Round trip through UTF-16 and back must give the same bytes for Cyrillic, CJK and Greek text
  // together.
  EXPECT_EQ(Narrow(Widen("Отпуск 東京 ναός")), "Отпуск 東京 ναός");
}

TEST(Win32PictureFolderTest, WalksFoldersNamedInAnyScript) {
  TempFolder dir;
  const std::string root = dir.Path() + "\\Фотографии";
  // The empty entry makes the root itself; .thumbnails is made so the walk can be seen to skip it.
  for (const char* folder : {"", "\\Отпуск 2024", "\\写真", "\\写真\\Ελλάδα", "\\.thumbnails"})
    MakeFolder(root + folder);
  const std::vector<std::string> photos = {"\\a.jpg", "\\Отпуск 2024\\море.jpg", "\\写真\\東京.PNG",
                                           "\\写真\\Ελλάδα\\ναός.tif"};
  // Each photo's content is its own relative name, so a later read can check that it got that very
  // file's bytes.
  for (const std::string& photo : photos) Put(root + photo, photo);
  // A .txt file and a .jpg inside .thumbnails must both stay out of the walked list.
  Put(root + "\\写真\\メモ.txt", "x");
  Put(root + "\\.thumbnails\\море.jpg", "x");
  // The walk's result is compared with the plain byte sort of the UTF-8 names, so the walk's order
  // has to match that sort.
  std::vector<std::string> sorted = photos;
  std::sort(sorted.begin(), sorted.end());
  bool read = false;
  EXPECT_EQ(WalkedPhotos(root, &read), sorted);
  EXPECT_TRUE(read);
  // The photo's bytes through the wide open, also while another program has it open to write.
  const HANDLE writer = CreateFileW(WidePath(root + photos[1]).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadUserFile(root + photos[1]), photos[1]);
  CloseHandle(writer);
  // A missing file has to throw EInOutError and not come back empty.
  EXPECT_THROW(ReadUserFile(root + "\\fehlt.jpg"), EInOutError);
}

TEST(Win32PictureFolderTest, WalksAndReadsPastMaxPath) {
  TempFolder dir;
  std::vector<std::string> folders;
  std::string deep = dir.Path();
  // Each level adds about 42 characters (a separator, 40 'd's and the level number), so the loop
  // stops somewhere past 400 characters, well beyond MAX_PATH's 260.
  while (deep.size() < 400) {
    deep += "\\" + std::string(40, 'd') + std::to_string(folders.size());
    MakeFolder(deep);
    folders.push_back(deep);
  }
  Put(deep + "\\tief.jpg", "tief");
  Put(dir.Path() + "\\flach.jpg", "flach");
  // The deep photo comes first because after the shared "\" its "d" sorts before "flach"'s "f".
  EXPECT_EQ(
      WalkedPhotos(dir.Path()),
      (std::vector<std::string>{deep.substr(dir.Path().size()) + "\\tief.jpg", "\\flach.jpg"}));
  EXPECT_EQ(ReadUserFile(deep + "\\tief.jpg"), "tief");
  EXPECT_TRUE(FolderIdentity(deep));
  // Beyond what the temp folder's own removal reaches.
  DeleteFileW(WidePath(deep + "\\tief.jpg").c_str());
  // Deepest folder first, since RemoveDirectoryW only removes empty folders.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    RemoveDirectoryW(WidePath(*it).c_str());
}

TEST(Win32PictureFolderTest, FolderIdentityAndItems) {
  TempFolder dir;
  MakeFolder(dir.Path() + "\\Ордner");
  Put(dir.Path() + "\\bild.jpg", "x");
  // The identity is compared as a device and inode pair further down, against what ReadFolderItems
  // reports for the same folder.
  const auto id = FolderIdentity(dir.Path() + "\\Ордner");
  ASSERT_TRUE(id);
  // The same folder however it is spelled; another folder is another.
  EXPECT_EQ(FolderIdentity(dir.Path() + "/Ордner/"), id);
  EXPECT_NE(FolderIdentity(dir.Path()), id);
  // A file, or a path that does not exist, has no folder identity.
  EXPECT_FALSE(FolderIdentity(dir.Path() + "\\bild.jpg"));
  EXPECT_FALSE(FolderIdentity(dir.Path() + "\\fehlt"));
  // Only the two entries made here are expected; the count of 2 shows that "." and ".." are not
  // listed.
  const auto items = ReadFolderItems(dir.Path());
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  for (const FolderItem& item : *items) {
    if (item.name == "Ордner") {
      EXPECT_EQ(item.kind, FolderItem::Kind::kFolder);
      EXPECT_EQ(std::pair(item.device, item.inode), *id);
    } else {
      EXPECT_EQ(item.name, "bild.jpg");
      EXPECT_EQ(item.kind, FolderItem::Kind::kFile);
    }
  }
  // Both a missing path and a file path give no listing at all, as opposed to an empty one.
  EXPECT_FALSE(ReadFolderItems(dir.Path() + "\\fehlt"));
  EXPECT_FALSE(ReadFolderItems(dir.Path() + "\\bild.jpg"));
  // read starts true so that the walk can be seen to set it false for a folder it could not read.
  bool read = true;
  EXPECT_TRUE(WalkedPhotos(dir.Path() + "\\fehlt", &read).empty());
  EXPECT_FALSE(read);
}

// A junction (a folder's mount point) at link that names target; false where the system makes
// none.
bool MakeJunction(const std::string& target, const std::string& link) {
  // The link starts as an ordinary empty folder; the reparse data set on it below turns it into
  // the junction.
  if (!CreateDirectoryW(WidePath(link).c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + Widen(target), print = Widen(target);
  // REPARSE_DATA_BUFFER's mount point form: tag, sizes, then both names with their NULs.
  const size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<uint8_t> buffer(8 + 8 + names);
  const auto put16 = [&](size_t at, size_t value) {
    buffer[at] = static_cast<uint8_t>(value);
    buffer[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, 4);
  // The data length counts everything after the 8-byte header: the four offset and length fields
  // and the names.
  put16(4, 8 + names);
  // Offsets count from the start of the name buffer at byte 16, so the substitute name is at 0 and
  // the print name follows it after its NUL.
  put16(8, 0);
  put16(10, substitute.size() * sizeof(wchar_t));
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));
  put16(14, print.size() * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));
  // FILE_FLAG_OPEN_REPARSE_POINT opens the folder itself and not what it may point to, and
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
  const HANDLE handle =
      CreateFileW(WidePath(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  const bool made =
      handle != INVALID_HANDLE_VALUE &&
      DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  // Success of the control call alone is not taken as proof; the attribute must show a reparse
  // point too, or the folder is taken away and the test is skipped.
  const DWORD attributes = GetFileAttributesW(WidePath(link).c_str());
  if (made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  RemoveDirectoryW(WidePath(link).c_str());
  return false;
}

TEST(Win32PictureFolderTest, JunctionLoopIsWalkedOnce) {
  TempFolder dir;
  MakeFolder(dir.Path() + "\\a");
  Put(dir.Path() + "\\a\\1.jpg", "x");
  // The junction points back at the temp root, so following it would reach a\loop again without
  // end.
  if (!MakeJunction(dir.Path(), dir.Path() + "\\a\\loop"))
    GTEST_SKIP() << "this system makes no junctions";
  // One entry shows the loop was entered at most once, by whatever means the walk recognises a
  // folder it has already been in.
  EXPECT_EQ(WalkedPhotos(dir.Path()), std::vector<std::string>{"\\a\\1.jpg"});
  // The junction goes before TempFolder's cleanup, so that the removal does not follow it back
  // into the tree.
  RemoveDirectoryW(WidePath(dir.Path() + "\\a\\loop").c_str());
}

// The settings value as any other program reads it: type and UTF-16 text.
std::pair<DWORD, std::wstring> StoredWide() {
  HKEY key = nullptr;
  std::pair<DWORD, std::wstring> out{REG_NONE, L""};
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return out;
  wchar_t data[512] = {};
  // One wchar_t short of the buffer, so the zeroed last character always ends the text even when
  // the stored value has no NUL of its own: 1024 bytes of buffer, at most 1022 read.
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegQueryValueExW(key, Widen(kPictureFolderValue).c_str(), nullptr, &out.first,
                       reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS)
    out.second = data;
  RegCloseKey(key);
  return out;
}

// An environment variable of the test's own, set through the wide call.
class WideEnv {
 public:
  // Only the pointer is kept, so name must outlive the object; the callers pass string literals.
  WideEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    SetEnvironmentVariableW(name, value);
  }
  // A null value deletes the variable, so nothing stays set after the scope ends.
  ~WideEnv() { SetEnvironmentVariableW(name_, nullptr); }
  WideEnv(const WideEnv&) = delete;
  WideEnv& operator=(const WideEnv&) = delete;

 private:
  const wchar_t* name_;
};

TEST(Win32PictureFolderSettingTest, FolderNamesInAnyScriptSurviveTheStore) {
  TempConfigHome home;
  // With the run-only variable unset, ReadPictureFolder has to go to the stored value.
  const ScopedEnv run_only(kRunOnlyFolderVariable, std::nullopt);
  for (const std::string folder :
       {"C:\\Фото\\Отпуск", "D:\\写真\\東京", "\\\\server\\share\\Ελλάδα", "C:\\Bilder"}) {
    SavePictureFolder(folder);
    // Plain folder names are stored as REG_SZ UTF-16 text that other programs can read as it is.
    EXPECT_EQ(StoredWide(), std::pair(DWORD{REG_SZ}, Widen(folder)));
    EXPECT_EQ(StoredPictureFolderText(), folder);
    EXPECT_EQ(ReadPictureFolder(), folder);
  }
  // Saving the empty text keeps an empty REG_SZ value, which is then read as no folder set.
  SavePictureFolder("");
  EXPECT_EQ(StoredWide(), std::pair(DWORD{REG_SZ}, std::wstring()));
  EXPECT_EQ(ReadPictureFolder(), std::nullopt);
}

TEST(Win32PictureFolderSettingTest, ExpandedRunOnlyAndWronglyTyped) {
  TempConfigHome home;
  const ScopedEnv run_only(kRunOnlyFolderVariable, std::nullopt);
  const WideEnv pics(L"BRELINDE_TEST_PICS", L"C:\\Фото");
  // A name with %...% is stored as REG_EXPAND_SZ and kept unexpanded, and is expanded only when
  // read.
  SavePictureFolder("%BRELINDE_TEST_PICS%\\2024");
  EXPECT_EQ(StoredWide(),
            std::pair(DWORD{REG_EXPAND_SZ}, std::wstring(L"%BRELINDE_TEST_PICS%\\2024")));
  EXPECT_EQ(StoredPictureFolderText(), "%BRELINDE_TEST_PICS%\\2024");
  EXPECT_EQ(ReadPictureFolder(), "C:\\Фото\\2024");
  // A variable that is not set stays as written.
  SavePictureFolder("%BRELINDE_NOT_SET%\\x");
  EXPECT_EQ(ReadPictureFolder(), "%BRELINDE_NOT_SET%\\x");
  {
    // The run's own folder, in any script, before the stored one.
    const WideEnv folder(L"BRELINDE_FOLDER", L"E:\\Bilder\\写真");
    // BRELINDE_FOLDER, in its own scope, comes before the stored value and is dropped again when
    // the scope closes.
    EXPECT_EQ(ReadPictureFolder(), "E:\\Bilder\\写真");
  }
  // Another type: the built-in pictures, and one line that names the value.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Widen(kSettingsKey).c_str(), 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const DWORD number = 7;
  // A DWORD under the value's name: the wrong type has to make the read give no folder and write
  // one line that names the value.
  RegSetValueExW(key, L"PictureFolder", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                 sizeof number);
  RegCloseKey(key);
  const TempFolder local;
  // LOCALAPPDATA points at a temp folder so that the log line this read writes ends up there.
  const ScopedEnv local_app_data("LOCALAPPDATA", local.Path());
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadPictureFolder(), std::nullopt);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("PictureFolder ist kein Text"),
            std::string::npos);
  // The wrongly typed value reads as empty text and not as its number.
  EXPECT_EQ(StoredPictureFolderText(), "");
}

// --- WIC ---

// A picture of 4 colours: top-left red, top-right green, bottom-left blue, bottom-right white.
DecodedImage Quadrants(int width, int height) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  // Four bytes per pixel with no padding, so each row is exactly width * 4 bytes.
  image.stride = width * 4;
  image.pixels.resize(static_cast<size_t>(image.stride) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, bottom = y >= height / 2;
      // Read from memory little-endian, 0xFFFF0000 is the bytes 00 00 FF FF, which is B=0, G=0,
      // R=255, red; likewise 0xFF00FF00 is green, 0xFF0000FF blue and all ones white.
      const uint32_t bgrx =
          bottom ? (right ? 0xFFFFFFFF : 0xFF0000FF) : (right ? 0xFF00FF00 : 0xFFFF0000);
      std::memcpy(image.pixels.data() + static_cast<size_t>(y) * image.stride + x * 4, &bgrx, 4);
    }
  }
  return image;
}

// The colour at x, y as "r", "g", "b", "w" or "?".
char ColourAt(const DecodedImage& image, int x, int y) {
  const uint8_t* p = image.pixels.data() + static_cast<size_t>(y) * image.stride + x * 4;
  // A channel counts as on above 180, so the blending of scaling and palette rounding near the
  // colour borders still reads as the pure colour.
  const bool b = p[0] > 180, g = p[1] > 180, r = p[2] > 180;
  if (r && g && b) return 'w';
  if (r && !g && !b) return 'r';
  if (g && !r && !b) return 'g';
  if (b && !r && !g) return 'b';
  return '?';
}

std::string Corners(const DecodedImage& image) {
  // Samples one pixel in from each corner, away from the outermost row and column, where
  // resampling may blend in the edge.
  const int w = image.width - 2, h = image.height - 2;
  return {ColourAt(image, 1, 1), ColourAt(image, w, 1), ColourAt(image, 1, h),
          ColourAt(image, w, h)};
}

// An uncompressed RGB TIFF (little-endian) of image that says EXIF orientation.
std::string Tiff(const DecodedImage& image, int orientation) {
  // "II" says little-endian and 42 is the TIFF magic; the first IFD offset follows.
  std::string out = std::string("II*\0", 4);
  const auto u16 = [&](uint32_t v) { out += {char(v & 0xFF), char(v >> 8 & 0xFF)}; };
  const auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // The IFD starts at 8 and holds 10 entries of 12 bytes, its count and the zero next-IFD offset,
  // so the three BitsPerSample shorts sit at 8 + 2 + 120 + 4 = 134 and the strip starts at 140.
  const uint32_t entries = 10, ifd = 8, bits = ifd + 2 + entries * 12 + 4, strip = bits + 6;
  const uint32_t size = static_cast<uint32_t>(image.width * image.height * 3);
  u32(ifd);
  u16(entries);
  const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    // A single SHORT is stored in the first two bytes of the value field and padded; anything else
    // fills all four bytes, as an offset or a LONG.
    type == 3 && count == 1 ? (u16(value), u16(0)) : u32(value);
  };
  // Tags 256 and 257 are the width and height, 258 the bits per sample, which points at offset 134
  // since three values do not fit in the field.
  entry(256, 3, 1, image.width);
  entry(257, 3, 1, image.height);
  entry(258, 3, 3, bits);
  entry(259, 3, 1, 1);  // no compression
  entry(262, 3, 1, 2);  // RGB
  // A single strip: its offset (273), rows per strip equal to the whole height (278) and its byte
  // count (279), with 3 samples per pixel (277).
  entry(273, 4, 1, strip);
  entry(274, 3, 1, orientation);
  entry(277, 3, 1, 3);
  entry(278, 3, 1, image.height);
  entry(279, 4, 1, size);
  // No further IFD, then the three 8-bit sample depths at offset 134, exactly where entry 258
  // points.
  u32(0);
  u16(8);
  u16(8);
  u16(8);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixels.data() + static_cast<size_t>(y) * image.stride + x * 4;
      // The test pixels are stored B, G, R, X; TIFF wants R, G, B, so the channels are swapped and
      // the X byte is dropped.
      out += {char(p[2]), char(p[1]), char(p[0])};
    }
  }
  return out;
}

// The orientation whose turn undoes orientation n's.
int Inverse(int n) { return n == 6 ? 8 : n == 8 ? 6 : n; }

class Win32WicTest : public ::testing::Test {
 protected:
  // Each test runs in its own multithreaded COM apartment, closed again in TearDown.
  void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  void TearDown() override { CoUninitialize(); }

  // image in the container format through WIC's own encoder; false where it has none. A format
  // of palettes only (GIF) gets the picture's four colours as one.
  bool Encode(const GUID& container, const DecodedImage& image, const std::string& path) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    // SetPixelFormat may replace this with the nearest format the encoder takes; for GIF that
    // comes back as 8bpp indexed.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(WidePath(path).c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(container, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(image.width, image.height)) || FAILED(frame->SetPixelFormat(&format)))
      return false;
    // Any format other than 8bpp indexed is written as 3-byte BGR rows.
    const bool indexed = format == GUID_WICPixelFormat8bppIndexed;
    std::vector<uint8_t> bytes;
    // As uint32 values these equal the test pixels' BGRX words, so std::find maps each pixel
    // straight to its palette index: blue 0, green 1, red 2, white 3.
    WICColor colours[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};  // ARGB: b, g, r, w
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
      if (!indexed) {
        bytes.insert(bytes.end(), image.pixels.begin() + i, image.pixels.begin() + i + 3);
        continue;
      }
      uint32_t bgrx = 0;
      std::memcpy(&bgrx, image.pixels.data() + i, 4);
      bytes.push_back(static_cast<uint8_t>(std::find(colours, colours + 4, bgrx) - colours));
    }
    ComPtr<IWICPalette> palette;
    if (indexed &&
        (FAILED(factory->CreatePalette(&palette)) ||
         FAILED(palette->InitializeCustom(colours, 4)) || FAILED(frame->SetPalette(palette.Get()))))
      return false;
    // Rows are packed: one byte per pixel when indexed, three otherwise, with no padding.
    const UINT stride = static_cast<UINT>(image.width * (indexed ? 1 : 3));
    return SUCCEEDED(frame->WritePixels(image.height, stride, static_cast<UINT>(bytes.size()),
                                        bytes.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  }

  TempFolder dir_;
};

TEST_F(Win32WicTest, TiffTurnedUprightByItsOrientation) {
  const DecodedImage upright = Quadrants(64, 32);
  // For each of the 8 orientations the stored pixels are turned by Inverse(n), so a decoder that
  // honours tag n gets back the same upright 64 x 32 picture.
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const std::string path = dir_.Path() + "\\снимок " + std::to_string(n) + ".tif";
    Put(path, Tiff(OrientImage(upright, Inverse(n)), n));
    const DecodedImage image = Wic(path, 1000, 1000);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(Corners(image), "rgbw");
  }
}

TEST_F(Win32WicTest, FormatsScaledOnDecodeToTheBox) {
  const DecodedImage upright = Quadrants(400, 200);
  const struct {
    const char* name;
    GUID container;
  } cases[] = {{"bild.png", GUID_ContainerFormatPng},
               {"bild.bmp", GUID_ContainerFormatBmp},
               {"bild.gif", GUID_ContainerFormatGif},
               {"bild.tiff", GUID_ContainerFormatTiff}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.Path() + "\\写真 " + c.name;
    // An encoder this system lacks counts as a failure here, and the loop goes on to the next
    // format.
    if (!Encode(c.container, upright, path)) {
      ADD_FAILURE() << "no encoder here";
      continue;
    }
    try {
      // A box of the screen's shape: the picture fitted, aspect kept.
      const DecodedImage image = Wic(path, 100, 100);
      EXPECT_EQ(image.width, 100);
      EXPECT_EQ(image.height, 50);
      EXPECT_EQ(Corners(image), "rgbw");
      // Never enlarged; and through the core's own entry once the decoder is installed.
      InstallPhotoDecoder();
      // A box of 4000 is larger than the picture, and the width stays 400 because a decode never
      // enlarges.
      const DecodedImage whole = DecodePhoto(path, 4000, 4000);
      EXPECT_EQ(whole.width, 400);
      EXPECT_EQ(Corners(whole), "rgbw");
    } catch (const Exception& e) {
      ADD_FAILURE() << e.what();
    }
    // Put back after every case, so that the decoder installed here does not reach other tests.
    SetPhotoDecoder(nullptr);
  }
  // A turned TIFF fitted by its upright shape: 200 x 400 stored, 400 x 200 upright.
  const std::string turned = dir_.Path() + "\\turned.tif";
  // The upright 400 x 200 is stored turned to 200 x 400 with tag 6, so the fit has to use the
  // upright shape to get 100 x 50, not 50 x 100.
  Put(turned, Tiff(OrientImage(upright, 8), 6));
  const DecodedImage image = Wic(turned, 100, 100);
  EXPECT_EQ(image.width, 100);
  EXPECT_EQ(image.height, 50);
  EXPECT_EQ(Corners(image), "rgbw");
}

TEST_F(Win32WicTest, WhatCannotBeDecodedIsNamed) {
  Put(dir_.Path() + "\\text.png", "Dies ist kein Bild.");
  // A codec Wine does not have: HEIC, WebP, AVIF say so as any file no codec knows.
  Put(dir_.Path() + "\\photo.heic", std::string("\0\0\0\x18"
                                                "ftypheic\0\0\0\0mif1heic",
                                                24));
  Put(dir_.Path() + "\\photo.webp", "RIFF\x1a\0\0\0WEBPVP8 ");
  std::string huge = Tiff(Quadrants(2, 2), 1);
  // Bytes 18 and 19 are the width entry's value field (the IFD at 8, its 2-byte count, then tag,
  // type and count), and 30 and 31 are the height's, so both read 0x4040 = 16448.
  huge[18] = huge[19] = '\x40';  // 16448 x 2 ...
  huge[30] = huge[31] = '\x40';  // ... x 16448: past the budget, refused before any decode
  Put(dir_.Path() + "\\huge.tif", huge);
  const struct {
    const char* name;
    std::string error;
  } cases[] = {
      {"text.png", std::string(msg::kNoDecoder)},
      {"photo.heic", std::string(msg::kNoDecoder)},
      {"photo.webp", std::string(msg::kNoDecoder)},
      {"huge.tif", Format(msg::kPhotoTooLarge, {"16448", "16448"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Every case must throw; getting a picture back counts as a failure.
      Wic(dir_.Path() + "\\" + c.name, 100, 100);
      ADD_FAILURE() << "decoded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  try {
    // A missing file fails in the read before WIC, as EInOutError, and its message must name the
    // file.
    Wic(dir_.Path() + "\\fehlt.png", 100, 100);
    ADD_FAILURE() << "decoded";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("fehlt.png"), std::string::npos) << e.what();
  }
}

// --- The catalogue ---

class Win32CatalogueTest : public ::testing::Test {
 protected:
  TempFolder local_;
  // The catalogue files go under this temp LOCALAPPDATA, as the prefix check below shows.
  ScopedEnv env_{"LOCALAPPDATA", local_.Path()};
  const std::string root_ = "C:\\Фото\\写真";
};

TEST_F(Win32CatalogueTest, StoredPerRootAndReadBack) {
  EXPECT_FALSE(LoadPhotoCatalogue(root_));
  // Photos are full paths, each ending in NUL; to_come holds indexes into that list, here the
  // second photo and then the first.
  const PhotoCatalogue catalogue{root_ + "\\a.jpg" + '\0' + root_ + "\\b\\снимок.png" + '\0',
                                 {1, 0}};
  ASSERT_TRUE(SavePhotoCatalogue(root_, catalogue));
  ASSERT_TRUE(SavePhotoCatalogue("D:\\Bilder",
                                 PhotoCatalogue{"D:\\Bilder\\x.jpg" + std::string(1, '\0'), {}}));
  // One file per root under LOCALAPPDATA\Brelinde, named from "folder-" on, and two different
  // roots get different files.
  EXPECT_EQ(PhotoCatalogueFile(root_).rfind(local_.Path() + "\\Brelinde\\folder-", 0), 0u);
  EXPECT_NE(PhotoCatalogueFile(root_), PhotoCatalogueFile("D:\\Bilder"));
  const auto loaded = LoadPhotoCatalogue(root_);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->photos, catalogue.photos);
  EXPECT_EQ(loaded->to_come, catalogue.to_come);
  EXPECT_EQ(LoadPhotoCatalogue("D:\\Bilder")->photos, "D:\\Bilder\\x.jpg" + std::string(1, '\0'));
  // An empty folder's catalogue is one too.
  ASSERT_TRUE(SavePhotoCatalogue(root_, PhotoCatalogue{}));
  EXPECT_TRUE(LoadPhotoCatalogue(root_)->photos.empty());
}

TEST_F(Win32CatalogueTest, WhatFailsItsChecksIsNotThere) {
  using namespace std::string_literals;
  // Written as asked, refused when read: the same checks as the SQLite one's.
  const struct {
    const char* what;
    PhotoCatalogue catalogue;
  } refused[] = {
      {"out of order", {"b\0a\0"s, {}}},
      {"twice", {"a\0a\0"s, {}}},
      {"an empty name", {"a\0\0"s, {}}},
      {"no closing NUL", {"a\0b"s, {}}},
      {"a number past the photos", {"a\0b\0"s, {2}}},
      {"a number twice", {"a\0b\0"s, {1, 1}}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // The save itself succeeds in every case; only the load rejects the file.
    ASSERT_TRUE(SavePhotoCatalogue(root_, c.catalogue));
    EXPECT_FALSE(LoadPhotoCatalogue(root_));
  }
  // A good file damaged: each change is noticed.
  ASSERT_TRUE(SavePhotoCatalogue(root_, PhotoCatalogue{"a\0b\0c\0"s, {2, 0}}));
  const std::string path = PhotoCatalogueFile(root_);
  const std::string good = ReadWholeFile(path);
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
  } damages[] = {
      {"a byte of a name", [](std::string& f) { f[f.size() - 10] ^= 1; }},
      {"cut short", [](std::string& f) { f.resize(f.size() - 4); }},
      {"a byte more", [](std::string& f) { f.push_back('\0'); }},
      {"another magic", [](std::string& f) { f[0] = 'X'; }},
      {"another version", [](std::string& f) { f[8] = 2; }},
      {"a count past the file", [](std::string& f) { f[24] = '\x7f'; }},
      {"only the header's start", [](std::string& f) { f.resize(20); }},
  };
  for (const auto& c : damages) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    c.damage(file);
    WriteWholeFile(path, file);
    EXPECT_FALSE(LoadPhotoCatalogue(root_));
  }
  // Another root's file under this root's name (a hash that met another) is not this one's.
  ASSERT_TRUE(SavePhotoCatalogue("C:\\anders", PhotoCatalogue{"a\0"s, {}}));
  // A file written for C:\anders is loaded under this root's path and must be refused, so the file
  // has to carry something that ties it to its own root.
  WriteWholeFile(path, ReadWholeFile(PhotoCatalogueFile("C:\\anders")));
  EXPECT_FALSE(LoadPhotoCatalogue(root_));
  // And what a show saves next replaces it.
  ASSERT_TRUE(SavePhotoCatalogue(root_, PhotoCatalogue{"a\0"s, {0}}));
  EXPECT_EQ(LoadPhotoCatalogue(root_)->to_come, std::vector<uint32_t>{0});
}

// --- The log ---

std::string ReadLog(const std::string& path) {
  // Opened through the wide path so a folder name in Cyrillic opens correctly.
  std::ifstream in(fs::path(Widen(path)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Win32LogTest, LinesStampedAndRotatedOnceAtTheLimit) {
  const TempFolder dir;
  const std::string log = dir.Path() + "\\Протокол\\Brelinde.log";
  for (int i = 0; i < 20; ++i) {
    // 20 lines against a 300-byte limit: the log is rotated to .1 when the next line would go past
    // the limit, and whatever .1 held before is replaced.
    ASSERT_TRUE(AppendLogLine(log, "Zeile " + std::to_string(i), 300)) << i;
  }
  const std::string now = ReadLog(log), before = ReadLog(log + ".1");
  EXPECT_LE(now.size(), 300u);
  EXPECT_LE(before.size(), 300u);
  // The last line last, the ones before it in the rotated file, nothing older kept.
  EXPECT_TRUE(now.ends_with("] Zeile 19\r\n")) << now;
  EXPECT_NE(before.find("] Zeile 1"), std::string::npos) << before;
  EXPECT_EQ(before.find("] Zeile 0\r\n"), std::string::npos) << before;
  // Only one older file is kept; there is never a .2.
  EXPECT_FALSE(fs::exists(fs::path(Widen(log + ".2"))));
  // "2026-12-13 15:31:48 [1234] Zeile 19": date, time, process.
  const std::string last = now.substr(now.rfind("\r\n", now.size() - 3) + 2);
  ASSERT_GE(last.size(), 21u) << last;
  // The stamp has fixed places: a dash after the 4-digit year at 4, a colon in the time at 13, and
  // the bracket that opens the process id at 20.
  EXPECT_EQ(last[4], '-');
  EXPECT_EQ(last[13], ':');
  EXPECT_EQ(last[20], '[');
  EXPECT_EQ(last.substr(21, last.find(']') - 21), std::to_string(GetCurrentProcessId()));
}

TEST(Win32LogTest, LogLineWritesTheUsersLogFromEveryThread) {
  const TempFolder dir;
  const ScopedEnv local_app_data("LOCALAPPDATA", dir.Path());
  // The log path comes from LOCALAPPDATA, inside a Brelinde folder.
  EXPECT_EQ(LogFilePath(), dir.Path() + "\\Brelinde\\Brelinde.log");
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // 4 threads of 25 lines each, 100 lines in all, all written at the same time, so lines from
    // different threads could be mixed up if a write were not atomic.
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) LogLine("Bild \"写真 " + std::to_string(t * 100 + i) + "\"");
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string err = testing::internal::GetCapturedStderr();
  // Each line goes to stderr with a "brelinde: " prefix as well as to the file.
  EXPECT_NE(err.find("brelinde: Bild \"写真 "), std::string::npos);
  const std::string log = ReadLog(LogFilePath());
  // Every line whole: 100 of them, each ending where the next begins.
  size_t lines = 0;
  // Each line is checked from its start up to the next \r\n; a line broken up by another thread's
  // write would fail the prefix check or the closing quote.
  for (size_t at = 0; at < log.size(); ++lines) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = log.substr(at, end - at);
    EXPECT_NE(line.find("] Bild \"写真 "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("\"")) << line;
    at = end + 2;
  }
  EXPECT_EQ(lines, 100u);
}

}  // namespace
}  // namespace brelinde
