// Records of the public interface (a qv_song, a qv_device, a load's source
// reader) each in a heap of its own, through the seam's heap calls: the
// library needs no C++ run-time library for them, which the Windows package
// does not carry.
#pragma once

#include <cstdint>
#include <new>

#include "platform/win32.h"

namespace player {

// A new T, value-initialised, aligned to 64 bytes, in a heap of its own; null
// when memory cannot be had.
template <typename T>
T* record_new() {
  HANDLE heap = HeapCreate(0, 0, 0);
  if (heap == nullptr) return nullptr;
  constexpr size_t alignment = 64;
  void* room = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(T) + alignment + sizeof(HANDLE));
  if (room == nullptr) {
    HeapDestroy(heap);
    return nullptr;
  }
  // The heap's handle just before the record, which starts on the next 64-byte boundary.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(room) + sizeof(HANDLE) + alignment - 1) / alignment * alignment;
  *reinterpret_cast<HANDLE*>(start - sizeof(HANDLE)) = heap;
  return new (reinterpret_cast<void*>(start)) T();
}

// Ends the record and releases its heap. A null record is allowed.
template <typename T>
void record_delete(T* record) {
  if (record == nullptr) return;
  HANDLE heap = *reinterpret_cast<HANDLE*>(reinterpret_cast<uintptr_t>(record) - sizeof(HANDLE));
  record->~T();
  HeapDestroy(heap);
}

}  // namespace player
