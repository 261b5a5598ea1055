/*
 * Tests Win32System against the real Windows API and, for SystemParametersInfo and ShellExecute,
 * against recording functions passed to its constructor that append each call's arguments to a
 * global vector, which each such test clears first. The temp-file tests use a fixture whose
 * members are built in declaration order: a fresh folder, then the temp variable pointed at it,
 * then the Win32System. Window, cursor and library tests create a real top-level window through
 * TestWindow and pump its message queue after changes. A last test checks how message box texts
 * are widened from UTF-8.
 */
#include "platform/win32/Win32System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/win32/MessageBoxes.h"
#include "protocol/Tools.h"
#include "show/TempNames.h"
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempFolder;

struct SpiCall {
  UINT action, param;
  PVOID data;
  UINT flags;
};
// A global, so that RecordSpi can be handed over as a plain function pointer without captured
// state.
std::vector<SpiCall> g_spi_calls;

// Returning TRUE makes every recorded call look successful to Win32System.
BOOL WINAPI RecordSpi(UINT action, UINT param, PVOID data, UINT flags) {
  g_spi_calls.push_back({action, param, data, flags});
  return TRUE;
}

// Switching on and then off must give two calls that differ only in param, 1 and then 0.
TEST(Win32System, SaverRunningIsSystemParametersInfo97WithTheScratchVariable) {
  g_spi_calls.clear();
  Win32System sys(RecordSpi);
  sys.SetScreenSaverRunning(true);
  sys.SetScreenSaverRunning(false);
  ASSERT_EQ(g_spi_calls.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_spi_calls[i].action, 97u);
    EXPECT_EQ(g_spi_calls[i].param, i == 0 ? 1u : 0u);
    EXPECT_EQ(g_spi_calls[i].data, &SaverRunningScratch);  // the process-wide one, never nullptr
    EXPECT_EQ(g_spi_calls[i].flags, 0u);                   // no profile write, no broadcast
  }
}

struct ShellExecuteCall {
  HWND owner;
  std::string verb, file;
  bool parameters, directory;  // whether either was given
  INT show;
};
std::vector<ShellExecuteCall> g_shell_calls;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                    LPCSTR directory, INT show) {
  // Null strings are recorded as "(null)", since building a std::string from a null pointer is
  // undefined; a missing verb then shows up in the failure text.
  g_shell_calls.push_back({owner, verb ? verb : "(null)", file ? file : "(null)",
                           parameters != nullptr, directory != nullptr, show});
  // ShellExecute results above 32 mean success, so 42 lets OpenUrl report success.
  return reinterpret_cast<HINSTANCE>(INT_PTR{42});
}

TEST(Win32System, APageOpensForItsOwnerShown) {
  g_shell_calls.clear();
  Win32System sys(RecordSpi, RecordShellExecute);
  // A handle of 32 bits with the top bit set, as Windows sign-extends them on x64.
  const WindowHandle owners[] = {0x2a0b6, static_cast<WindowHandle>(0x8001'0010u), 0};
  for (const WindowHandle owner : owners) EXPECT_TRUE(sys.OpenUrl(owner, "https://example.org/"));
  ASSERT_EQ(g_shell_calls.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ShellExecuteCall& call = g_shell_calls[i];
    // ToHwnd of each owner, including the sign-extended one and 0, must be exactly the HWND
    // ShellExecute received.
    EXPECT_EQ(call.owner, ToHwnd(owners[i]));
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, "https://example.org/");
    EXPECT_FALSE(call.parameters);
    EXPECT_FALSE(call.directory);
    EXPECT_EQ(call.show, 5);  // SW_SHOW
  }
}

// Members are built in declaration order, so the temp variable already points at dir_ when sys_ is
// constructed.
class Win32TempTest : public ::testing::Test {
 protected:
  TempFolder dir_{"brelinde-win32"};
  ScopedEnv tmp_{test_support::kTempFolderVariable, dir_.Path()};
  Win32System sys_;
};

TEST_F(Win32TempTest, NamesComeFromGetTempFileNameInTheTempFolder) {
  const std::string folder = sys_.TempPath();
  // TempPath ends in a backslash, so it is compared against the folder with one appended.
  EXPECT_EQ(fs::path(folder), fs::path(dir_.Path() + "\\"));
  const std::string first = sys_.CreateTempFile(folder, "inst");
  const std::string second = sys_.CreateTempFile(folder, "inst");
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    const std::string name = fs::path(path).filename().string();
    // GetTempFileName uses at most three characters of the prefix, so "inst" yields names starting
    // "ins".
    EXPECT_EQ(name.substr(0, 3), "ins") << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    // Windows writes the number in upper case, Wine in lower case.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFabcdef", 3), name.size() - 4) << name;
    EXPECT_TRUE(fs::is_regular_file(path)) << "the reservation is the file itself";
    EXPECT_TRUE(sys_.RemoveFile(path));
  }
  const std::string page = MakeTempName("htm");
  EXPECT_EQ(fs::path(page).parent_path(), fs::path(dir_.Path()));
  EXPECT_EQ(page.substr(page.size() - 4), ".htm");
  // Both files were removed above, so the folder is empty only if MakeTempName left no reservation
  // file of its own.
  EXPECT_TRUE(fs::is_empty(dir_.Path())) << "a reservation file was left behind";
}

