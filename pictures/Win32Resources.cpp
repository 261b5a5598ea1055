// ResourceBytes on Windows: the catalogue as RCDATA resources of the program's own module.
#include <windows.h>

#include "pictures/Resources.h"
#include "platform/Errors.h"

namespace brelinde {

std::span<const std::byte> ResourceBytes(int id) {
  const auto not_found = [id] {
    return EResNotFound(Format(msg::kResourceNotFound, static_cast<long long>(id)));
  };
  // An integer resource name is one 16-bit word, and 0 is none: any other id would be taken for a
  // different one.
  if (id <= 0 || id > 0xFFFF) throw not_found();
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!info) throw not_found();
  HGLOBAL handle = LoadResource(module, info);
  const void* data = handle ? LockResource(handle) : nullptr;
  if (!data) throw not_found();
  // Resources stay mapped with the module: the bytes are valid for the whole run.
  return {static_cast<const std::byte*>(data), SizeofResource(module, info)};
}

}  // namespace brelinde
