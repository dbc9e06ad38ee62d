// Replaces every form of the global operator new with a counting one over
// malloc; a sanitizer's runtime brings its own of each form, so all are here.
#include "tests/support/alloc_counter.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Atomic so that threads may allocate at the same time. It is constant-initialised, so allocations
// made by static constructors in other files are counted too, whatever order those run in.
std::atomic<uint64_t> allocations{0};

// The strictest alignment malloc promises; stricter requests go to aligned_alloc.
constexpr std::size_t plain = alignof(std::max_align_t);

// Null when the heap is exhausted.
void* counted_allocation(std::size_t size, std::size_t alignment) noexcept {
  // Counted before the heap is asked, so a request that fails counts too. Relaxed order is enough:
  // no other data is published through the counter.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // Every request gets at least one byte; aligned_alloc wants a multiple of the alignment.
  const std::size_t rounded =
      (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
  // For 100 bytes at alignment 64, rounded is (100 + 63) / 64 * 64 = 128; for 0 bytes at 16 it is
  // 16. Blocks from either function go back through free, so the deletes need not know which was
  // used.
  return alignment <= plain ? std::malloc(rounded) : std::aligned_alloc(alignment, rounded);
}

// The throwing forms must not return null, so a failed allocation becomes bad_alloc here.
void* counted_or_throw(std::size_t size, std::size_t alignment) {
  void* block = counted_allocation(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

std::size_t bytes(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

}  // namespace

// The count is never reset: compare a reading before the code in question with one after it.
uint64_t alloc_counter_count() { return allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return counted_or_throw(size, plain); }
void* operator new[](std::size_t size) { return counted_or_throw(size, plain); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return counted_or_throw(size, bytes(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return counted_or_throw(size, bytes(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size, plain);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted_allocation(size, bytes(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted_allocation(size, bytes(alignment));
}

// free needs neither size nor alignment, so the deletes ignore both. They leave the counter alone:
// it counts allocations made, not blocks alive.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
// The language calls the nothrow deletes itself when a constructor throws inside a nothrow new.
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
