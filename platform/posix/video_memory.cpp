// Surface memory: 2 MB blocks with huge pages where the system has them.
#include "platform/posix/video_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace stand_in {

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t huge_page_bytes = size_t{2} << 20;
// Smaller surfaces (sprites, a window's few lines) would waste most of a block.
constexpr size_t smallest_in_blocks = size_t{1} << 20;
#endif
constexpr size_t line_alignment = 64;  // a cache line

size_t rounded_up(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

VideoMemory::VideoMemory(size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= smallest_in_blocks) {
    // Mapped one block more than needed, so that a 2 MB boundary lies within
    // the first block; what lies before it and after the last block is given back.
    const size_t blocks = rounded_up(bytes, huge_page_bytes);
    void* mapped = mmap(nullptr, blocks + huge_page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(mapped);
      const uintptr_t aligned = rounded_up(at, huge_page_bytes);
      const size_t before = aligned - at;  // less than a block, so some of the extra block lies after
      if (before > 0) munmap(mapped, before);
      munmap(reinterpret_cast<void*>(aligned + blocks), huge_page_bytes - before);
      madvise(reinterpret_cast<void*>(aligned), blocks, MADV_HUGEPAGE);  // a hint: refused, it stays small pages
      bytes_ = reinterpret_cast<uint8_t*>(aligned);
      reserved_ = blocks;
      std::memset(bytes_, 0, bytes);
      return;
    }
  }
#endif
  bytes_ = static_cast<uint8_t*>(std::aligned_alloc(line_alignment, rounded_up(bytes, line_alignment)));
  if (bytes_ == nullptr) throw std::bad_alloc();
  std::memset(bytes_, 0, bytes);
}

VideoMemory::~VideoMemory() {
#if defined(__linux__)
  if (reserved_ != 0) {
    munmap(bytes_, reserved_);
    return;
  }
#endif
  std::free(bytes_);
}

}  // namespace stand_in
