// The settings dialog of Brelinde.scr seen from another program, as Windows sees it.
//
//   config_probe look
//     Prints the open dialog's state, one "name value" a line: title, client size, owner handle,
//     whether it has a system menu or a sizing border, is enabled, is centred on the screen, the
//     page shown, the list's selection, its box and row height, the choice of pictures (0 the
//     built-in ones, 1 a folder's), the control with the focus (its class and text) and, while the
//     list is open, its size.
//   config_probe controls
//     Prints every shown control of the dialog, one a line: "CLASS X,Y WxH TEXT", its place in
//     its parent's client area (a page, the panel, the dialog). For the memo TEXT is its line
//     count and where lines 13 and 16 lie, in its parent's coordinates; for the folder field its
//     text.
//   config_probe type TEXT
//     Puts TEXT (UTF-8) into the dialog's folder field as a user's typing changes it (the field
//     tells the dialog of the change).
//   config_probe end
//     Ends every process that has a settings dialog window, shown or not, or a host window of
//     this probe (a test's clean-up: the wine command's own process is not the program's).
//   config_probe host SCR handle|foreground
//     A host window as Windows' Display settings make one: starts "SCR /c:HWND" (handle) or, as
//     the foreground window, "SCR /c" (foreground). Prints "host HWND" at once; when the program
//     has ended: whether the host was disabled while the dialog was up, whether it is enabled and
//     in the foreground again, and the exit code.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kDialogClass[] = L"BrelindeConfigPanel";
constexpr wchar_t kHostClass[] = L"ConfigHost";

std::string Narrow(const wchar_t* text) {
  char buffer[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
  return buffer;
}

std::string ClassOf(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return Narrow(name);
}

std::string TextOf(HWND window) {
  wchar_t text[256] = {};
  // The text as the window keeps it, without a message to a busy window.
  InternalGetWindowText(window, text, 256);
  return Narrow(text);
}

bool HasClass(HWND window, const wchar_t* window_class) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return lstrcmpiW(name, window_class) == 0;
}

