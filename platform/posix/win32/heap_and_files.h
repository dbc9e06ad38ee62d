// Stand-in for the kernel's private heaps and file reading.
#pragma once

#include "base_types.h"
#include "kernel_object.h"

#define HEAP_NO_SERIALIZE 0x00000001
// The one flag HeapAlloc acts on: it takes the block from calloc instead of malloc.
#define HEAP_ZERO_MEMORY 0x00000008

// Only dwMaximumSize has an effect: it caps the sum of the payload bytes, and 0 means no cap.
HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// Frees every block of the heap along with it, so all pointers from HeapAlloc on this heap end
// here.
BOOL WINAPI HeapDestroy(HANDLE hHeap);

#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x00000001
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
// These three values index the table of lseek origins in SetFilePointerEx, so they must stay 0, 1
// and 2.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// Failure is INVALID_HANDLE_VALUE, not null. Any access other than exactly GENERIC_READ, or any
// disposition other than OPEN_EXISTING, fails.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod);
BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
DWORD WINAPI GetFileType(HANDLE hFile);
