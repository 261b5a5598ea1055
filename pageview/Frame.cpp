#include "pageview/Frame.h"

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdint>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define BRELINDE_PLAIN_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELINDE_PLAIN_FRAMES 1
#endif
#endif

namespace brelinde::pageview {

#if defined(__linux__) && !defined(BRELINDE_PLAIN_FRAMES)
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t MappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

// A frame of 2 MB or more gets a mapping of its own on a 2 MB boundary, marked for large pages
// before anything touches it. Under the address sanitizer frames stay on the heap, where it
// watches their ends.
void* AllocateFrameMemory(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const size_t length = MappedLength(bytes);
  void* raw =
      mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  // The mapping has a large page to spare: what lies before the boundary and after the frame
  // goes back.
  const size_t skip = (kHugePage - reinterpret_cast<uintptr_t>(raw) % kHugePage) % kHugePage;
  char* const aligned = static_cast<char*>(raw) + skip;
  if (skip > 0) munmap(raw, skip);
  if (skip < kHugePage) munmap(aligned + length, kHugePage - skip);
  // Advice only: where the system has no large page to give, small ones serve.
  madvise(aligned, length, MADV_HUGEPAGE);
  return aligned;
}

void FreeFrameMemory(void* p, size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(p);
    return;
  }
  munmap(p, MappedLength(bytes));
}
#else
void* AllocateFrameMemory(size_t bytes) { return ::operator new(bytes); }
void FreeFrameMemory(void* p, size_t) noexcept { ::operator delete(p); }
#endif

}  // namespace brelinde::pageview
