// The kinds of input source, each a table of operations over the load's own
// SourceReader: a raw-data resource and a memory block share the memory
// reader; a disk file is read through its handle and a buffer of its own; a
// pipe, a FIFO or a terminal, and a stream given as a read function, are
// read forward into a block of memory only as far as the loader asks.
// Positions and sizes are 64-bit.
#include "player/input_sources.h"

#include <cstring>

namespace player {

namespace {

void memory_read(SourceReader& r, void* destination, uint32_t count) {
  // position never exceeds size, so the difference cannot wrap
  uint64_t left = r.memory.size - r.memory.position;
  uint32_t copied = count < left ? count : static_cast<uint32_t>(left);
  if (copied != 0) std::memcpy(destination, r.memory.base + r.memory.position, copied);
  std::memset(static_cast<char*>(destination) + copied, 0, count - copied);
  r.memory.position += copied;
}

uint64_t memory_reach(SourceReader& r, uint64_t end) { return end < r.memory.size ? end : r.memory.size; }

void memory_seek(SourceReader& r, uint64_t position) {
  r.memory.position = position < r.memory.size ? position : r.memory.size;
}

void resource_open(SourceReader& r, const void* source) {
  HRSRC found = FindResourceA(r.resource_module, static_cast<LPCSTR>(source), RT_RCDATA);
  r.memory.base = nullptr;
  r.memory.size = 0;  // a resource that cannot be found reads as empty
  if (found != nullptr) {
    HGLOBAL loaded = LoadResource(r.resource_module, found);
    r.memory.base = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (r.memory.base != nullptr) r.memory.size = SizeofResource(r.resource_module, found);
  }
}

void memory_open(SourceReader& r, const void* source) {
  r.memory.base = static_cast<const uint8_t*>(source);
  if (r.memory.base == nullptr) r.memory.size = 0;
}

void memory_close(SourceReader&) {}

// A stream: its bytes are kept in one block of a heap of its own, doubled
// as it fills (each larger block in a new heap, the old heap released).
// Reading forward stops at `end`, at the stream's end, on an error, or
// beyond stream_limit, which marks it as too large.
size_t handle_read(void* user, void* buffer, size_t bytes) {
  DWORD got = 0;
  const DWORD asked = bytes < file_buffer_bytes ? static_cast<DWORD>(bytes) : file_buffer_bytes;
  if (!ReadFile(static_cast<HANDLE>(user), buffer, asked, &got, nullptr)) return 0;  // a closed pipe ends the stream
  return got <= asked ? got : 0;
}

bool stream_grow(SourceReader& r, uint64_t wanted) {
  uint64_t larger = r.stream_capacity == 0 ? file_buffer_bytes : 2 * r.stream_capacity;
  while (larger < wanted) larger *= 2;
  if (larger > stream_limit + 1) larger = stream_limit + 1;  // one byte more tells
  HANDLE heap = HeapCreate(0, 0, 0);
  uint8_t* grown = heap != nullptr ? static_cast<uint8_t*>(HeapAlloc(heap, 0, static_cast<SIZE_T>(larger))) : nullptr;
  if (grown == nullptr) {
    if (heap != nullptr) HeapDestroy(heap);
    r.too_large = true;  // more than this process can hold
    return false;
  }
  if (r.memory.size != 0) std::memcpy(grown, r.memory.base, static_cast<size_t>(r.memory.size));
  if (r.stream_heap != nullptr) HeapDestroy(r.stream_heap);
  r.stream_heap = heap;
  r.memory.base = grown;
  r.stream_capacity = larger;
  return true;
}

uint64_t stream_reach(SourceReader& r, uint64_t end) {
  while (!r.stream_ended && r.memory.size < end) {
    if (r.memory.size == r.stream_capacity) {
      if (r.stream_capacity > stream_limit || !stream_grow(r, end < stream_limit + 1 ? end : stream_limit + 1)) {
        r.too_large = true;
        r.stream_ended = true;
        break;
      }
    }
    const uint64_t room = r.stream_capacity - r.memory.size;
    const uint64_t want = end - r.memory.size;
    const size_t asked = static_cast<size_t>(room < want ? room : want);
    const size_t got = r.stream_read(r.stream_user, const_cast<uint8_t*>(r.memory.base) + r.memory.size, asked);
    if (got == static_cast<size_t>(-1)) r.failed = true;
    if (got == 0 || got > asked) {
      r.stream_ended = true;
      break;
    }
    r.memory.size += got;
  }
  return memory_reach(r, end);
}

void stream_read(SourceReader& r, void* destination, uint32_t count) {
  stream_reach(r, r.memory.position + count);
  memory_read(r, destination, count);
}

void stream_close(SourceReader& r) {
  if (r.stream_heap != nullptr) HeapDestroy(r.stream_heap);
  r.stream_heap = nullptr;
  r.memory = MemoryReader{};
}

void stream_open(SourceReader& r, const void*) {
  r.memory = MemoryReader{};
  r.stream_heap = nullptr;
  r.stream_capacity = 0;
  r.stream_ended = false;
}

// A disk file is read through a buffer of 64 KB: reads and seeks inside it
// cost no system call, a read outside it refills it from the position (reads
// of a buffer's size or more go straight to their destination), and the
// file's size is asked once at opening. Anything else (a pipe, a FIFO, a
// terminal, a character device) cannot seek: it is read as a stream, through
// the one handle opened.

// Reads up to count bytes at the reader's position into destination; the
// number of bytes delivered, 0 at the end or on an error.
uint32_t read_at_position(SourceReader& r, void* destination, uint32_t count) {
  if (r.file_pointer != r.position) {
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(r.position);
    if (!SetFilePointerEx(r.file, target, nullptr, FILE_BEGIN)) {
      r.failed = true;
      return 0;
    }
    r.file_pointer = r.position;
  }
  DWORD got = 0;
  if (!ReadFile(r.file, destination, count, &got, nullptr) || got > count) {
    r.failed = true;
    got = 0;
  }
  r.file_pointer += got;
  return got;
}

void file_read(SourceReader& r, void* destination, uint32_t count) {
  if (r.is_stream) return stream_read(r, destination, count);
  uint8_t* out = static_cast<uint8_t*>(destination);
  while (count != 0 && r.position < r.size) {
    uint64_t left = r.size - r.position;
    uint32_t wanted = count < left ? count : static_cast<uint32_t>(left);
    uint64_t offset = r.position - r.buffer_start;  // wraps when before the buffer
    uint32_t got;
    if (offset < r.buffer_fill) {
      uint64_t held = r.buffer_fill - offset;
      got = wanted < held ? wanted : static_cast<uint32_t>(held);
      std::memcpy(out, r.buffer + offset, got);
    } else if (wanted >= file_buffer_bytes) {
      got = read_at_position(r, out, wanted);
    } else {
      // No more than the file holds: a read that would find its end costs one more call.
      r.buffer_start = r.position;
      r.buffer_fill = read_at_position(r, r.buffer, left < file_buffer_bytes ? static_cast<uint32_t>(left) : file_buffer_bytes);
      if (r.buffer_fill == 0) break;  // the file ended early: the rest reads as zeros
      continue;
    }
    if (got == 0) break;
    out += got;
    count -= got;
    r.position += got;
  }
  std::memset(out, 0, count);
}

uint64_t file_reach(SourceReader& r, uint64_t end) {
  if (r.is_stream) return stream_reach(r, end);
  return end < r.size ? end : r.size;
}

void file_seek(SourceReader& r, uint64_t position) {
  if (r.is_stream) return memory_seek(r, position);
  r.position = position < r.size ? position : r.size;
}

void file_open(SourceReader& r, const void* source) {
  r.file = CreateFileA(static_cast<LPCSTR>(source), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  r.size = 0;
  r.position = 0;
  r.file_pointer = 0;
  r.buffer_start = 0;
  r.buffer_fill = 0;
  r.is_stream = false;
  if (r.file == INVALID_HANDLE_VALUE) {
    r.not_opened = true;
    return;  // reads as empty
  }
  LARGE_INTEGER size;
  if (GetFileType(r.file) == FILE_TYPE_DISK && GetFileSizeEx(r.file, &size)) {
    r.size = size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
  } else {
    r.is_stream = true;
    r.stream_read = handle_read;
    r.stream_user = r.file;
    stream_open(r, nullptr);
  }
}

void file_close(SourceReader& r) {
  if (r.file != INVALID_HANDLE_VALUE) CloseHandle(r.file);
  if (r.is_stream) stream_close(r);
  r.file = INVALID_HANDLE_VALUE;
  r.is_stream = false;
  r.size = 0;
}

// Indexed by kind: 0 resource, 1 memory block, 2 file, 3 stream.
const InputSource source_kinds[] = {
    {resource_open, memory_read, memory_reach, memory_seek, memory_close},
    {memory_open, memory_read, memory_reach, memory_seek, memory_close},
    {file_open, file_read, file_reach, file_seek, file_close},
    {stream_open, stream_read, stream_reach, memory_seek, stream_close},
};

void reset(SourceReader& r, int kind) {
  r.kind = source_kinds[kind];
  r.too_large = false;
  r.failed = false;
  r.not_opened = false;
  r.memory.position = 0;
  r.file = INVALID_HANDLE_VALUE;
  r.is_stream = false;
}

}  // namespace

void input_source_select(SourceReader& r, int32_t mode, uintptr_t second) {
  int kind = mode <= 0 ? 0 : mode == 1 ? 1 : 2;
  reset(r, kind);
  if (kind == 0) r.resource_module = reinterpret_cast<HMODULE>(second);
  if (kind == 1) r.memory.size = second;
}

void input_source_stream(SourceReader& r, StreamRead read, void* user) {
  reset(r, 3);
  r.is_stream = true;
  r.stream_read = read;
  r.stream_user = user;
}

}  // namespace player
