// A preview's host as Windows' Display settings make it: a 152 x 112 window, Brelinde.scr started
// with "/p HWND" inside it. After SECONDS the host stops the show by HOW: "destroy" destroys its
// window, "close" sends WM_CLOSE to the show window, "endsession" the session's end to it. Prints
// the size of the host's child window at that moment, the process's exit code, and whether it
// ended within five seconds. "host up" first says that the host itself runs.
//   preview_host SCR SECONDS destroy|close|endsession
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  // Every line reaches the test even when the host dies after it.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 4) {
    std::printf("usage: preview_host SCR SECONDS destroy|close|endsession\n");
    return 2;
  }
  const std::string how = argv[3];
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PreviewHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"PreviewHost", L"Preview host", WS_POPUP | WS_VISIBLE, 100, 100,
                              152, 112, nullptr, nullptr, wc.hInstance, nullptr);
  if (!host) {
    std::printf("no host window %lu\n", GetLastError());
    return 2;
  }
  std::printf("host up\n");
  std::string command = std::string("\"") + argv[1] + "\" /p " +
                        std::to_string(static_cast<long long>(reinterpret_cast<INT_PTR>(host)));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("start failed %lu\n", GetLastError());
    return 2;
  }
  const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(argv[2]) * 1000);
  long child_width = 0, child_height = 0;
  while (GetTickCount() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (HWND child = GetWindow(host, GW_CHILD)) {
      RECT r;
      GetClientRect(child, &r);
      child_width = r.right;
      child_height = r.bottom;
    }
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
  }
  std::printf("child %ldx%ld\n", child_width, child_height);
  HWND child = GetWindow(host, GW_CHILD);
  if (how == "close") {
    PostMessageW(child, WM_CLOSE, 0, 0);
  } else if (how == "endsession") {
    DWORD_PTR may_end = 0;
    SendMessageTimeoutW(child, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 5000, &may_end);
    SendMessageTimeoutW(child, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 5000, nullptr);
    std::printf("query %s\n", may_end ? "yes" : "no");
  } else {
    DestroyWindow(host);
  }
  // A host goes on handling its messages while the show ends.
  bool ended = false;
  const DWORD give_up = GetTickCount() + 5000;
  while (!ended && GetTickCount() < give_up) {
    ended = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf("%s %lu\n", ended ? "ended" : "running", code);
  if (!ended) TerminateProcess(pi.hProcess, 1);
  if (IsWindow(host)) DestroyWindow(host);
  return 0;
}
