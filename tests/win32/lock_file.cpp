// Holds a file open the way a program that wants it for itself does (no sharing at all), so that
// every other open of it fails with a sharing violation: lock_file PATH. Prints "locked" once the
// file is held, then keeps it until its stdin closes or it is killed.
#include <windows.h>

#include <cstdio>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 2) {
    std::fprintf(stderr, "usage: lock_file PATH\n");
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("failed %lu\n", GetLastError());
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  char buf[256];
  DWORD n = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &n, nullptr) && n != 0) {
  }
  CloseHandle(file);
  return 0;
}
