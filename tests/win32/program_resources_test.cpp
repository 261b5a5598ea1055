// Brelinde.scr's resources as Windows itself reads them: the file loaded as a data module, the
// picture catalogue byte for byte, the icon Explorer shows, the version block.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pictures/Resources.h"
#include "platform/Files.h"
#include "tests/support/PictureFiles.h"

namespace brelinde {
namespace {

using test_pictures::PictureFile;
using test_pictures::SlideName;

// Looks the resource up by integer id and type and returns a span over its bytes, or an empty span
// when FindResourceW finds nothing. The span points into the loaded module, so it is only usable
// while the fixture's module_ stays loaded, which is until TearDown frees it.
std::span<const std::byte> Resource(HMODULE module, int id, LPCWSTR type) {
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!info) return {};
  const void* data = LockResource(LoadResource(module, info));
  return {static_cast<const std::byte*>(data), SizeofResource(module, info)};
}

// Each test gets its own data-module load of the program file; the load runs in module_'s
// initialiser, SetUp turns a failed load into a fatal assertion with the last error code, and
// TearDown frees only a module that was loaded.
class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module_, nullptr) << "cannot load " << kProgram << " as data: " << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  static constexpr const char* kProgram = BRELINDE_PROGRAM;
  // LOAD_LIBRARY_AS_DATAFILE maps the file for resource lookups without running any of its code in
  // the test process.
  HMODULE module_ = LoadLibraryExA(kProgram, nullptr, LOAD_LIBRARY_AS_DATAFILE);
};

// The catalogue is the info picture plus kSlideCount slides, slide n under id kFirstSlideId + n
// with file SlideName(n); each must be an RCDATA resource of exactly the file's bytes.
TEST_F(ProgramResources, EveryPictureIsAnRcdataResourceOfItsFileBytes) {
  std::vector<std::pair<int, std::string>> catalogue = {{kInfoPictureId, "info.jpg"}};
  for (int n = 0; n < kSlideCount; ++n) catalogue.emplace_back(kFirstSlideId + n, SlideName(n));
  for (const auto& [id, file] : catalogue) {
    SCOPED_TRACE(file);
    const auto bytes = Resource(module_, id, MAKEINTRESOURCEW(10));  // RT_RCDATA
    const auto expected = PictureFile(file);
    // The sizes are asserted equal first, so std::equal below never reads past the end of
    // expected.
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin()));
  }
  // These three ids must hold no RCDATA resource; Resource returns an empty span when the lookup
  // fails.
  for (int id : {106, 109, 134}) {
    EXPECT_TRUE(Resource(module_, id, MAKEINTRESOURCEW(10)).empty()) << id;
  }
}

// Stores the first name the enumeration hands over into the LPCWSTR that found points to, and
// returns FALSE so the enumeration stops after it.
BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
  *reinterpret_cast<LPCWSTR*>(found) = name;
  return FALSE;
}

// An .ico file and an icon group share their layout up to each entry's last field: the file's
// offset of the image, the group's id of the RT_ICON resource that holds it.
#pragma pack(push, 2)
struct IconEntry {
  // Under pack(2) this is 12 bytes: four BYTEs, two WORDs and the image size, the part a file
  // entry and a group entry share.
  BYTE width, height, colors, reserved;
  WORD planes, bit_count;
  DWORD bytes;
};
// The 6-byte header both formats start with; count says how many entries follow it.
struct IconDir {
  WORD reserved, type, count;
};
#pragma pack(pop)

