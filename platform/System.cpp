/*
 * Returns the installed services, else a native instance built only on the first call that finds
 * none installed.
 */
#include "platform/System.h"

#include "platform/NativeSystem.h"

namespace brelinde {
namespace {
System* g_installed = nullptr;
}  // namespace

System& Sys() {
  if (g_installed) return *g_installed;
  static NativeSystem real;
  return real;
}

void SetSystem(System* system) { g_installed = system; }

}  // namespace brelinde