// With the temp variable naming a folder that does not exist, MakeTempName must throw EInOutError
// whose text starts with "Temp-Ordner" and the path in Windows separators.
TEST_F(Win32TempTest, AMissingTempFolderIsReported) {
  tmp_.Set(dir_.File("missing"));
  try {
    (void)MakeTempName("jpg");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    const std::string missing = fs::path(dir_.File("missing")).make_preferred().string();
    EXPECT_EQ(std::string(e.what()).rfind("Temp-Ordner \"" + missing, 0), 0u) << e.what();
  }
}

// A read-only file is still removed, and a second removal reports false; a symbolic link is
// neither written through nor followed on removal, so the target keeps its text.
TEST_F(Win32TempTest, ReadOnlyFilesAreDeletedAndLinksNeverFollowed) {
  const std::string target = dir_.Write("victim", "keep me");
  const std::string readonly = dir_.Write("readonly.htm", "x");
  ASSERT_TRUE(SetFileAttributesA(readonly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(sys_.RemoveFile(readonly));
  EXPECT_FALSE(fs::exists(readonly));
  EXPECT_FALSE(sys_.RemoveFile(readonly));

  const std::string link = dir_.File("page.htm");
  // Creating symbolic links can fail for lack of the right privilege, so the link half is skipped
  // then.
  if (!test_support::MakeSymlink(target, link)) GTEST_SKIP() << "no symbolic links here";
  EXPECT_THROW(WriteWholeFile(link, std::string_view("evil")), EFCreateError);
  EXPECT_EQ(ReadWholeFile(target), "keep me");
  EXPECT_TRUE(sys_.RemoveFile(link));
  EXPECT_EQ(ReadWholeFile(target), "keep me");
}

// A plain top-level window of the test's own.
class TestWindow {
 public:
  // Later constructions find the class already registered; CreateWindowExW still uses that
  // registration.
  TestWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BrelindeTestWindow";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"Brelinde test", WS_OVERLAPPEDWINDOW, 40, 30, 200,
                            150, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    // Pumping lets the new window handle its show and activation messages before a test relies on
    // them.
    Pump();
  }
  ~TestWindow() { Destroy(); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  // Clearing hwnd_ lets a test destroy the window early without the destructor destroying it
  // again.
  void Destroy() {
    if (hwnd_) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

TEST(Win32System, CursorPositionAndDisplayCount) {
  Win32System sys;
  TestWindow window;  // a program with a window on the display, as the show is
  ASSERT_TRUE(SetCursorPos(123, 45));
  // The X server moves the pointer when it gets to it; a fresh prefix's desktop may still start.
  TPoint where = sys.GetCursorPos();
  // Up to 100 tries 50 ms apart, so about five seconds for the pointer to arrive.
  for (int tries = 0; tries < 100 && where != TPoint{123, 45}; ++tries) {
    Sleep(50);
    SetCursorPos(123, 45);
    where = sys.GetCursorPos();
  }
  POINT raw{};
  EXPECT_EQ(where, (TPoint{123, 45}))
      << "GetCursorPos: " << (::GetCursorPos(&raw) ? "ok" : SystemErrorText(GetLastError()));
  // ShowCursor returns the display counter, so showing after hiding must give the hidden value
  // plus one.
  const int hidden = sys.ShowCursor(false);
  EXPECT_EQ(sys.ShowCursor(true), hidden + 1);
}

TEST(Win32System, ForegroundWindowRectangleAndEnabling) {
  Win32System sys;
  TestWindow window;
  const WindowHandle handle = FromHwnd(window.get());
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(sys.SetForegroundWindow(handle));
  TestWindow::Pump();
  EXPECT_EQ(sys.GetForegroundWindow(), handle);
  EXPECT_EQ(ToHwnd(sys.GetForegroundWindow()), window.get());

  const auto rect = sys.GetWindowRect(handle);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->Width(), 200);
  EXPECT_EQ(rect->Height(), 150);

  EXPECT_TRUE(sys.EnableWindow(handle, false));
  EXPECT_FALSE(IsWindowEnabled(window.get()));
  EXPECT_TRUE(sys.EnableWindow(handle, true));
  EXPECT_TRUE(IsWindowEnabled(window.get()));

  window.Destroy();
  // After destruction the handle names no window, so both calls report failure, as for handle 0.
  EXPECT_FALSE(sys.GetWindowRect(handle));
  EXPECT_FALSE(sys.EnableWindow(handle, false));
  EXPECT_FALSE(sys.GetWindowRect(0));
}

TEST(Win32System, NtFamilySystemFolderAndLibraries) {
  Win32System sys;
  EXPECT_EQ(sys.GetVersionPlatformId(), kPlatformWin32NT);
  const std::string folder = sys.SystemDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::is_directory(folder)) << folder;

  LibraryHandle kernel = sys.LoadLib(SystemLibraryPath("KERNEL32.DLL"));
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(sys.GetProcAddress(kernel, "GetTickCount"), nullptr);
  EXPECT_EQ(sys.GetProcAddress(kernel, "NoSuchEntry"), nullptr);
  sys.FreeLibrary(kernel);
  // The older family's password library is not part of the NT family.
  EXPECT_EQ(sys.LoadLib(SystemLibraryPath("PASSWORD.CPL")), nullptr);
}

TEST(MessageBoxes, TextsAreWidenedFromUtf8) {
  // UTF-8 umlauts become single wide characters.
  EXPECT_EQ(Widen("Ungültiger Datentyp für 'Effect'"), L"Ungültiger Datentyp für 'Effect'");
  EXPECT_EQ(Widen(""), L"");
  // Bytes that are no UTF-8 (a path from an A function) still arrive, one character each.
  EXPECT_EQ(Widen("C:\\M\xfcller").size(), 9u);
}

}  // namespace
}  // namespace brelinde
