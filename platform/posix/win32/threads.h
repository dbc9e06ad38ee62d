// Stand-in for the kernel's threads: creation, priority, waiting; a thread
// handle is a KernelObject that CloseHandle releases.
#pragma once

#include "base_types.h"
#include "kernel_object.h"

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

// The thread starts at once; dwStackSize is ignored (the system's default
// stack) and any dwCreationFlags other than 0 fail with a null handle.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId);
// Above normal asks the system for real-time scheduling, TIME_CRITICAL at the
// highest real-time level; where that is refused the thread keeps its normal
// priority and the call still succeeds.
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
// Waits for a thread to end: WAIT_OBJECT_0 when it has, WAIT_TIMEOUT when
// dwMilliseconds passed first, WAIT_FAILED for a handle that is no thread.
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