TEST_F(ProgramResources, TheFirstIconGroupIsTheLogoWithEveryImageOfItsFile) {
  LPCWSTR first = nullptr;
  EnumResourceNamesW(module_, MAKEINTRESOURCEW(14), FirstName,  // RT_GROUP_ICON
                     reinterpret_cast<LONG_PTR>(&first));
  ASSERT_NE(first, nullptr) << "no icon group";
  ASSERT_TRUE(IS_INTRESOURCE(first));
  const int group_id = static_cast<int>(reinterpret_cast<ULONG_PTR>(first));
  const auto group = Resource(module_, group_id, MAKEINTRESOURCEW(14));
  const std::string ico = ReadWholeFile(std::string(BRELINDE_SOURCE_DIR) + "/desktop/brelinde.ico");
  IconDir file_dir{}, group_dir{};
  std::memcpy(&file_dir, ico.data(), sizeof file_dir);
  ASSERT_GE(group.size(), sizeof group_dir);
  std::memcpy(&group_dir, group.data(), sizeof group_dir);
  EXPECT_EQ(group_dir.type, 1);  // icons
  ASSERT_EQ(group_dir.count, file_dir.count);
  ASSERT_GT(file_dir.count, 0);
  // With IconEntry at 12 bytes a file entry is 16 bytes (a 4-byte offset follows) and a group
  // entry 14 (a 2-byte id follows); a group of three images is then 6 + 3 * 14 = 48 bytes.
  constexpr size_t kFileEntry = sizeof(IconEntry) + 4, kGroupEntry = sizeof(IconEntry) + 2;
  // Requiring exactly header plus count entries keeps every group_entry read in the loop inside
  // the resource.
  ASSERT_EQ(group.size(), sizeof group_dir + group_dir.count * kGroupEntry);
  for (size_t i = 0; i < file_dir.count; ++i) {
    SCOPED_TRACE(i);
    IconEntry in_file{}, in_group{};
    const char* file_entry = ico.data() + sizeof file_dir + i * kFileEntry;
    const std::byte* group_entry = group.data() + sizeof group_dir + i * kGroupEntry;
    std::memcpy(&in_file, file_entry, sizeof in_file);
    std::memcpy(&in_group, group_entry, sizeof in_group);
    EXPECT_EQ(std::memcmp(&in_file, &in_group, sizeof in_file), 0);
    DWORD offset = 0;
    WORD icon_id = 0;
    std::memcpy(&offset, file_entry + sizeof in_file, sizeof offset);
    std::memcpy(&icon_id, group_entry + sizeof in_group, sizeof icon_id);
    const auto image = Resource(module_, icon_id, MAKEINTRESOURCEW(3));  // RT_ICON
    ASSERT_EQ(image.size(), in_file.bytes);
    // size_t{offset} widens before the addition, so the bound cannot wrap as a DWORD sum would,
    // and the memcmp below stays inside the file's bytes.
    ASSERT_LE(size_t{offset} + in_file.bytes, ico.size());
    EXPECT_EQ(std::memcmp(image.data(), ico.data() + offset, image.size()), 0);
  }
}

TEST(ProgramVersion, TheVersionBlockNamesTheProgramItsMakerAndItsVersion) {
  const char* program = BRELINDE_PROGRAM;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(program, &handle);
  ASSERT_GT(size, 0u) << GetLastError();
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(program, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // The fixed block carries a fixed signature value; matching it confirms that the root query
  // returned a real fixed-info block.
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  int major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(BRELINDE_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
  // A version "a.b.c" packs as a << 16 | b in the high word and c << 16 in the low one, the fourth
  // part zero: 1.4.2 gives 0x00010004 and 0x00020000.
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(major << 16 | minor));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(patch << 16));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  // The strings under the block's own translation.
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Four bytes is one pair of WORDs, language then code page, which is all the test reads.
  ASSERT_GE(length, 4u);
  char prefix[64];
  // Both WORDs are written as four lower-case hex digits, so language 0x0409 with code page 0x04b0
  // gives "\StringFileInfo\040904b0\".
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translation[0],
                translation[1]);
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"ProductName", "Brelinde"},
      {"CompanyName", "Brelinde developers"},
      {"FileDescription", "Brelinde screensaver"},
      {"FileVersion", BRELINDE_VERSION},
      {"ProductVersion", BRELINDE_VERSION},
      {"OriginalFilename", "Brelinde.scr"},
      {"LegalCopyright", "Copyright 2026 Brelinde developers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char* value = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), (prefix + std::string(c.name)).c_str(),
                               reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::string(value), c.value);
  }
}

}  // namespace
}  // namespace brelinde
