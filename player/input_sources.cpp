// The three kinds of input source, each a table of four operations: a raw-data
// resource and a memory block share the memory reader; a file is read through
// its handle. Every kind reads zeros where the source has no more bytes and
// never moves its position beyond the source's end.
#include <cstring>

#include "player/module.h"

InputSource input_source;
MemoryReader memory_reader;

namespace {

HMODULE resource_module;  // the module handle of the resource kind
HANDLE source_file;       // the open file of the file kind

void memory_read(void* destination, uint32_t count) {
  // position never exceeds size, so the difference cannot wrap
  uint32_t copied = count < memory_reader.size - memory_reader.position ? count
                                                                        : memory_reader.size - memory_reader.position;
  if (copied != 0) std::memcpy(destination, memory_reader.base + memory_reader.position, copied);
  std::memset(static_cast<char*>(destination) + copied, 0, count - copied);
  memory_reader.position += copied;
}

// The position distance from the start (origin 0) or from here, kept
// between the start and the end of [0, size].
uint32_t clamp_position(int64_t from, int32_t distance, uint32_t size) {
  int64_t target = from + distance;
  if (target < 0) return 0;
  return target > size ? size : static_cast<uint32_t>(target);
}

uint32_t memory_seek(int32_t distance, int32_t origin) {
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

void* file_open(const void* source) {
  source_file = CreateFileA(static_cast<LPCSTR>(source), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  return source_file;
}

void file_read(void* destination, uint32_t count) {
  DWORD got = 0;
  if (!ReadFile(source_file, destination, count, &got, nullptr) || got > count) got = 0;
  std::memset(static_cast<char*>(destination) + got, 0, count - got);
}

// A file position as a number, 0 for a file that is not open.
uint32_t file_position(LONG distance, DWORD method) {
  DWORD moved = SetFilePointer(source_file, distance, nullptr, method);
  return moved == INVALID_SET_FILE_POINTER ? 0 : moved;
}

// Like the memory reader, the file kind stops at the file's end.
uint32_t file_seek(int32_t distance, int32_t origin) {
  uint32_t here = file_position(0, FILE_CURRENT);
  uint32_t end = file_position(0, FILE_END);
  return file_position(static_cast<LONG>(clamp_position(origin == 0 ? 0 : here, distance, end)), FILE_BEGIN);
}

void file_close(void* opened) {
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  source_file = INVALID_HANDLE_VALUE;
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
  memory_reader.position = 0;
  if (kind == 0) resource_module = reinterpret_cast<HMODULE>(second);
  if (kind == 1) memory_reader.size = static_cast<uint32_t>(second);
}
