// Stand-in for private heaps (every block on one list, released together)
// and for reading files through POSIX descriptors.
#include "platform/posix/win32/heap_and_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/posix/stand_in.h"

using namespace stand_in;

namespace {

// Every block carries this header, which keeps the payload aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* next;
};

struct Heap {
  BlockHeader* blocks;  // newest first
  SIZE_T used;          // payload bytes handed out
  SIZE_T limit;         // 0 = grows as needed
};

// close() deletes the object, so a handle must not be used again once CloseHandle has returned.
struct File final : KernelObject {
  int descriptor;
  explicit File(int opened) : descriptor(opened) {}
  void close() override {
    ::close(descriptor);
    delete this;
  }
};

// The dynamic_cast gives null for a handle to another kind of kernel object, such as a thread, so
// the file calls fail on it instead of reading a descriptor that is not there.
File* file_of(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<File*>(static_cast<KernelObject*>(handle));
}

}  // namespace

namespace {
std::atomic<bool> next_heap_create_fails{false};
}  // namespace

void stand_in::heap_fail_next_create() { next_heap_create_fails = true; }

HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T dwMaximumSize) {
  // The exchange reads and clears the flag in one step, so a request made by heap_fail_next_create
  // fails one creation and the next one goes through.
  if (next_heap_create_fails.exchange(false)) return nullptr;
  return new (std::nothrow) Heap{nullptr, 0, dwMaximumSize};
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Heap* heap = static_cast<Heap*>(hHeap);
  // The size check keeps the sum of header and payload below from wrapping round to a tiny block.
  if (heap == nullptr || dwBytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  // used never exceeds a non-zero limit, so the subtraction cannot wrap, whereas used + dwBytes
  // could. With limit 100 and used 60, a request for 40 fits and one for 41 is refused. Headers do
  // not count towards the limit.
  if (heap->limit != 0 && dwBytes > heap->limit - heap->used) return nullptr;
  SIZE_T total = sizeof(BlockHeader) + dwBytes;
  void* raw = (dwFlags & HEAP_ZERO_MEMORY) ? std::calloc(1, total) : std::malloc(total);
  if (raw == nullptr) return nullptr;
  BlockHeader* block = static_cast<BlockHeader*>(raw);
  block->next = heap->blocks;
  heap->blocks = block;
  heap->used += dwBytes;
  // The payload starts right behind the header, so the caller's pointer is one BlockHeader past
  // the start of the allocation and must not be passed to free.
  return block + 1;
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  Heap* heap = static_cast<Heap*>(hHeap);
  if (heap == nullptr) return FALSE;
  for (BlockHeader* block = heap->blocks; block != nullptr;) {
    // The link lives inside the block, so it has to be read before the block is freed.
    BlockHeader* next = block->next;
    std::free(block);
    block = next;
  }
  delete heap;
  return TRUE;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE) {
  // Only what the player asks for: reading a file that exists.
  if (lpFileName == nullptr || dwDesiredAccess != GENERIC_READ || dwCreationDisposition != OPEN_EXISTING)
    return INVALID_HANDLE_VALUE;
  int descriptor = ::open(lpFileName, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  // A directory does not open, as on Windows without backup semantics.
  struct stat status;
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return INVALID_HANDLE_VALUE;
  }
  File* file = new (std::nothrow) File(descriptor);
  if (file == nullptr) {
    ::close(descriptor);
    return INVALID_HANDLE_VALUE;
  }
  return static_cast<KernelObject*>(file);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED) {
  // Cleared before any check, so every failure reports 0 bytes, even when earlier passes of the
  // loop have already moved the file position.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  File* file = file_of(hFile);
  if (file == nullptr) return FALSE;
  DWORD done = 0;
  // read may deliver less than asked, so the loop goes on until the request is met or the file
  // ends: a request for 100 bytes may arrive as 60 and then 40.
  while (done < nNumberOfBytesToRead) {
    ssize_t got = ::read(file->descriptor, static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
    if (got < 0) return FALSE;
    if (got == 0) break;  // end of file: a short count, still a success
    done += static_cast<DWORD>(got);
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  File* file = file_of(hFile);
  // Indexed by dwMoveMethod, so the order must follow the values 0, 1 and 2; the check against
  // FILE_END keeps the index inside the table.
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};  // FILE_BEGIN, FILE_CURRENT, FILE_END
  if (file == nullptr || dwMoveMethod > FILE_END) return FALSE;
  // lseek returns the resulting offset from the start of the file, whichever origin was used, and
  // that is what the caller gets back.
  off_t moved = ::lseek(file->descriptor, static_cast<off_t>(liDistanceToMove.QuadPart), whence[dwMoveMethod]);
  if (moved < 0) return FALSE;
  if (lpNewFilePointer != nullptr) lpNewFilePointer->QuadPart = moved;
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  File* file = file_of(hFile);
  struct stat status;
  if (file == nullptr || lpFileSize == nullptr || ::fstat(file->descriptor, &status) != 0) return FALSE;
  lpFileSize->QuadPart = status.st_size;
  return TRUE;
}

// Regular files and directories count as disk files, terminals and other
// character devices as character files, FIFOs and sockets as pipes.
DWORD WINAPI GetFileType(HANDLE hFile) {
  File* file = file_of(hFile);
  struct stat status;
  if (file == nullptr || ::fstat(file->descriptor, &status) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
  if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
  return FILE_TYPE_DISK;
}