// The first window of a class among those an enumeration visits.
struct Search {
  const wchar_t* window_class;
  bool visible_only;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (!HasClass(window, search->window_class)) return TRUE;
  if (search->visible_only && !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// The dialog's top-level window, of this or of any other process.
HWND FindDialog() {
  Search search{kDialogClass, true, nullptr};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindChild(HWND parent, const wchar_t* window_class) {
  Search search{window_class, false, nullptr};
  EnumChildWindows(parent, Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The transition list: of the dialog's lists the one with more entries than the two choices of
// pictures.
BOOL CALLBACK VisitTransitionList(HWND window, LPARAM data) {
  if (!HasClass(window, L"ComboBox") || SendMessageW(window, CB_GETCOUNT, 0, 0) <= 2) return TRUE;
  *reinterpret_cast<HWND*>(data) = window;
  return FALSE;
}

HWND FindTransitionList(HWND dialog) {
  HWND found = nullptr;
  EnumChildWindows(dialog, VisitTransitionList, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The choice of pictures: the list of two entries.
BOOL CALLBACK VisitPicturesList(HWND window, LPARAM data) {
  if (!HasClass(window, L"ComboBox") || SendMessageW(window, CB_GETCOUNT, 0, 0) != 2) return TRUE;
  *reinterpret_cast<HWND*>(data) = window;
  return FALSE;
}

BOOL CALLBACK EndOwner(HWND window, LPARAM) {
  if (!HasClass(window, kDialogClass) && !HasClass(window, kHostClass)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  return TRUE;
}

long long Handle(HWND window) {
  return static_cast<long long>(static_cast<int32_t>(reinterpret_cast<INT_PTR>(window)));
}

int Look() {
  HWND dialog = FindDialog();
  if (!dialog) {
    std::printf("dialog none\n");
    return 1;
  }
  RECT client;
  GetClientRect(dialog, &client);
  const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  std::printf("title %s\n", TextOf(dialog).c_str());
  std::printf("client %ldx%ld\n", client.right, client.bottom);
  std::printf("owner %lld\n", Handle(GetWindow(dialog, GW_OWNER)));
  std::printf("sysmenu %s\n", (style & WS_SYSMENU) ? "yes" : "no");
  std::printf("sizing %s\n", (style & WS_THICKFRAME) ? "yes" : "no");
  std::printf("enabled %s\n", IsWindowEnabled(dialog) ? "yes" : "no");
  RECT frame;
  GetWindowRect(dialog, &frame);
  const long dx = frame.left + frame.right - GetSystemMetrics(SM_CXSCREEN);
  const long dy = frame.top + frame.bottom - GetSystemMetrics(SM_CYSCREEN);
  std::printf("centred %s\n", dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 ? "yes" : "no");
  if (HWND tabs = FindChild(dialog, L"SysTabControl32")) {
    std::printf("page %d\n", static_cast<int>(SendMessageW(tabs, 0x130B, 0, 0)));  // TCM_GETCURSEL
  }
  if (HWND list = FindTransitionList(dialog)) {
    std::printf("selection %d\n", static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)));
    RECT field;
    GetWindowRect(list, &field);
    std::printf("field %ldx%ld\n", field.right - field.left, field.bottom - field.top);
    std::printf("row %d\n", static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0)));
  }
  HWND pictures = nullptr;
  EnumChildWindows(dialog, VisitPicturesList, reinterpret_cast<LPARAM>(&pictures));
  if (pictures) {
    std::printf("pictures %d\n", static_cast<int>(SendMessageW(pictures, CB_GETCURSEL, 0, 0)));
  }
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus) {
    std::printf("focus %s %s\n", ClassOf(gui.hwndFocus).c_str(), TextOf(gui.hwndFocus).c_str());
  }
  HWND open_list = nullptr;
  while ((open_list = FindWindowExW(nullptr, open_list, L"ComboLBox", nullptr))) {
    if (!IsWindowVisible(open_list)) continue;
    RECT r;
    GetWindowRect(open_list, &r);
    std::printf("list %ldx%ld\n", r.right - r.left, r.bottom - r.top);
  }
  return 0;
}

BOOL CALLBACK PrintControl(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  HWND parent = GetParent(window);
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  const std::string window_class = ClassOf(window);
  std::string text = "\"" + TextOf(window) + "\"";
  const bool multiline = (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) != 0;
  if (window_class == "Edit" && !multiline) {
    // An edit keeps its text in a buffer of its own: asked for, not read from the window.
    wchar_t field[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(field));
    text = "\"" + Narrow(field) + "\"";
  }
  if (window_class == "Edit" && multiline) {
    // Where a line starts: EM_LINEINDEX, then EM_POSFROMCHAR (client coordinates, packed).
    const auto line_top = [&](int line) {
      const LRESULT index = SendMessageW(window, EM_LINEINDEX, line, 0);
      const LRESULT at = SendMessageW(window, EM_POSFROMCHAR, index, 0);
      return r.top + static_cast<short>(HIWORD(at));
    };
    text = std::to_string(SendMessageW(window, EM_GETLINECOUNT, 0, 0)) + " lines, line 13 at " +
           std::to_string(line_top(13)) + ", line 16 at " + std::to_string(line_top(16));
  }
  std::printf("%s %ld,%ld %ldx%ld %s\n", window_class.c_str(), r.left, r.top, r.right - r.left,
              r.bottom - r.top, text.c_str());
  return TRUE;
}

int Controls() {
  HWND dialog = FindDialog();
  if (!dialog) return 1;
  EnumChildWindows(dialog, PrintControl, 0);
  return 0;
}

// The folder field: the dialog's one edit that takes a single line.
BOOL CALLBACK VisitFolderField(HWND window, LPARAM data) {
  if (!HasClass(window, L"Edit") || (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE)) return TRUE;
  *reinterpret_cast<HWND*>(data) = window;
  return FALSE;
}

int Type(const wchar_t* text) {
  HWND dialog = FindDialog();
  HWND field = nullptr;
  if (dialog) EnumChildWindows(dialog, VisitFolderField, reinterpret_cast<LPARAM>(&field));
  if (!field) return 1;
  // The edit tells its parent of the new text (EN_CHANGE), as it does for typing.
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return 0;
}

int End() {
  EnumWindows(EndOwner, 0);
  return 0;
}

int Host(const char* scr, const std::string& mode) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kHostClass;
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, kHostClass, L"Dialog host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                              20, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  if (!host) return 2;
  SetForegroundWindow(host);
  std::printf("host %lld\n", Handle(host));
  std::fflush(stdout);
  std::string command = std::string("\"") + scr + "\" /c";
  if (mode == "handle") command += ":" + std::to_string(Handle(host));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("start failed %lu\n", GetLastError());
    return 2;
  }
  // The host goes on handling its messages while the dialog is up, as a real one does.
  bool disabled_while_open = false, ended = false;
  const DWORD give_up = GetTickCount() + 90000;
  while (!ended && GetTickCount() < give_up) {
    ended = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (!ended && FindDialog() && !IsWindowEnabled(host)) disabled_while_open = true;
  }
  // A moment for the activation that the dialog's end gave the host to arrive.
  for (int i = 0; i < 10; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(20);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf("disabled-while-open %s\n", disabled_while_open ? "yes" : "no");
  std::printf("enabled-after %s\n", IsWindowEnabled(host) ? "yes" : "no");
  std::printf("foreground-after %s\n", GetForegroundWindow() == host ? "yes" : "no");
  if (ended)
    std::printf("exit %lu\n", code);
  else
    std::printf("exit running\n");
  if (!ended) TerminateProcess(pi.hProcess, 1);
  DestroyWindow(host);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "type" && argc == 3) {
    // The text as given, not through the ANSI code page of argv.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    const int code = wide && count == 3 ? Type(wide[2]) : 2;
    LocalFree(wide);
    return code;
  }
  if (command == "look" && argc == 2) return Look();
  if (command == "end" && argc == 2) return End();
  if (command == "controls" && argc == 2) return Controls();
  if (command == "host" && argc == 4) return Host(argv[2], argv[3]);
  std::fprintf(
      stderr,
      "usage: config_probe look | controls | type TEXT | end | host SCR handle|foreground\n");
  return 2;
}
