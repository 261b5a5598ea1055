// Starts a console build of the show (argv[1] /s) on a console of its own without a window (a
// console window would take the activation, which ends a show by itself), waits for its first
// slide page in the temp folder and then, for "c", sends Ctrl+C to every process of that console
// ("none" sends nothing). Prints "ended <exit code>", or "running" when the show has not ended
// 6 s later; it is then ended hard.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool SlidePageWritten() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((std::string(temp) + "ins*.htm").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  HANDLE file = CreateFileA((std::string(temp) + found.cFileName).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[4096] = {};
  DWORD read = 0;
  ReadFile(file, text, sizeof text - 1, &read, nullptr);
  CloseHandle(file);
  return std::strstr(text, "<img src=") != nullptr;
}

BOOL WINAPI LetPass(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: console_stop_host PROGRAM c|none\n");
    return 2;
  }
  const std::string how = argv[2];
  std::string command = std::string("\"") + argv[1] + "\" /s";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    std::printf("cannot start: %lu\n", GetLastError());
    return 1;
  }
  for (int i = 0; i < 200 && !SlidePageWritten(); ++i) Sleep(100);
  // The sender must be on the show's console; it lets the event pass by itself.
  FreeConsole();
  if (!AttachConsole(pi.dwProcessId)) std::fprintf(stderr, "attach: %lu\n", GetLastError());
  SetConsoleCtrlHandler(LetPass, TRUE);
  if (how == "c" && !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    std::fprintf(stderr, "Ctrl+C not sent: %lu\n", GetLastError());
  }
  DWORD code = 0;
  if (WaitForSingleObject(pi.hProcess, 6000) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(pi.hProcess, &code)) {
    std::printf("ended %lu\n", code);
  } else {
    std::printf("running\n");
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  std::fflush(stdout);
  return 0;
}
