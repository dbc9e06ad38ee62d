// The three kinds of input source, each a table of four operations: a raw-data
// resource and a memory block share the memory reader; a file is read through
// its handle and a buffer of its own. Every kind reads zeros where the source
// has no more bytes and never moves its position beyond the source's end.
// Positions and sizes are 64-bit.
#include <cstring>

#include "player/module.h"

namespace player {

InputSource input_source;
MemoryReader memory_reader;
bool input_source_too_large;

namespace {

HMODULE resource_module;  // the module handle of the resource kind

void memory_read(void* destination, uint32_t count) {
  // position never exceeds size, so the difference cannot wrap
  uint64_t left = memory_reader.size - memory_reader.position;
  uint32_t copied = count < left ? count : static_cast<uint32_t>(left);
  if (copied != 0) std::memcpy(destination, memory_reader.base + memory_reader.position, copied);
  std::memset(static_cast<char*>(destination) + copied, 0, count - copied);
  memory_reader.position += copied;
}

// The position distance from the start (origin 0) or from here (origin 1),
// kept between the start and the end of [0, size].
uint64_t clamp_position(uint64_t from, int64_t distance, uint64_t size) {
  if (distance < 0) {
    uint64_t back = uint64_t{0} - static_cast<uint64_t>(distance);
    return back >= from ? 0 : (from - back > size ? size : from - back);
  }
  uint64_t forward = static_cast<uint64_t>(distance);
  return forward >= size || from >= size - forward ? size : from + forward;
}

uint64_t memory_seek(int64_t distance, int32_t origin) {
  memory_reader.position = clamp_position(origin == 0 ? 0 : memory_reader.position, distance, memory_reader.size);
  return memory_reader.position;
}

void* resource_open(const void* source) {
  HRSRC found = FindResourceA(resource_module, static_cast<LPCSTR>(source), RT_RCDATA);
  memory_reader.base = nullptr;
  memory_reader.size = 0;  // a resource that cannot be found reads as empty
  if (found != nullptr) {
    HGLOBAL loaded = LoadResource(resource_module, found);
    memory_reader.base = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (memory_reader.base != nullptr) memory_reader.size = SizeofResource(resource_module, found);
  }
  return const_cast<uint8_t*>(memory_reader.base);
}

void* memory_open(const void* source) {
  memory_reader.base = static_cast<const uint8_t*>(source);
  if (memory_reader.base == nullptr) memory_reader.size = 0;
  return const_cast<void*>(source);
}

void memory_close(void*) {}

// The file kind. A disk file is read through a buffer of 64 KB: reads and
// seeks inside it cost no system call, a read outside it refills it from the
// position (reads of a buffer's size or more go straight to their
// destination), and the file's size is asked once at opening. Anything else
// (a pipe, a terminal, a character device) cannot seek: its bytes are read
// into memory at opening, up to stream_limit, and then read like a memory
// block; a stream that goes on beyond the limit is marked as too large.
constexpr uint32_t buffer_bytes = 64 * 1024;
constexpr uint64_t stream_limit = uint64_t{256} << 20;

struct FileReader {
  HANDLE file;
  bool is_stream;         // read into memory at opening
  uint64_t size;
  uint64_t position;      // where the next read starts
  uint64_t file_pointer;  // the handle's own position
  uint64_t buffer_start;  // the file position of buffer[0]
  uint32_t buffer_fill;   // bytes of buffer that hold the file's
  HANDLE stream_heap;     // holds a stream's bytes until the source is closed
  uint8_t buffer[buffer_bytes];
};
FileReader file_reader;

// Reads up to count bytes at the reader's position into destination; the
// number of bytes delivered, 0 at the end or on an error.
uint32_t read_at_position(void* destination, uint32_t count) {
  if (file_reader.file_pointer != file_reader.position) {
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(file_reader.position);
    if (!SetFilePointerEx(file_reader.file, target, nullptr, FILE_BEGIN)) return 0;
    file_reader.file_pointer = file_reader.position;
  }
  DWORD got = 0;
  if (!ReadFile(file_reader.file, destination, count, &got, nullptr) || got > count) got = 0;
  file_reader.file_pointer += got;
  return got;
}

void file_read(void* destination, uint32_t count) {
  if (file_reader.is_stream) return memory_read(destination, count);
  uint8_t* out = static_cast<uint8_t*>(destination);
  while (count != 0 && file_reader.position < file_reader.size) {
    uint64_t left = file_reader.size - file_reader.position;
    uint32_t wanted = count < left ? count : static_cast<uint32_t>(left);
    uint64_t offset = file_reader.position - file_reader.buffer_start;  // wraps when before the buffer
    uint32_t got;
    if (offset < file_reader.buffer_fill) {
      uint64_t held = file_reader.buffer_fill - offset;
      got = wanted < held ? wanted : static_cast<uint32_t>(held);
      std::memcpy(out, file_reader.buffer + offset, got);
    } else if (wanted >= buffer_bytes) {
      got = read_at_position(out, wanted);
    } else {
      // No more than the file holds: a read that would find its end costs one more call.
      file_reader.buffer_start = file_reader.position;
      file_reader.buffer_fill = read_at_position(file_reader.buffer, left < buffer_bytes ? static_cast<uint32_t>(left)
                                                                                        : buffer_bytes);
      if (file_reader.buffer_fill == 0) break;  // the file ended early: the rest reads as zeros
      continue;
    }
    if (got == 0) break;
    out += got;
    count -= got;
    file_reader.position += got;
  }
  std::memset(out, 0, count);
}

uint64_t file_seek(int64_t distance, int32_t origin) {
  if (file_reader.is_stream) return memory_seek(distance, origin);
  file_reader.position = clamp_position(origin == 0 ? 0 : file_reader.position, distance, file_reader.size);
  return file_reader.position;
}

// Reads the whole stream into one block of a heap of its own, doubling the
// block as it fills (each larger block in a new heap, the old heap released).
// A stream that holds more than stream_limit bytes is marked as too large.
void read_stream() {
  uint64_t capacity = 0;
  uint64_t filled = 0;
  uint8_t* block = nullptr;
  for (;;) {
    if (filled == capacity) {
      if (capacity > stream_limit) {
        input_source_too_large = true;
        break;
      }
      uint64_t doubled = capacity == 0 ? buffer_bytes : 2 * capacity;
      uint64_t larger = doubled <= stream_limit ? doubled : stream_limit + 1;  // one byte more tells
      HANDLE heap = HeapCreate(0, 0, 0);
      uint8_t* grown = heap != nullptr ? static_cast<uint8_t*>(HeapAlloc(heap, 0, static_cast<SIZE_T>(larger)))
                                       : nullptr;
      if (grown == nullptr) {
        if (heap != nullptr) HeapDestroy(heap);
        input_source_too_large = true;  // more than this process can hold
        break;
      }
      if (filled != 0) std::memcpy(grown, block, static_cast<size_t>(filled));
      if (file_reader.stream_heap != nullptr) HeapDestroy(file_reader.stream_heap);
      file_reader.stream_heap = heap;
      block = grown;
      capacity = larger;
    }
    uint64_t room = capacity - filled;
    DWORD asked = room < buffer_bytes ? static_cast<DWORD>(room) : buffer_bytes;
    DWORD got = 0;
    if (!ReadFile(file_reader.file, block + filled, asked, &got, nullptr) || got == 0 || got > asked) break;
    filled += got;
  }
  memory_reader.base = block;
  memory_reader.size = filled;
  memory_reader.position = 0;
}

void* file_open(const void* source) {
  file_reader.file = CreateFileA(static_cast<LPCSTR>(source), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  file_reader.size = 0;
  file_reader.position = 0;
  file_reader.file_pointer = 0;
  file_reader.buffer_start = 0;
  file_reader.buffer_fill = 0;
  file_reader.stream_heap = nullptr;
  file_reader.is_stream = false;
  if (file_reader.file == INVALID_HANDLE_VALUE) return file_reader.file;  // reads as empty
  LARGE_INTEGER size;
  if (GetFileType(file_reader.file) == FILE_TYPE_DISK && GetFileSizeEx(file_reader.file, &size)) {
    file_reader.size = size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
  } else {
    file_reader.is_stream = true;
    read_stream();
  }
  return file_reader.file;
}

void file_close(void* opened) {
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  if (file_reader.stream_heap != nullptr) HeapDestroy(file_reader.stream_heap);
  file_reader.stream_heap = nullptr;
  file_reader.file = INVALID_HANDLE_VALUE;
  file_reader.is_stream = false;
  file_reader.size = 0;
}

// Indexed by kind: 0 resource, 1 memory block, 2 file.
const InputSource source_kinds[] = {
    {resource_open, memory_read, memory_seek, memory_close},
    {memory_open, memory_read, memory_seek, memory_close},
    {file_open, file_read, file_seek, file_close},
};

}  // namespace

void input_source_select(int32_t mode, uintptr_t second) {
  int kind = mode <= 0 ? 0 : mode == 1 ? 1 : 2;
  input_source = source_kinds[kind];
  input_source_too_large = false;
  memory_reader.position = 0;
  if (kind == 0) resource_module = reinterpret_cast<HMODULE>(second);
  if (kind == 1) memory_reader.size = second;
}

}  // namespace player
