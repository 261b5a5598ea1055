// A preview's host as Windows' Display settings make it: a 152 x 112 window, Brelinde.scr started
// with "/p HWND" inside it. After SECONDS the host destroys its window; prints the child windows
// the host holds at the end, the process's exit code, and whether it ended within five seconds of that.
//   preview_host SCR SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PreviewHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"PreviewHost", L"Preview host", WS_POPUP | WS_VISIBLE, 100, 100,
                              152, 112, nullptr, nullptr, wc.hInstance, nullptr);
  if (!host) return 2;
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
  DestroyWindow(host);
  const bool ended = WaitForSingleObject(pi.hProcess, 5000) == WAIT_OBJECT_0;
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf("%s %lu\n", ended ? "ended" : "running", code);
  if (!ended) TerminateProcess(pi.hProcess, 1);
  return 0;
}
