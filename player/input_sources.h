// The input sources the loader reads a song through: a raw-data resource, a
// memory block, a file (a disk file through a buffer; a pipe, FIFO or
// terminal as a stream) and a stream handed over as a read function. Each
// kind is a table of operations over one SourceReader, which a load keeps
// for itself. Every kind reads zeros where the source has no more bytes and
// never moves its position beyond the source's end; a stream is read only
// forward, and only as far as the loader asks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace player {

struct SourceReader;

struct InputSource {
  void (*source_open)(SourceReader& reader, const void* source);
  // Reads count bytes at the position and moves it on by those it had; a
  // shortfall reads as zeros.
  void (*source_read)(SourceReader& reader, void* destination, uint32_t count);
  // The smaller of `end` and the source's size: a stream is read forward
  // until it holds `end` bytes or ends.
  uint64_t (*source_reach)(SourceReader& reader, uint64_t end);
  // Moves to a position that source_reach has reached.
  void (*source_seek)(SourceReader& reader, uint64_t position);
  void (*source_close)(SourceReader& reader);
};

// The bytes of a resource, a memory block, or what a stream gave so far.
struct MemoryReader {
  const uint8_t* base;
  uint64_t size;
  uint64_t position;  // never beyond size
};

using StreamRead = size_t (*)(void* user, void* buffer, size_t bytes);

constexpr uint32_t file_buffer_bytes = 64 * 1024;

struct SourceReader {
  InputSource kind;
  bool too_large;          // the source holds more than it can deliver
  bool failed;             // it reported an error while read
  bool not_opened;         // the file could not be opened
  MemoryReader memory;
  HMODULE resource_module; // the module handle of the resource kind
  // A stream: its read function, or the file handle it reads (pipes).
  StreamRead stream_read;
  void* stream_user;
  HANDLE stream_heap;      // holds the stream's bytes until the source is closed
  uint64_t stream_capacity;
  bool stream_ended;
  // A disk file, read through a buffer.
  HANDLE file;
  bool is_stream;          // read only forward: a stream, or a file that is not on a disk
  uint64_t size;
  uint64_t position;       // where the next read starts
  uint64_t file_pointer;   // the handle's own position
  uint64_t buffer_start;   // the file position of buffer[0]
  uint32_t buffer_fill;    // bytes of buffer that hold the file's
  uint8_t buffer[file_buffer_bytes];
};

// Selects the kind by mode (0 or below resource, 1 memory block, 2 and above
// file), sets the read position to 0 and keeps the second argument: the
// module handle of a resource or the size of a memory block.
void input_source_select(SourceReader& reader, int32_t mode, uintptr_t second);
// Selects the stream kind over a read function.
void input_source_stream(SourceReader& reader, StreamRead read, void* user);

// The most a stream may hold of a song before the load is refused.
constexpr uint64_t stream_limit = uint64_t{256} << 20;

}  // namespace player
