// A stand-in for the system's MPR.DLL: with BRELINDE_WITH_ENTRY it exports PwdChangePasswordA,
// which writes its arguments as one line "<provider> <owner> <reserved1> <reserved2>" to the file
// named by BRELINDE_TEST_MPR_LOG; "freed" follows when the library is freed (not at the end of
// the process).
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

void Log(const char* line) {
  char path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("BRELINDE_TEST_MPR_LOG", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fputs(line, f);
    std::fclose(f);
  }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) Log("freed\n");
  return TRUE;
}

#ifdef BRELINDE_WITH_ENTRY
extern "C" __declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD reserved1, DWORD reserved2) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %lld %lu %lu\n", provider ? provider : "(null)",
                static_cast<long long>(reinterpret_cast<intptr_t>(owner)),
                static_cast<unsigned long>(reserved1), static_cast<unsigned long>(reserved2));
  Log(line);
  return 0;
}
#endif
